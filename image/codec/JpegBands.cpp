#include "image/codec/JpegBands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace
{
// Fewer threads than this decode the whole picture in one output pass: on
// two or three cores the bands' rows of context and copies of the
// coefficients, and their threads beside the scaling, cost a 17.9-megapixel
// photo's conversion more than they save; from four on they save.
constexpr unsigned kLeastBandThreads = 4;

// Each band holds at least this many stored rows: each also decodes a row of
// MCUs above and below its own, which a taller band spreads thinner.
constexpr unsigned kBandStoredRows = 64;

// At most this many bands are decoded ahead of the rows read.
constexpr unsigned kMostBandsAhead = 16;

unsigned BandMcuRows(const jpeg_decompress_struct& whole)
{
    return std::max(1u, kBandStoredRows / unsigned(whole.max_v_samp_factor * DCTSIZE));
}

// A band's frame, written into memory that grows as libjpeg needs.
struct BandOutput
{
    jpeg_destination_mgr manager;
    JOCTET* bytes = nullptr;
    std::size_t capacity = 0;
    std::size_t size = 0;
};

constexpr std::size_t kFirstOutputSize = 256 * 1024;

void StartOutput(j_compress_ptr info)
{
    auto* output = reinterpret_cast<BandOutput*>(info->dest);
    if (!output->bytes)
    {
        output->bytes = static_cast<JOCTET*>(std::malloc(kFirstOutputSize));
        if (!output->bytes)
            ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
        output->capacity = kFirstOutputSize;
    }
    output->manager.next_output_byte = output->bytes;
    output->manager.free_in_buffer = output->capacity;
}

boolean GrowOutput(j_compress_ptr info)
{
    auto* output = reinterpret_cast<BandOutput*>(info->dest);
    auto* grown = static_cast<JOCTET*>(std::realloc(output->bytes, output->capacity * 2));
    // libjpeg's error exit leaves the old bytes to the destructor.
    if (!grown)
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 1);
    output->bytes = grown;
    output->manager.next_output_byte = grown + output->capacity;
    output->manager.free_in_buffer = output->capacity;
    output->capacity *= 2;
    return TRUE;
}

void EndOutput(j_compress_ptr info)
{
    auto* output = reinterpret_cast<BandOutput*>(info->dest);
    output->size = output->capacity - output->manager.free_in_buffer;
}
} // namespace

// What decoding bands holds; each thread keeps one over its bands. The
// reader's also writes the frames, before the threads start.
struct JpegBands::Coding
{
    jpeg_compress_struct compress{};
    ErrorJump compressError{};
    bool compressCreated = false;
    BandOutput output{};
    unsigned frameHeight = 0;                 // of the frame in `output`; 0: none yet
    unsigned openHeight = 0;                  // of the frame open in `decompress`; 0: none
    jvirt_barray_ptr* coefficients = nullptr; // its arrays
    std::vector<jvirt_barray_ptr> arrays;
    jpeg_decompress_struct decompress{};
    ErrorJump decompressError{};
    bool decompressCreated = false;
    std::vector<JSAMPLE> context;
    // Rows being scaled across: as decoded, and grey made 24-bit.
    std::unique_ptr<RowsAcross> across;
    std::vector<JSAMPLE> chunk;
    std::vector<JSAMPLE> wide;

    Coding() { output.manager = {nullptr, 0, StartOutput, GrowOutput, EndOutput}; }
    ~Coding()
    {
        if (compressCreated)
            jpeg_destroy_compress(&compress);
        if (decompressCreated)
            jpeg_destroy_decompress(&decompress);
        std::free(output.bytes);
    }
    Coding(const Coding&) = delete;
    Coding& operator=(const Coding&) = delete;
};

