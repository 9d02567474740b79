#include "image/codec/JpegRows.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/FreeImageInclude.h"
#include "image/codec/CmykToSrgb.h"
#include "image/codec/JpegBands.h"
#include "image/codec/JpegErrorJump.h"

namespace
{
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
    // A progressive JPEG's output pass in bands, once every coefficient is read.
    JpegBlockRows blockRows;
    std::unique_ptr<JpegBands> bands;
    unsigned rowsRead = 0;
    bool bandFailed = false;
    unsigned acrossTo = 0;

    ~Decoder()
    {
        bands.reset();
        if (created)
            jpeg_destroy_decompress(&info);
    }

    void Attach(const SourceFile& file)
    {
        info.err = JumpingErrors(error);
        input.manager = {nullptr, 0, StartInput, FillInput, SkipInput, jpeg_resync_to_restart, EndInput};
        input.file = &file;
    }

    // Called after the setjmp of the call into libjpeg it belongs to.
    void Create()
    {
        jpeg_create_decompress(&info);
        created = true;
        info.src = &input.manager;
    }

    bool Start(const SourceFile& file, unsigned scale)
    {
        Attach(file);
        if (setjmp(error.jump))
            return false;
        Create();
        ReadHeaders(scale);
        jpeg_start_decompress(&info);
        PrepareRows();
        return true;
    }

    // As Start, for a progressive JPEG whose output pass may run in bands on
    // `threads` threads: every scan is read in buffered-image mode, and the
    // output pass is left to the bands where every coefficient came, or runs
    // here on the whole picture otherwise. False when it is not such a JPEG.
    bool StartInBands(const SourceFile& file, unsigned scale, unsigned threads)
    {
        Attach(file);
        if (setjmp(error.jump))
            return false;
        Create();
        ReadHeaders(scale);
        if (!SuitsJpegBands(info, threads))
            return false;
        info.buffered_image = TRUE;
        jpeg_start_decompress(&info);
        for (int status = 0; status != JPEG_REACHED_EOI;)
            if ((status = jpeg_consume_input(&info)) == JPEG_SUSPENDED)
                return false;
        jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&info);
        PrepareRows();
        if (!HasEveryCoefficient(info))
        {
            jpeg_start_output(&info, info.input_scan_number);
            return true;
        }
        blockRows = BlockRowsOf(info);
        FindBlockRows(info, coefficients, blockRows);
        return true;
    }

    // Once a band has failed: the whole picture's own output pass, from the
    // top, past the rows already read.
    bool ReadOnWhole(std::uint8_t* passed)
    {
        bands.reset();
        bandFailed = false;
        if (setjmp(error.jump))
            return false;
        jpeg_start_output(&info, info.input_scan_number);
        for (unsigned row = 0; row < rowsRead; ++row)
            if (!ReadRows(1, &passed))
                return false;
        return true;
    }

    // Colour and grey rows are scaled across to `width` (unless 0) in the
    // bands; none start when the output pass runs here.
    void StartBands(unsigned threads, unsigned width)
    {
        if (blockRows.empty())
            return;
        if (width >= info.output_width || info.out_color_space == JCS_CMYK)
            width = 0;
        bands = std::make_unique<JpegBands>(info, std::move(blockRows), threads, width);
        acrossTo = width;
    }

    unsigned RowWidth() const { return acrossTo ? acrossTo : info.output_width; }

    // The headers up to the first scan, and nothing allocated for the frame.
    bool ReadHeader(const SourceFile& file)
    {
        Attach(file);
        if (setjmp(error.jump))
            return false;
        Create();
        return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    }

    void ReadHeaders(unsigned scale)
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
    }

    // The output size and colour known.
    void PrepareRows()
    {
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
        return bands ? ReadBands(count, rows) : ReadRows(count, rows);
    }

    // Grey or CMYK samples made 24-bit.
    void Widen(const JSAMPLE* samples, std::uint8_t* into) const
    {
        if (cmykToSrgb)
            cmykToSrgb->Convert(samples, into, info.output_width);
        else
            GreyToBytes(samples, into, info.output_width);
    }

    bool ReadBands(unsigned count, std::uint8_t* const* rows)
    {
        for (unsigned done = 0; done < count; ++done, ++rowsRead)
        {
            if (rowsRead >= info.output_height)
                return false;
            const JSAMPLE* samples = bands->NextRow();
            if (!samples)
            {
                bandFailed = true;
                return false;
            }
            if (row.empty() || acrossTo)
                std::memcpy(rows[done], samples, std::size_t(RowWidth()) * 3);
            else
                Widen(samples, rows[done]);
        }
        if (rowsRead == info.output_height)
        {
            KeepLateMarkers();
            bands.reset();
            jpeg_finish_decompress(&info);
        }
        return true;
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
            Widen(into, rows[done]);
            ++done;
        }
        // As FreeImage's loader, which fails a file whose end is broken.
        // Finishing frees the saved markers.
        if (info.output_scanline == info.output_height)
        {
            KeepLateMarkers();
            if (info.buffered_image)
                jpeg_finish_output(&info);
            jpeg_finish_decompress(&info);
        }
        return true;
    }
};

