#include "image/codec/ImageScaling.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "image/codec/HelperThreads.h"
#include "image/codec/RowsAhead.h"

namespace
{
constexpr FREE_IMAGE_FILTER kFilter = FILTER_LANCZOS3;

// More strips than threads, so that a thread that finishes early takes
// another.
constexpr unsigned kStripsPerThread = 4;

// Scaling goes across and down in two passes, as FreeImage's does, each a
// filter applied to every row or every column on its own, rounded to bytes
// in between. Both passes here make whole output rows, so each core can
// make a strip of them.
enum class Pass
{
    Across,
    Down,
};

FreeImageBitmap AllocateLike(FIBITMAP* source, unsigned width, unsigned height)
{
    FreeImageBitmap result(FreeImage_Allocate(width, height, FreeImage_GetBPP(source), FreeImage_GetRedMask(source),
                                              FreeImage_GetGreenMask(source), FreeImage_GetBlueMask(source)));
    if (result)
        FreeImage_CloneMetadata(result.get(), source);
    return result;
}

bool IsStandardColour(FIBITMAP* image)
{
    const unsigned bpp = FreeImage_GetBPP(image);
    return FreeImage_GetImageType(image) == FIT_BITMAP && (bpp == 24 || bpp == 32);
}

// FreeImage's own call for one pass to `length` (the new width across, the
// new height down), for the pixel types this file does not filter itself.
FreeImageBitmap RescaleOnePass(FIBITMAP* source, Pass pass, unsigned length)
{
    const bool across = pass == Pass::Across;
    return FreeImageBitmap(FreeImage_Rescale(source, int(across ? length : FreeImage_GetWidth(source)),
                                             int(across ? FreeImage_GetHeight(source) : length), kFilter));
}

constexpr double kLanczosRadius = 3;

double Sinc(double x)
{
    if (x == 0)
        return 1;
    x *= 3.1415926535897932384626433832795;
    return std::sin(x) / x;
}

double Lanczos3(double x)
{
    x = std::fabs(x);
    return x < kLanczosRadius ? Sinc(x) * Sinc(x / kLanczosRadius) : 0;
}

// The filter sums in double precision, in the order FreeImage sums, so that
// a sum that lands on a half (common on smooth gradients) rounds as there.
using Sum = double;

// Which source pixels make each output pixel of a row or column, and with
// what weights: reckoned once per pass, exactly as FreeImage reckons them
// (the same window, normalised, with the zero weights at its end left out).
struct Taps
{
    std::vector<unsigned> first;
    std::vector<unsigned> count;
    std::vector<Sum> weights; // `window` per output pixel
    unsigned window = 0;
};

Taps LanczosTaps(unsigned sourceLength, unsigned length)
{
    const double scale = double(length) / double(sourceLength);
    // Shrinking widens the filter by as much, so that it also smooths.
    const double filterScale = std::min(scale, 1.0);
    const double support = kLanczosRadius / filterScale;
    Taps taps;
    taps.window = 2 * unsigned(std::ceil(support)) + 1;
    taps.first.resize(length);
    taps.count.resize(length);
    taps.weights.assign(std::size_t(length) * taps.window, 0);
    std::vector<double> weights(taps.window);
    for (unsigned u = 0; u < length; ++u)
    {
        const double centre = double(u) / scale + 0.5 / scale;
        const int left = std::max(0, int(centre - support + 0.5));
        const int right = std::min(int(centre + support + 0.5), int(sourceLength));
        double total = 0;
        for (int i = left; i < right; ++i)
        {
            weights[unsigned(i - left)] = filterScale * Lanczos3(filterScale * (double(i) + 0.5 - centre));
            total += weights[unsigned(i - left)];
        }
        unsigned count = unsigned(std::max(0, right - left));
        for (unsigned i = 0; i < count; ++i)
            taps.weights[std::size_t(u) * taps.window + i] = total > 0 && total != 1 ? weights[i] / total : weights[i];
        while (count > 0 && taps.weights[std::size_t(u) * taps.window + count - 1] == 0)
            --count;
        taps.first[u] = unsigned(left);
        taps.count[u] = count;
    }
    return taps;
}

// Rounded to the nearest byte and clamped, as FreeImage does: the filter's
// negative lobes can take a sum below 0 or above 255.
BYTE ToByte(Sum sum)
{
    const int value = int(sum + 0.5);
    return BYTE(std::clamp(value, 0, 255));
}

// Two sums side by side, which the compiler keeps in one vector register and
// adds with one instruction (SSE2 on every x86-64 processor).
using SumPair = Sum __attribute__((vector_size(2 * sizeof(Sum))));

// The pass across makes this many rows at once. Summing a row's pixel is a
// chain of dependent additions, one per tap, that keeps the processor
// waiting; the same tap of four rows makes four independent chains that it
// can run side by side.
constexpr unsigned kRowsAtOnce = 4;

// The output rows `out` of the pass across, from the source rows `in` of
// `Channels` channels. The rows are first laid side by side, each source
// pixel's channels of all the rows together, so that one tap of all of them
// is one run of `Channels * kRowsAtOnce` multiply-adds.
template <unsigned Channels>
void FilterAcross(const BYTE* const (&in)[kRowsAtOnce], unsigned inWidth, const Taps& taps,
                  std::vector<Sum>& sideBySide, BYTE* const (&out)[kRowsAtOnce])
{
    constexpr unsigned kLanes = Channels * kRowsAtOnce;
    for (unsigned x = 0; x < inWidth; ++x)
        for (unsigned r = 0; r < kRowsAtOnce; ++r)
            for (unsigned c = 0; c < Channels; ++c)
                sideBySide[(std::size_t(x) * kRowsAtOnce + r) * Channels + c] = in[r][std::size_t(x) * Channels + c];
    constexpr unsigned kPairs = kLanes / 2;
    const std::size_t length = taps.first.size();
    for (std::size_t x = 0; x < length; ++x)
    {
        const Sum* weight = &taps.weights[x * taps.window];
        const Sum* pixel = &sideBySide[std::size_t(taps.first[x]) * kLanes];
        SumPair sums[kPairs] = {};
        for (unsigned t = 0; t < taps.count[x]; ++t, pixel += kLanes)
        {
            const SumPair w = {weight[t], weight[t]};
            for (unsigned p = 0; p < kPairs; ++p)
            {
                SumPair samples;
                std::memcpy(&samples, pixel + 2 * p, sizeof samples);
                sums[p] += w * samples;
            }
        }
        for (unsigned r = 0; r < kRowsAtOnce; ++r)
            for (unsigned c = 0; c < Channels; ++c)
            {
                const unsigned lane = r * Channels + c;
                out[r][x * Channels + c] = ToByte(sums[lane / 2][lane % 2]);
            }
    }
}

// Makes `count` output rows of the pass across from as many source rows,
// kRowsAtOnce at a time. A last group that is short repeats its last row
// into a spare row and keeps only its own.
class AcrossFilter
{
public:
    AcrossFilter(unsigned channels, unsigned inWidth, const Taps& taps)
        : m_channels(channels), m_inWidth(inWidth), m_taps(taps),
          m_sideBySide(std::size_t(inWidth) * channels * kRowsAtOnce), m_spare(taps.first.size() * channels)
    {
    }