namespace
{
using BandCoding = JpegBands::Coding;

// Where a band's own rows go as they are decoded: own row r into row(r);
// done(end) once the rows before `end` are in, every kChunkRows rows.
struct BandSink
{
    std::function<JSAMPLE*(unsigned row)> row;
    std::function<void(unsigned end)> done;
};

constexpr unsigned kChunkRows = 16;

struct BandRows
{
    unsigned fromMcu; // the first row of MCUs written, context included
    unsigned toMcu;   // past the last
    unsigned ownMcu;  // the band's own first
};

BandRows RowsOfBand(const JpegBands::Layout& layout, unsigned band)
{
    const unsigned own = band * layout.bandMcuRows;
    const unsigned end = std::min(own + layout.bandMcuRows, layout.mcuRows);
    return {own == 0 ? 0 : own - 1, std::min(end + 1, layout.mcuRows), own};
}

// A sequential JPEG of the whole picture's frame, `height` rows high, every
// coefficient 0: what a band's decompressor reads, so that it has
// coefficient arrays of the band's size, set up as the whole picture's, for
// the band's own coefficients to be copied into.
bool WriteFrame(const JpegBands::Layout& layout, unsigned height, BandCoding& coding)
{
    jpeg_compress_struct& info = coding.compress;
    const j_common_ptr common = reinterpret_cast<j_common_ptr>(&info);
    // Read back from `coding` after the setjmp, which may clobber arguments.
    coding.frameHeight = height;
    if (setjmp(coding.compressError.jump))
    {
        if (coding.compressCreated)
            jpeg_abort_compress(&info);
        coding.frameHeight = 0;
        return false;
    }
    const jpeg_decompress_struct& whole = *layout.whole;
    if (!coding.compressCreated)
    {
        info.err = JumpingErrors(coding.compressError);
        jpeg_create_compress(&info);
        coding.compressCreated = true;
        info.dest = &coding.output.manager;
    }
    jpeg_copy_critical_parameters(layout.whole, &info);
    info.image_height = coding.frameHeight;
    const unsigned mcuRows = (coding.frameHeight + layout.mcuHeight - 1) / layout.mcuHeight;
    for (int c = 0; c < whole.num_components; ++c)
    {
        const int v = whole.comp_info[c].v_samp_factor;
        coding.arrays[c] = info.mem->request_virt_barray(common, JPOOL_IMAGE, TRUE, whole.comp_info[c].width_in_blocks,
                                                         mcuRows * JDIMENSION(v), JDIMENSION(v));
    }
    info.mem->realize_virt_arrays(common);
    jpeg_write_coefficients(&info, coding.arrays.data());
    jpeg_finish_compress(&info);
    return true;
}

// Opens a frame WriteFrame wrote in the decompressor, in buffered-image
// mode: its coefficient arrays are then there to be filled, and its output
// pass may run on them as often as it is started. The rows are set up as the
// whole picture's.
bool OpenFrame(const JpegBands::Layout& layout, const JpegBands::Frame& frame, BandCoding& coding)
{
    jpeg_decompress_struct& info = coding.decompress;
    if (setjmp(coding.decompressError.jump))
    {
        if (coding.decompressCreated)
            jpeg_abort_decompress(&info);
        coding.openHeight = 0;
        return false;
    }
    const jpeg_decompress_struct& whole = *layout.whole;
    if (!coding.decompressCreated)
    {
        info.err = JumpingErrors(coding.decompressError);
        jpeg_create_decompress(&info);
        coding.decompressCreated = true;
    }
    jpeg_abort_decompress(&info);
    coding.openHeight = 0;
    jpeg_mem_src(&info, frame.bytes.data(), frame.bytes.size());
    jpeg_read_header(&info, TRUE);
    info.jpeg_color_space = whole.jpeg_color_space;
    info.out_color_space = whole.out_color_space;
    info.scale_num = whole.scale_num;
    info.scale_denom = whole.scale_denom;
    info.dct_method = whole.dct_method;
    info.do_fancy_upsampling = whole.do_fancy_upsampling;
    info.do_block_smoothing = FALSE;
    info.buffered_image = TRUE;
    jpeg_start_decompress(&info);
    for (int status = 0; status != JPEG_REACHED_EOI;)
        if ((status = jpeg_consume_input(&info)) == JPEG_SUSPENDED)
            ERREXIT(&info, JERR_INPUT_EOF);
    coding.coefficients = jpeg_read_coefficients(&info);
    if (info.output_width != whole.output_width || info.output_components != whole.output_components)
        ERREXIT(&info, JERR_BAD_BUFFER_MODE);
    coding.openHeight = frame.height;
    return true;
}

// The band's coefficients, with their context, put in the open frame's
// arrays; its output pass then runs on them as the whole picture's
// decompressor would, and the band's own rows are kept.
bool ReadBand(const JpegBands::Layout& layout, unsigned band, BandCoding& coding, const BandSink& sink)
{
    jpeg_decompress_struct& info = coding.decompress;
    const j_common_ptr common = reinterpret_cast<j_common_ptr>(&info);
    if (setjmp(coding.decompressError.jump))
    {
        jpeg_abort_decompress(&info);
        coding.openHeight = 0;
        return false;
    }
    const jpeg_decompress_struct& whole = *layout.whole;
    const BandRows rows = RowsOfBand(layout, band);
    const unsigned skipped = (rows.ownMcu - rows.fromMcu) * layout.outputPerMcu;
    const unsigned own = layout.RowCount(band);
    for (int c = 0; c < whole.num_components; ++c)
    {
        const jpeg_component_info& component = whole.comp_info[c];
        const JDIMENSION v = JDIMENSION(component.v_samp_factor);
        const JDIMENSION h = JDIMENSION(component.h_samp_factor);
        const std::size_t width = (component.width_in_blocks + h - 1) / h * h;
        const JDIMENSION end = std::min<JDIMENSION>(rows.toMcu * v, layout.blockRows[c].size());
        for (JDIMENSION row = rows.fromMcu * v; row < end; ++row)
        {
            JBLOCKROW into =
                *info.mem->access_virt_barray(common, coding.coefficients[c], row - rows.fromMcu * v, 1, TRUE);
            std::memcpy(into, layout.blockRows[c][row], width * sizeof(JBLOCK));
        }
    }
    jpeg_start_output(&info, info.input_scan_number);
    if (info.output_height < skipped + own)
        ERREXIT(&info, JERR_BAD_BUFFER_MODE);
    for (unsigned row = 0; row < skipped + own; ++row)
    {
        JSAMPROW into = row < skipped ? coding.context.data() : sink.row(row - skipped);
        if (jpeg_read_scanlines(&info, &into, 1) != 1)
            ERREXIT(&info, JERR_BAD_BUFFER_MODE);
        if (row >= skipped && ((row + 1 - skipped) % kChunkRows == 0 || row + 1 == skipped + own))
            sink.done(row + 1 - skipped);
    }
    // The rows of context below are not needed.
    jpeg_finish_output(&info);
    return true;
}

unsigned FrameHeight(const JpegBands::Layout& layout, unsigned band)
{
    const BandRows rows = RowsOfBand(layout, band);
    return std::min(layout.whole->image_height, rows.toMcu * layout.mcuHeight) - rows.fromMcu * layout.mcuHeight;
}

// Bands of the same height reuse the frame open for the one before.
bool DecodeBand(const JpegBands::Layout& layout, const std::vector<JpegBands::Frame>& frames, unsigned band,
                BandCoding& coding, const BandSink& sink)
{
    const unsigned height = FrameHeight(layout, band);
    if (coding.openHeight != height)
    {
        const auto frame = std::find_if(frames.begin(), frames.end(),
                                        [height](const JpegBands::Frame& f) { return f.height == height; });
        if (frame == frames.end() || !OpenFrame(layout, *frame, coding))
            return false;
    }
    return ReadBand(layout, band, coding, sink);
}
} // namespace