std::unique_ptr<JpegRows> JpegRows::Open(const SourceFile& file, unsigned scale, unsigned threads, unsigned width)
{
    auto decoder = std::make_unique<Decoder>();
    if (decoder->StartInBands(file, scale, threads))
        decoder->StartBands(threads, width);
    else if (!(decoder = std::make_unique<Decoder>())->Start(file, scale))
        return nullptr;
    if (!decoder->IsKnownKind())
        return nullptr;
    const unsigned rowWidth = decoder->RowWidth();
    return std::unique_ptr<JpegRows>(new JpegRows(std::move(decoder), rowWidth));
}

std::optional<PixelSize> JpegStoredSize(const SourceFile& file)
{
    JpegRows::Decoder decoder;
    if (!decoder.ReadHeader(file))
        return std::nullopt;
    return PixelSize{decoder.info.image_width, decoder.info.image_height};
}

JpegRows::JpegRows(std::unique_ptr<Decoder> decoder, unsigned rowWidth)
    : m_decoder(std::move(decoder)), m_rowWidth(rowWidth)
{
}

JpegRows::~JpegRows() = default;

PixelSize JpegRows::Size() const
{
    return {m_decoder->info.output_width, m_decoder->info.output_height};
}

unsigned JpegRows::RowWidth() const
{
    return m_rowWidth;
}

bool JpegRows::InBands() const
{
    return m_decoder->bands != nullptr;
}

bool JpegRows::IsCmyk() const
{
    return m_decoder->info.out_color_space == JCS_CMYK;
}

bool JpegRows::Read(unsigned count, std::uint8_t* const* rows)
{
    if (m_across)
        return ReadAcross(count, rows);
    const unsigned before = m_decoder->rowsRead;
    if (m_decoder->Read(count, rows))
        return true;
    if (!m_decoder->bandFailed)
        return false;
    const unsigned done = m_decoder->rowsRead - before;
    return TakeOverFromBands() && Read(count - done, rows + done);
}

// A band libjpeg failed on: the whole picture's output pass takes over, and
// the rows the bands would have scaled across are scaled here.
bool JpegRows::TakeOverFromBands()
{
    const unsigned width = m_decoder->acrossTo;
    m_wide.resize(std::size_t(m_decoder->info.output_width) * 3);
    if (!m_decoder->ReadOnWhole(m_wide.data()))
        return false;
    if (width)
        m_across = std::make_unique<RowsAcross>(m_decoder->info.output_width, width);
    return true;
}

bool JpegRows::ReadAcross(unsigned count, std::uint8_t* const* rows)
{
    std::uint8_t* const wide[] = {m_wide.data()};
    for (unsigned done = 0; done < count; ++done)
    {
        if (!m_decoder->Read(1, wide))
            return false;
        m_across->Scale(wide, rows + done, 1);
    }
    return true;
}

const std::vector<std::uint8_t>& JpegRows::LateMarkers() const
{
    return m_decoder->lateMarkers;
}