    void Filter(const BYTE* const* in, BYTE* const* out, unsigned count)
    {
        for (unsigned y = 0; y < count; y += kRowsAtOnce)
        {
            const BYTE* groupIn[kRowsAtOnce];
            BYTE* groupOut[kRowsAtOnce];
            for (unsigned r = 0; r < kRowsAtOnce; ++r)
            {
                const bool own = y + r < count;
                groupIn[r] = in[own ? y + r : count - 1];
                groupOut[r] = own ? out[y + r] : m_spare.data();
            }
            if (m_channels == 4)
                FilterAcross<4>(groupIn, m_inWidth, m_taps, m_sideBySide, groupOut);
            else
                FilterAcross<3>(groupIn, m_inWidth, m_taps, m_sideBySide, groupOut);
        }
    }

private:
    unsigned m_channels;
    unsigned m_inWidth;
    const Taps& m_taps;
    std::vector<Sum> m_sideBySide;
    std::vector<BYTE> m_spare;
};

// Output rows `begin` to `end` of the pass across.
void FilterRowsAcross(FIBITMAP* source, const Taps& taps, unsigned begin, unsigned end, FIBITMAP* result)
{
    std::vector<const BYTE*> in;
    std::vector<BYTE*> out;
    for (unsigned y = begin; y < end; ++y)
    {
        in.push_back(FreeImage_GetScanLine(source, int(y)));
        out.push_back(FreeImage_GetScanLine(result, int(y)));
    }
    AcrossFilter(FreeImage_GetBPP(source) / 8, FreeImage_GetWidth(source), taps)
        .Filter(in.data(), out.data(), end - begin);
}

// One output row of the pass down: each source row it draws on is added in
// whole, weighted, so the inner loop runs along contiguous bytes. `rowAt`
// gives a source row by its index in FreeImage's bitmap.
template <typename RowAt>
void FilterDown(const RowAt& rowAt, unsigned row, const Taps& taps, std::vector<Sum>& sums, BYTE* out)
{
    const std::size_t line = sums.size();
    std::fill(sums.begin(), sums.end(), 0);
    const Sum* weight = &taps.weights[std::size_t(row) * taps.window];
    for (unsigned t = 0; t < taps.count[row]; ++t)
    {
        const BYTE* in = rowAt(taps.first[row] + t);
        const Sum w = weight[t];
        for (std::size_t i = 0; i < line; ++i)
            sums[i] += w * Sum(in[i]);
    }
    for (std::size_t i = 0; i < line; ++i)
        out[i] = ToByte(sums[i]);
}

// Output rows `begin` to `end` of the pass down. Rows are FreeImage's scan
// lines, stored bottom-up; they are counted the same way FreeImage counts
// them, so the weights fall on the same rows.
void FilterRowsDown(FIBITMAP* source, const Taps& taps, unsigned begin, unsigned end, FIBITMAP* result)
{
    std::vector<Sum> sums(FreeImage_GetLine(result));
    const auto rowAt = [source](unsigned row) { return FreeImage_GetScanLine(source, int(row)); };
    for (unsigned y = begin; y < end; ++y)
        FilterDown(rowAt, y, taps, sums, FreeImage_GetScanLine(result, int(y)));
}

// Where strip `index` of `count` begins along a side; 64 bits, as a side may
// hold up to the pixel budget.
unsigned StripEdge(unsigned side, unsigned index, unsigned count)
{
    return static_cast<unsigned>(std::uint64_t(side) * index / count);
}

// A picture's rows as they are read, scaled down as soon as every row an
// output row draws on has come. The reading thread decodes into a ring of
// rows, and one other thread (or, on one core, the reader between bands)
// makes output rows from it; a row's place in the ring is taken again once
// no output row still to make draws on it.
class DownWhileReading
{
public:
    DownWhileReading(PixelSize size, FIBITMAP* result)
        : m_size(size), m_result(result), m_taps(LanczosTaps(size.height, FreeImage_GetHeight(result))),
          m_line(FreeImage_GetLine(result)), m_capacity(std::min(m_taps.window + 2 * kBandRows, size.height)),
          m_ring(std::size_t(m_capacity) * m_line), m_sums(m_line), m_next(FreeImage_GetHeight(result))
    {
        m_neededFrom = NeededFrom();
    }

