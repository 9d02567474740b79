#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "image/FreeImageInclude.h"

// A picture's ICC colour profile, as its bytes. Photos from recent phones and
// cameras are in wider spaces than sRGB (Display P3, Adobe RGB): without
// their profile every viewer shows them washed out.
using ColourProfile = std::vector<std::uint8_t>;

// The profile FreeImage left on the bitmap; none when it has none.
std::optional<ColourProfile> ProfileOnBitmap(FIBITMAP* bitmap);

// The profile when LittleCMS reads it and it describes the bitmap's kind of
// pixels (an RGB profile for colour, a grey one for grey). A damaged profile,
// or one for other pixels (a CMYK profile on a CMYK JPEG that FreeImage
// turned into RGB), is none: the picture is then left as it is.
std::optional<ColourProfile> UsableProfile(FIBITMAP* bitmap, std::optional<ColourProfile> profile);

// Puts the profile on the bitmap in place of any it had, for writers that
// embed it, when it still describes the bitmap's pixels; none removes it.
void SetProfile(FIBITMAP* bitmap, const std::optional<ColourProfile>& profile);

// Turns the pixels of a 24- or 32-bit bitmap from the profile's space into
// sRGB (perceptual intent, alpha untouched), for formats that cannot carry a
// profile. Other bitmaps, and profiles that are not RGB, are left as they are.
void ConvertToSrgb(FIBITMAP* bitmap, const ColourProfile& profile);
