#include "image/codec/JpegRows.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "image/FreeImageInclude.h"
#include "image/codec/CmykToSrgb.h"

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace
{
// libjpeg reports a fatal error by calling error_exit, which must not
// return; it jumps back to the setjmp of the call into libjpeg that failed.
// Only libjpeg's own C frames lie between the two.
struct ErrorJump
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JumpOnError(j_common_ptr info)
{
    // FreeImage's loader reads past markers libjpeg does not know.
    if (info->err->msg_code == JERR_UNKNOWN_MARKER)
        return;
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

// Warnings (a truncated file, corrupt data that libjpeg mends) go nowhere:
// the worker has no one to tell.
void IgnoreMessage(j_common_ptr) {}

// The source's bytes, read at offsets. Past the end, a fake end-of-image
// marker lets libjpeg finish a truncated file, as FreeImage's reader does.
constexpr std::size_t kInputBufferSize = 64 * 1024;

struct Input
{
    jpeg_source_mgr manager;
    const SourceFile* file;
    std::uint64_t offset;
    bool startOfFile;
    JOCTET buffer[kInputBufferSize];
};

void StartInput(j_decompress_ptr info)
{
    reinterpret_cast<Input*>(info->src)->startOfFile = true;
}

boolean FillInput(j_decompress_ptr info)
{
    auto* input = reinterpret_cast<Input*>(info->src);
    std::size_t read = input->file->ReadAt(input->offset, input->buffer, sizeof input->buffer);
    input->offset += read;
    if (read == 0)
    {
        if (input->startOfFile)
            ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        input->buffer[0] = 0xFF;
        input->buffer[1] = JPEG_EOI;
        read = 2;
    }
    input->manager.next_input_byte = input->buffer;
    input->manager.bytes_in_buffer = read;
    input->startOfFile = false;
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count)
{
    jpeg_source_mgr& manager = reinterpret_cast<Input*>(info->src)->manager;
    if (count <= 0)
        return;
    while (count > long(manager.bytes_in_buffer))
    {
        count -= long(manager.bytes_in_buffer);
        FillInput(info);
    }
    manager.next_input_byte += count;
    manager.bytes_in_buffer -= std::size_t(count);
}

void EndInput(j_decompress_ptr) {}

void GreyToBytes(const JSAMPLE* grey, std::uint8_t* out, unsigned width)
{
    for (unsigned x = 0; x < width; ++x, out += 3)
        out[0] = out[1] = out[2] = grey[x];
}

// libjpeg-turbo writes colour in FreeImage's order itself.
constexpr J_COLOR_SPACE kColourOrder = FI_RGBA_RED == 2 ? JCS_EXT_BGR : JCS_RGB;
} // namespace

struct JpegRows::Decoder
{
    jpeg_decompress_struct info{};
    ErrorJump error{};
    Input input{};
    bool created = false;
    // One decoded row of grey or CMYK, before it becomes 24-bit.
    std::vector<JSAMPLE> row;
    std::unique_ptr<CmykToSrgb> cmykToSrgb;
    // How many of the saved markers came before the first scan.
    std::size_t headerMarkers = 0;
    std::vector<std::uint8_t> lateMarkers;

    ~Decoder()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }

    void Attach(const SourceFile& file)
    {
        info.err = jpeg_std_error(&error.manager);
        error.manager.error_exit = JumpOnError;
        error.manager.output_message = IgnoreMessage;
        input.manager = {nullptr, 0, StartInput, FillInput, SkipInput, jpeg_resync_to_restart, EndInput};
        input.file = &file;
    }

    bool Start(const SourceFile& file, unsigned scale)
    {
        Attach(file);
        if (setjmp(error.jump))
            return false;
        jpeg_create_decompress(&info);
        created = true;
        info.src = &input.manager;
        SetUp(scale);
        return true;
    }

    // The headers up to the first scan, and nothing allocated for the frame.
    bool ReadHeader(const SourceFile& file)
    {
        Attach(file);
        if (setjmp(error.jump))
            return false;
        jpeg_create_decompress(&info);
        created = true;
        info.src = &input.manager;
        return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    }

    void SetUp(unsigned scale)
    {
        jpeg_save_markers(&info, JPEG_COM, 0xFFFF);
        for (int n = 0; n < 16; ++n)
            jpeg_save_markers(&info, JPEG_APP0 + n, 0xFFFF);
        jpeg_read_header(&info, TRUE);
        for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next)
            ++headerMarkers;
        info.scale_num = 1;
        info.scale_denom = scale;
        info.dct_method = JDCT_ISLOW;
        if (info.out_color_space == JCS_RGB)
            info.out_color_space = kColourOrder;
        jpeg_start_decompress(&info);
        if (info.out_color_space == JCS_CMYK || info.out_color_space == JCS_GRAYSCALE)
            row.resize(std::size_t(info.output_width) * unsigned(info.output_components));
        if (info.out_color_space == JCS_CMYK)
            cmykToSrgb = CmykToSrgb::Make(EmbeddedProfile(), {info.saw_Adobe_marker != 0, 8});
    }

    // The ICC profile of the APP2 segments, when they hold a whole one.
    std::optional<ColourProfile> EmbeddedProfile()
    {
        JOCTET* data = nullptr;
        unsigned int length = 0;
        if (!jpeg_read_icc_profile(&info, &data, &length))
            return std::nullopt;
        ColourProfile profile(data, data + length);
        std::free(data);
        return profile;
    }

    // Colour, grey and CMYK; FreeImage reads other kinds of JPEG (two
    // channels, unknown spaces) as they are, which this does not.
    bool IsKnownKind() const
    {
        return (info.out_color_space == kColourOrder && info.output_components == 3) ||
               (info.out_color_space == JCS_CMYK && info.output_components == 4 && cmykToSrgb) ||
               (info.out_color_space == JCS_GRAYSCALE && info.output_components == 1);
    }

    bool Read(unsigned count, std::uint8_t* const* rows)
    {
        if (setjmp(error.jump))
            return false;
        return ReadRows(count, rows);
    }

    void KeepLateMarkers()
    {
        std::size_t index = 0;
        for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next, ++index)
        {
            if (index < headerMarkers)
                continue;
            const unsigned length = marker->data_length + 2;
            lateMarkers.insert(lateMarkers.end(),
                               {0xFF, std::uint8_t(marker->marker), std::uint8_t(length >> 8), std::uint8_t(length)});
            lateMarkers.insert(lateMarkers.end(), marker->data, marker->data + marker->data_length);
        }
    }

    bool ReadRows(unsigned count, std::uint8_t* const* rows)
    {
        for (unsigned done = 0; done < count;)
        {
            if (info.output_scanline >= info.output_height)
                return false;
            if (row.empty())
            {
                // libjpeg writes the rows, not the list of them.
                const JDIMENSION read = jpeg_read_scanlines(&info, const_cast<JSAMPARRAY>(rows + done), count - done);
                if (read == 0)
                    return false;
                done += read;
                continue;
            }
            JSAMPROW into = row.data();
            if (jpeg_read_scanlines(&info, &into, 1) != 1)
                return false;
            if (cmykToSrgb)
                cmykToSrgb->Convert(into, rows[done], info.output_width);
            else
                GreyToBytes(into, rows[done], info.output_width);
            ++done;
        }
        // As FreeImage's loader, which fails a file whose end is broken.
        // Finishing frees the saved markers.
        if (info.output_scanline == info.output_height)
        {
            KeepLateMarkers();
            jpeg_finish_decompress(&info);
        }
        return true;
    }
};

std::unique_ptr<JpegRows> JpegRows::Open(const SourceFile& file, unsigned scale)
{
    auto decoder = std::make_unique<Decoder>();
    if (!decoder->Start(file, scale) || !decoder->IsKnownKind())
        return nullptr;
    return std::unique_ptr<JpegRows>(new JpegRows(std::move(decoder)));
}

std::optional<PixelSize> JpegStoredSize(const SourceFile& file)
{
    JpegRows::Decoder decoder;
    if (!decoder.ReadHeader(file))
        return std::nullopt;
    return PixelSize{decoder.info.image_width, decoder.info.image_height};
}

JpegRows::JpegRows(std::unique_ptr<Decoder> decoder) : m_decoder(std::move(decoder)) {}

JpegRows::~JpegRows() = default;

PixelSize JpegRows::Size() const
{
    return {m_decoder->info.output_width, m_decoder->info.output_height};
}

bool JpegRows::IsCmyk() const
{
    return m_decoder->info.out_color_space == JCS_CMYK;
}

bool JpegRows::Read(unsigned count, std::uint8_t* const* rows)
{
    return m_decoder->Read(count, rows);
}

const std::vector<std::uint8_t>& JpegRows::LateMarkers() const
{
    return m_decoder->lateMarkers;
}