    bool Run(const RowSource& read, unsigned threads)
    {
        bool complete = true;
        {
            const HelperThreads filter(threads > 1 ? 1 : 0, [this] { FilterAsRowsCome(); });
            for (unsigned row = 0; row < m_size.height && complete;)
            {
                const unsigned count = std::min(kBandRows, m_size.height - row);
                WaitForRoom(row + count);
                std::vector<BYTE*> rows(count);
                for (unsigned r = 0; r < count; ++r)
                    rows[r] = Slot(row + r);
                complete = read(count, rows.data());
                row += count;
                Publish(row, complete);
                if (filter.Count() == 0 && complete)
                    FilterReady(row);
            }
        }
        return complete && m_next == 0;
    }

private:
    BYTE* Slot(unsigned decodedRow) { return m_ring.data() + std::size_t(decodedRow % m_capacity) * m_line; }

    // The first decoded row (from the top) that an output row still to make
    // may draw on. The rows each output row draws on lie within a window
    // from its first row, which moves up steadily.
    unsigned NeededFrom() const
    {
        if (m_next == 0)
            return m_size.height;
        const std::int64_t from = std::int64_t(m_size.height) - m_taps.first[m_next - 1] - m_taps.window;
        return unsigned(std::max<std::int64_t>(0, from));
    }

