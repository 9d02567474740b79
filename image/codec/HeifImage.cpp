#include "image/codec/HeifImage.h"

#include <cstring>
#include <memory>
#include <vector>

#include "image/codec/DecodedPicture.h"
#include "image/codec/HevcRows.h"
#include "image/codec/ImageHeader.h"
#include "image/codec/PictureLibraries.h"

namespace
{
// Called only once an entry point below has found libheif loaded.
const HeifFunctions& Libheif()
{
    return *Heif();
}

// libheif refuses images with a side above this, as stored, before it
// decodes them. The conversion's own pixel budget is checked on the size as
// shown, which is all libheif 1.15 tells: its ispe getters give the cropped
// size too. The worker's memory limit bounds the rest.
constexpr int kMaxSide = 32768;

// Where libheif reads in the file; it reads lazily, while decoding too.
struct Cursor
{
    const SourceFile& file;
    std::int64_t position = 0;
};

Cursor& CursorOf(void* userdata)
{
    return *static_cast<Cursor*>(userdata);
}

std::int64_t Position(void* userdata)
{
    return CursorOf(userdata).position;
}

int Read(void* into, std::size_t size, void* userdata)
{
    Cursor& cursor = CursorOf(userdata);
    if (cursor.file.ReadAt(static_cast<std::uint64_t>(cursor.position), into, size) != size)
        return -1;
    cursor.position += static_cast<std::int64_t>(size);
    return 0;
}

int Seek(std::int64_t position, void* userdata)
{
    if (position < 0)
        return -1;
    CursorOf(userdata).position = position;
    return 0;
}

// The file does not grow while it is read.
heif_reader_grow_status WaitForSize(std::int64_t size, void* userdata)
{
    return size <= CursorOf(userdata).file.Size() ? heif_reader_grow_status_size_reached
                                                  : heif_reader_grow_status_size_beyond_eof;
}

const heif_reader kReader{1, Position, Read, Seek, WaitForSize};

struct ContextFree
{
    void operator()(heif_context* context) const { Libheif().heif_context_free(context); }
};
struct HandleRelease
{
    void operator()(heif_image_handle* handle) const { Libheif().heif_image_handle_release(handle); }
};
struct ImageRelease
{
    void operator()(heif_image* image) const { Libheif().heif_image_release(image); }
};
struct OptionsFree
{
    void operator()(heif_decoding_options* options) const { Libheif().heif_decoding_options_free(options); }
};

// The file's primary image; the cursor must stay where it is while libheif
// holds it, so this is built in place and never moved.
struct Primary
{
    explicit Primary(const SourceFile& file) : cursor{file}
    {
        context.reset(Libheif().heif_context_alloc());
        if (!context)
            return;
        Libheif().heif_context_set_maximum_image_size_limit(context.get(), kMaxSide);
        if (Libheif().heif_context_read_from_reader(context.get(), &kReader, &cursor, nullptr).code != heif_error_Ok)
            return;
        heif_image_handle* primary = nullptr;
        if (Libheif().heif_context_get_primary_image_handle(context.get(), &primary).code == heif_error_Ok)
            handle.reset(primary);
    }
    Primary(const Primary&) = delete;
    Primary& operator=(const Primary&) = delete;

    std::optional<PixelSize> Size() const
    {
        if (!handle)
            return std::nullopt;
        const int width = Libheif().heif_image_handle_get_width(handle.get());
        const int height = Libheif().heif_image_handle_get_height(handle.get());
        if (width <= 0 || height <= 0)
            return std::nullopt;
        return PixelSize{static_cast<unsigned>(width), static_cast<unsigned>(height)};
    }

    Cursor cursor;
    std::unique_ptr<heif_context, ContextFree> context;
    std::unique_ptr<heif_image_handle, HandleRelease> handle;
};

// Copies the interleaved RGB(A) rows into a bitmap.
FreeImageBitmap ToBitmap(const heif_image* image, unsigned width, unsigned height, bool alpha)
{
    int stride = 0;
    const std::uint8_t* plane = Libheif().heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    if (!plane || Libheif().heif_image_get_width(image, heif_channel_interleaved) != int(width) ||
        Libheif().heif_image_get_height(image, heif_channel_interleaved) != int(height))
        return nullptr;
    return BitmapFromRgbRows(plane, std::size_t(stride), width, height, alpha);
}

void AttachProfile(FIBITMAP* bitmap, const heif_image_handle* handle)
{
    // An nclx box names a standard colour space instead of holding a profile;
    // the pixels then count as sRGB, as viewers take them.
    const heif_color_profile_type type = Libheif().heif_image_handle_get_color_profile_type(handle);
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC)
        return;
    std::vector<std::uint8_t> profile(Libheif().heif_image_handle_get_raw_color_profile_size(handle));
    if (profile.empty() ||
        Libheif().heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok)
        return;
    FreeImage_CreateICCProfile(bitmap, profile.data(), static_cast<long>(profile.size()));
}

// libheif has turned the picture upright already.
void AttachExif(FIBITMAP* bitmap, const heif_image_handle* handle)
{
    heif_item_id id = 0;
    if (Libheif().heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) != 1)
        return;
    std::vector<std::uint8_t> block(Libheif().heif_image_handle_get_metadata_size(handle, id));
    if (block.size() < 4 || Libheif().heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok)
        return;
    AttachUprightExif(bitmap, block.data(), block.size());
}
} // namespace

bool IsHeif(const SourceFile& file)
{
    if (!Heif())
        return false;
    std::uint8_t start[32];
    const std::size_t read = file.ReadAt(0, start, sizeof start);
    return read >= 12 && Libheif().heif_check_filetype(start, static_cast<int>(read)) == heif_filetype_yes_supported;
}

std::optional<PixelSize> ReadHeifSize(const SourceFile& file)
{
    if (!Heif())
        return std::nullopt;
    return Primary(file).Size();
}

FreeImageBitmap DecodeHeif(const SourceFile& file, std::uint64_t maxPixels, unsigned threads)
{
    if (!Heif())
        return nullptr;
    Primary primary(file);
    // A phone's photo is a grid of small pictures, each decoded on its own.
    // One thread decodes them in turn on this one, with libheif's own HEVC
    // decoder; more run that many beside it, each holding one tile and one
    // decoder at a time, and decode each picture's rows side by side.
    Libheif().heif_context_set_max_decoding_threads(primary.context.get(), threads > 1 ? int(threads) : 0);
    if (threads > 1)
        DecodeHevcRowsOnThreads(primary.context.get(), threads);
    const std::optional<PixelSize> size = primary.Size();
    if (!size || std::uint64_t(size->width) * size->height > maxPixels)
        return nullptr;
    const bool alpha = Libheif().heif_image_handle_has_alpha_channel(primary.handle.get()) != 0;
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(Libheif().heif_decoding_options_alloc());
    if (!options)
        return nullptr;
    // Rotation, mirror and crop are applied by default; deeper pictures
    // (10-bit AVIF) come as 8 bits a channel.
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    if (Libheif()
            .heif_decode_image(primary.handle.get(), &decoded, heif_colorspace_RGB,
                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get())
            .code != heif_error_Ok)
        return nullptr;
    const std::unique_ptr<heif_image, ImageRelease> image(decoded);
    FreeImageBitmap bitmap = ToBitmap(image.get(), size->width, size->height, alpha);
    if (!bitmap)
        return bitmap;
    AttachProfile(bitmap.get(), primary.handle.get());
    AttachExif(bitmap.get(), primary.handle.get());
    return bitmap;
}
