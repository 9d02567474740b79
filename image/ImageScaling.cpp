#include "image/ImageScaling.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
constexpr FREE_IMAGE_FILTER kFilter = FILTER_LANCZOS3;

// More strips than threads, so that a thread that finishes early takes
// another.
constexpr unsigned kStripsPerThread = 4;

// One thread per core it may keep busy, and never more than there are cores.
unsigned ThreadCount(unsigned cores)
{
    const unsigned available = std::max(1u, std::thread::hardware_concurrency());
    return cores == 0 ? available : std::min(cores, available);
}

// Runs job(0) to job(count - 1) on the calling thread and threads - 1 more.
// A thread that cannot be started leaves its share to the others.
void RunOnThreads(unsigned threads, unsigned count, const std::function<void(unsigned)>& job)
{
    std::atomic<unsigned> next{0};
    const auto work = [&] {
        for (unsigned index; (index = next++) < count;)
            job(index);
    };
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i)
    {
        try
        {
            helpers.emplace_back(work);
        }
        catch (const std::system_error&)
        {
            break;
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
}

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

// Output rows `begin` to `end` of the pass across, kRowsAtOnce at a time. A
// last group that is short repeats its last row and keeps only its own.
void FilterRowsAcross(FIBITMAP* source, const Taps& taps, unsigned begin, unsigned end, FIBITMAP* result)
{
    const unsigned channels = FreeImage_GetBPP(source) / 8;
    const unsigned inWidth = FreeImage_GetWidth(source);
    std::vector<Sum> sideBySide(std::size_t(inWidth) * channels * kRowsAtOnce);
    std::vector<BYTE> spare(FreeImage_GetLine(result));
    for (unsigned y = begin; y < end; y += kRowsAtOnce)
    {
        const BYTE* in[kRowsAtOnce];
        BYTE* out[kRowsAtOnce];
        for (unsigned r = 0; r < kRowsAtOnce; ++r)
        {
            const bool own = y + r < end;
            in[r] = FreeImage_GetScanLine(source, int(own ? y + r : end - 1));
            out[r] = own ? FreeImage_GetScanLine(result, int(y + r)) : spare.data();
        }
        if (channels == 4)
            FilterAcross<4>(in, inWidth, taps, sideBySide, out);
        else
            FilterAcross<3>(in, inWidth, taps, sideBySide, out);
    }
}

// One output row of the pass down: each source row it draws on is added in
// whole, weighted, so the inner loop runs along contiguous bytes.
void FilterDown(FIBITMAP* source, unsigned row, const Taps& taps, std::vector<Sum>& sums, BYTE* out)
{
    const std::size_t line = sums.size();
    std::fill(sums.begin(), sums.end(), 0);
    const Sum* weight = &taps.weights[std::size_t(row) * taps.window];
    for (unsigned t = 0; t < taps.count[row]; ++t)
    {
        const BYTE* in = FreeImage_GetScanLine(source, int(taps.first[row] + t));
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
    for (unsigned y = begin; y < end; ++y)
        FilterDown(source, y, taps, sums, FreeImage_GetScanLine(result, int(y)));
}

// Where strip `index` of `count` begins along a side; 64 bits, as a side may
// hold up to the pixel budget.
unsigned StripEdge(unsigned side, unsigned index, unsigned count)
{
    return static_cast<unsigned>(std::uint64_t(side) * index / count);
}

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
} // namespace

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