void GreyToBytes(const JSAMPLE* grey, std::uint8_t* out, unsigned width)
{
    for (unsigned x = 0; x < width; ++x, out += 3)
        out[0] = out[1] = out[2] = grey[x];
}

bool SuitsJpegBands(const jpeg_decompress_struct& whole, unsigned threads)
{
    const unsigned scale = whole.scale_denom;
    return threads >= kLeastBandThreads && whole.progressive_mode && whole.data_precision == 8 &&
           whole.scale_num == 1 && (scale == 1 || scale == 2 || scale == 4 || scale == 8) &&
           whole.total_iMCU_rows >= 2 * BandMcuRows(whole);
}

bool HasEveryCoefficient(const jpeg_decompress_struct& whole)
{
    if (!whole.coef_bits)
        return false;
    for (int c = 0; c < whole.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (whole.coef_bits[c][k] != 0)
                return false;
    return true;
}

JpegBlockRows BlockRowsOf(const jpeg_decompress_struct& whole)
{
    JpegBlockRows rows(std::size_t(whole.num_components));
    for (int c = 0; c < whole.num_components; ++c)
    {
        const JDIMENSION v = JDIMENSION(whole.comp_info[c].v_samp_factor);
        rows[c].resize((whole.comp_info[c].height_in_blocks + v - 1) / v * v);
    }
    return rows;
}

void FindBlockRows(jpeg_decompress_struct& whole, jvirt_barray_ptr* coefficients, JpegBlockRows& rows)
{
    for (int c = 0; c < whole.num_components; ++c)
    {
        const JDIMENSION v = JDIMENSION(whole.comp_info[c].v_samp_factor);
        for (JDIMENSION row = 0; row < rows[c].size(); row += v)
        {
            const JBLOCKARRAY blocks =
                whole.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&whole), coefficients[c], row, v, FALSE);
            for (JDIMENSION k = 0; k < v; ++k)
                rows[c][row + k] = blocks[k];
        }
    }
}

