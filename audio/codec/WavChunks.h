#pragma once

#include "common/SourceFile.h"

// False for a WAV with a LIST chunk (its tags) whose sub-chunks do not fit
// in it: libsndfile 1.2 adds their sizes in 32 bits, and a size that wraps
// sends its parser back to the same sub-chunk forever. True for any other
// file, which is libsndfile's to judge.
bool WavTagChunksFit(const SourceFile& source);
