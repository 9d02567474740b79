#pragma once

#include <cstdint>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "image/FreeImageInclude.h"

// The labels of the image dialog's list, in the order it shows them.
wxArrayString ImageFormatLabels();

// FreeImage format for a label ("jpg" and "JPG" alike), FIF_UNKNOWN for none.
FREE_IMAGE_FORMAT FormatFromLabel(const wxString& label);

// Formats that keep an alpha channel; all others are flattened onto white.
bool PreservesTransparency(FREE_IMAGE_FORMAT format);

// Windows icons hold at most 256 x 256 pixels; the limit is on the area.
constexpr std::uint64_t kMaxIconArea = 256 * 256;
bool ExceedsIconArea(std::int64_t width, std::int64_t height);