    void WaitForRoom(unsigned end)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return end <= m_capacity + m_neededFrom; });
    }

    void Publish(unsigned decoded, bool reading)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_decoded = decoded;
            m_reading = reading;
        }
        m_changed.notify_all();
    }

    void FilterAsRowsCome()
    {
        for (unsigned done = 0;;)
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] { return m_decoded > done || !m_reading; });
            done = m_decoded;
            const bool reading = m_reading;
            lock.unlock();
            FilterReady(done);
            if (!reading || done == m_size.height)
                return;
        }
    }

    // Makes every output row, from the top, whose rows are all among the
    // first `decoded`. Output rows are counted from the bottom, as the rows
    // of FreeImage's bitmaps.
    void FilterReady(unsigned decoded)
    {
        const auto rowAt = [this](unsigned row) { return Slot(m_size.height - 1 - row); };
        while (m_next > 0 && m_size.height - 1 - m_taps.first[m_next - 1] < decoded)
        {
            --m_next;
            FilterDown(rowAt, m_next, m_taps, m_sums, FreeImage_GetScanLine(m_result, int(m_next)));
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_neededFrom = NeededFrom();
            }
            m_changed.notify_all();
        }
    }

    const PixelSize m_size;
    FIBITMAP* const m_result;
    const Taps m_taps;
    const unsigned m_line;
    const unsigned m_capacity;
    std::vector<BYTE> m_ring;
    std::vector<Sum> m_sums;
    unsigned m_next; // output rows still to make, from the top
    std::mutex m_mutex;
    std::condition_variable m_changed;
    unsigned m_neededFrom = 0;
    unsigned m_decoded = 0;
    bool m_reading = true;
};

