#include "image/codec/PngProfile.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

namespace
{
struct Reader
{
    const ReadAt& read;
    std::uint64_t position = 0;
};

void ReadBytes(png_structp png, png_bytep into, png_size_t size)
{
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (reader->read(reader->position, into, size) != size)
        png_error(png, "truncated");
    reader->position += size;
}

// libpng's own handler prints every error before it jumps back.
void JumpBack(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void Quiet(png_structp, png_const_charp) {}

// libpng reports errors by a long jump back into this function, so it holds
// no object that needs destroying between setjmp and the jump.
bool ReadProfileInto(const ReadAt& read, ColourProfile& profile)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, Quiet);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    Reader reader{read};
    bool found = false;
    if (info && setjmp(png_jmpbuf(png)) == 0)
    {
        png_set_read_fn(png, &reader, ReadBytes);
        png_read_info(png, info);
        png_charp name = nullptr;
        int compression = 0;
        png_bytep data = nullptr;
        png_uint_32 length = 0;
        if (png_get_iCCP(png, info, &name, &compression, &data, &length) && length > 0)
        {
            profile.assign(data, data + length);
            found = true;
        }
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return found;
}
} // namespace

std::optional<ColourProfile> ReadPngProfile(const ReadAt& read)
{
    ColourProfile profile;
    if (!ReadProfileInto(read, profile))
        return std::nullopt;
    return profile;
}
