#pragma once

#include "image/codec/ColourProfile.h"

// The CMYK profile a CMYK picture without one of its own is taken to be in:
// Ghostscript's SWOP profile (coated paper, the North American press
// standard that US-made CMYK files most often target), built into the
// worker, which cannot open files once it is locked down.
const ColourProfile& StandardCmykProfile();