FreeImageBitmap ScalePass(FIBITMAP* source, Pass pass, unsigned length, unsigned threads)
{
    if (!IsStandardColour(source))
        return RescaleOnePass(source, pass, length);
    const unsigned width = FreeImage_GetWidth(source);
    const unsigned height = FreeImage_GetHeight(source);
    const bool across = pass == Pass::Across;
    FreeImageBitmap result = AllocateLike(source, across ? length : width, across ? height : length);
    if (!result)
        return result;
    const Taps taps = LanczosTaps(across ? width : height, length);
    const unsigned rows = FreeImage_GetHeight(result.get());
    const unsigned strips = std::min(rows, threads * kStripsPerThread);
    RunOnThreads(threads, strips, [&](unsigned strip) {
        const unsigned begin = StripEdge(rows, strip, strips), end = StripEdge(rows, strip + 1, strips);
        (across ? FilterRowsAcross : FilterRowsDown)(source, taps, begin, end, result.get());
    });
    return result;
}
FreeImageBitmap Allocate24(unsigned width, unsigned height, FIBITMAP* like)
{
    FreeImageBitmap bitmap(
        FreeImage_Allocate(int(width), int(height), 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    if (bitmap)
        FreeImage_CloneMetadata(bitmap.get(), like);
    return bitmap;
}

// Reads a picture of the bitmap's size into it, from the top.
bool ReadInto(const RowSource& read, FIBITMAP* bitmap)
{
    const unsigned height = FreeImage_GetHeight(bitmap);
    for (unsigned row = 0; row < height;)
    {
        const unsigned count = std::min(kBandRows, height - row);
        BYTE* rows[kBandRows];
        for (unsigned r = 0; r < count; ++r)
            rows[r] = FreeImage_GetScanLine(bitmap, int(height - 1 - row - r));
        if (!read(count, rows))
            return false;
        row += count;
    }
    return true;
}

// Both passes as the rows are read, none holding more than a few bands: one
// thread reads, another scales each band across into a ring of rows, and a
// third scales down from the ring into the result as soon as every row an
// output row draws on has come. A side left as it is skips its pass.
FreeImageBitmap AcrossThenDownAsRead(const RowSource& read, PixelSize size, unsigned width, unsigned height,
                                     FIBITMAP* like, unsigned threads)
{
    FreeImageBitmap result = Allocate24(width, height, like);
    if (!result)
        return result;
    RowsAhead ahead(read, size, threads > 1);
    const Taps taps = LanczosTaps(size.width, width);
    AcrossFilter filter(3, size.width, taps);
    const RowSource narrowed = [&](unsigned count, BYTE* const* rows) {
        const BYTE* const* source = ahead.Take(count);
        if (!source)
            return false;
        if (width == size.width)
            for (unsigned r = 0; r < count; ++r)
                std::memcpy(rows[r], source[r], std::size_t(width) * 3);
        else
            filter.Filter(source, rows, count);
        return true;
    };
    const bool complete = height == size.height
                              ? ReadInto(narrowed, result.get())
                              : DownWhileReading({width, size.height}, result.get()).Run(narrowed, threads);
    if (!complete)
        return nullptr;
    return result;
}
} // namespace

FreeImageBitmap ScaleWholeDown(const RowSource& read, PixelSize size, int height, FIBITMAP* like, unsigned cores)
{
    FreeImageBitmap whole = Allocate24(size.width, size.height, like);
    if (!whole || !ReadInto(read, whole.get()))
        return nullptr;
    return ScaleWithLanczos(std::move(whole), int(size.width), height, cores);
}

struct RowsAcross::Filter
{
    Filter(unsigned width, unsigned newWidth) : taps(LanczosTaps(width, newWidth)), across(3, width, taps) {}

    const Taps taps;
    AcrossFilter across;
};

RowsAcross::RowsAcross(unsigned width, unsigned newWidth) : m_filter(std::make_unique<Filter>(width, newWidth)) {}

RowsAcross::~RowsAcross() = default;

void RowsAcross::Scale(const BYTE* const* in, BYTE* const* out, unsigned count)
{
    m_filter->across.Filter(in, out, count);
}

FreeImageBitmap ScaleWithLanczos(FreeImageBitmap image, int width, int height, unsigned cores, TurnAfter turn)
{
    const unsigned newWidth = static_cast<unsigned>(width);
    const unsigned newHeight = static_cast<unsigned>(height);
    // FreeImage goes across first unless the picture grows wider; the same
    // order gives the same pixels, as each pass rounds to bytes. Each pass
    // lets its source go, so the source, the intermediate and the result are
    // never all held at once.
    const bool acrossFirst = turn == TurnAfter::Quarter ? newHeight > FreeImage_GetHeight(image.get())
                                                        : newWidth <= FreeImage_GetWidth(image.get());
    const Pass passes[] = {acrossFirst ? Pass::Across : Pass::Down, acrossFirst ? Pass::Down : Pass::Across};
    for (const Pass pass : passes)
    {
        const bool across = pass == Pass::Across;
        const unsigned length = across ? newWidth : newHeight;
        if (length != (across ? FreeImage_GetWidth(image.get()) : FreeImage_GetHeight(image.get())))
            image = ScalePass(image.get(), pass, length, ThreadCount(cores));
        if (!image)
            return image;
    }
    return image;
}

FreeImageBitmap ScaleRowsWithLanczos(const RowSource& read, PixelSize size, int width, int height, FIBITMAP* like,
                                     unsigned cores, TurnAfter turn)
{
    const unsigned newWidth = static_cast<unsigned>(width);
    const unsigned newHeight = static_cast<unsigned>(height);
    // The passes in ScaleWithLanczos's order, the first only to make the
    // picture smaller.
    const bool acrossFirst = turn == TurnAfter::Quarter ? newHeight > size.height : newWidth <= size.width;
    if (acrossFirst ? newWidth > size.width : newHeight > size.height)
        return nullptr;
    const unsigned threads = ThreadCount(cores);
    // Both passes run as rows come where both shrink; otherwise the first
    // does, and the second runs on the picture it makes.
    if (acrossFirst && newHeight <= size.height)
        return AcrossThenDownAsRead(read, size, newWidth, newHeight, like, threads);
    FreeImageBitmap first;
    if (acrossFirst)
        first = AcrossThenDownAsRead(read, size, newWidth, size.height, like, threads);
    else if ((first = Allocate24(size.width, newHeight, like)) &&
             !DownWhileReading(size, first.get()).Run(read, threads))
        first.reset();
    if (!first)
        return first;
    return ScaleWithLanczos(std::move(first), width, height, cores, turn);
}