unsigned JpegBands::Layout::FirstRow(unsigned band) const
{
    return band * bandMcuRows * outputPerMcu;
}

unsigned JpegBands::Layout::RowCount(unsigned band) const
{
    return std::min(whole->output_height, FirstRow(band + 1)) - FirstRow(band);
}

JpegBands::JpegBands(jpeg_decompress_struct& whole, JpegBlockRows blockRows, unsigned threads, unsigned width)
    : m_layout{&whole,
               std::move(blockRows),
               whole.total_iMCU_rows,
               unsigned(whole.max_v_samp_factor * DCTSIZE),
               BandMcuRows(whole),
               unsigned(whole.max_v_samp_factor * DCTSIZE) / whole.scale_denom,
               std::size_t(whole.output_width) * unsigned(whole.output_components),
               width},
      m_readerCoding(std::make_unique<Coding>()), m_frames(WriteFrames(m_layout, *m_readerCoding)),
      m_slots(std::min({threads + 1, kMostBandsAhead, m_layout.Bands()})),
      m_helpers(std::min(threads, m_layout.Bands()) - 1, [this] { Work(); })
{
}

JpegBands::~JpegBands()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
}

// The few heights of frame the bands need (the first and last bands' differ
// from the others'), written once on this thread; a frame libjpeg cannot
// write is left out, and the bands that need it fail.
std::vector<JpegBands::Frame> JpegBands::WriteFrames(const Layout& layout, Coding& coding)
{
    std::vector<Frame> frames;
    coding.arrays.resize(std::size_t(layout.whole->num_components));
    for (unsigned band = 0; band < layout.Bands(); ++band)
    {
        const unsigned height = FrameHeight(layout, band);
        if (std::any_of(frames.begin(), frames.end(), [height](const Frame& frame) { return frame.height == height; }))
            continue;
        if (WriteFrame(layout, height, coding))
            frames.push_back({height, {coding.output.bytes, coding.output.bytes + coding.output.size}});
    }
    return frames;
}

bool JpegBands::Startable(unsigned band) const
{
    return band < m_layout.Bands() && band < m_taken + m_slots.size();
}

void JpegBands::Work()
{
    Coding coding;
    for (;;)
    {
        unsigned band;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(
                lock, [this] { return m_stopped || m_nextToDecode >= m_layout.Bands() || Startable(m_nextToDecode); });
            if (m_stopped || m_nextToDecode >= m_layout.Bands())
                return;
            band = m_nextToDecode++;
        }
        Decode(band, coding);
    }
}

void JpegBands::Decode(unsigned band, Coding& coding)
{
    Slot& slot = m_slots[band % m_slots.size()];
    coding.arrays.resize(std::size_t(m_layout.whole->num_components));
    coding.context.resize(m_layout.rowSize);
    slot.rows.resize(m_layout.RowSize() * m_layout.RowCount(band));
    const BandSink kept{[&](unsigned row) { return slot.rows.data() + m_layout.rowSize * row; }, [](unsigned) {}};
    const BandSink scaled{[&](unsigned row) { return coding.chunk.data() + m_layout.rowSize * (row % kChunkRows); },
                          [&](unsigned end) { ScaleAcross(end, coding, slot); }};
    if (m_layout.width)
        coding.chunk.resize(m_layout.rowSize * kChunkRows);
    const bool decoded = DecodeBand(m_layout, m_frames, band, coding, m_layout.width ? scaled : kept);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        slot.band = band;
        slot.decoded = decoded;
    }
    m_changed.notify_all();
}

// Scales across the rows of the chunk that ends before own row `end`, made
// 24-bit first when grey.
void JpegBands::ScaleAcross(unsigned end, Coding& coding, Slot& slot) const
{
    const unsigned first = (end - 1) / kChunkRows * kChunkRows;
    const unsigned count = end - first;
    const unsigned decodedWidth = m_layout.whole->output_width;
    const bool grey = m_layout.whole->out_color_space == JCS_GRAYSCALE;
    if (!coding.across)
        coding.across = std::make_unique<RowsAcross>(decodedWidth, m_layout.width);
    if (grey)
        coding.wide.resize(std::size_t(decodedWidth) * 3 * kChunkRows);
    const JSAMPLE* in[kChunkRows];
    JSAMPLE* out[kChunkRows];
    for (unsigned r = 0; r < count; ++r)
    {
        in[r] = coding.chunk.data() + m_layout.rowSize * r;
        if (grey)
        {
            JSAMPLE* wide = coding.wide.data() + std::size_t(decodedWidth) * 3 * r;
            GreyToBytes(in[r], wide, decodedWidth);
            in[r] = wide;
        }
        out[r] = slot.rows.data() + m_layout.RowSize() * (first + r);
    }
    coding.across->Scale(in, out, count);
}

// The reader decodes the band itself when no helper has begun it.
const JpegBands::Slot* JpegBands::TakeBand(unsigned band)
{
    const Slot& slot = m_slots[band % m_slots.size()];
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_nextToDecode == band)
    {
        ++m_nextToDecode;
        lock.unlock();
        Decode(band, *m_readerCoding);
        lock.lock();
    }
    m_changed.wait(lock, [&] { return slot.band == band; });
    return slot.decoded ? &slot : nullptr;
}

const JSAMPLE* JpegBands::NextRow()
{
    if (m_failed)
        return nullptr;
    if (m_current && m_rowInBand == m_layout.RowCount(m_currentBand))
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            ++m_taken;
        }
        m_changed.notify_all();
        m_current = nullptr;
        ++m_currentBand;
    }
    if (!m_current)
    {
        if (m_currentBand >= m_layout.Bands() || !(m_current = TakeBand(m_currentBand)))
        {
            m_failed = true;
            return nullptr;
        }
        m_rowInBand = 0;
    }
    return m_current->rows.data() + m_layout.RowSize() * m_rowInBand++;
}
