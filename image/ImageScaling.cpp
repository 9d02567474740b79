#include "image/ImageScaling.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
constexpr FREE_IMAGE_FILTER kFilter = FILTER_LANCZOS3;

// More strips than threads, so that a thread that finishes early takes
// another, and each strip's copy held before it is pasted stays small.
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

// FreeImage scales across and down in two passes, each a filter applied to
// every row or every column on its own. So a pass over a strip of whole
// rows (across) or whole columns (down) gives exactly that strip of the
// pass over the whole bitmap.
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

bool ScalesInStrips(FIBITMAP* image)
{
    const unsigned bpp = FreeImage_GetBPP(image);
    return FreeImage_GetImageType(image) == FIT_BITMAP && (bpp == 24 || bpp == 32);
}

// FreeImage's own call for one pass to `length` (the new width across, the
// new height down).
FIBITMAP* RescaleOnePass(FIBITMAP* source, Pass pass, unsigned length)
{
    const bool across = pass == Pass::Across;
    return FreeImage_Rescale(source, int(across ? length : FreeImage_GetWidth(source)),
                             int(across ? FreeImage_GetHeight(source) : length), kFilter);
}

// Scales the source's rows (across) or columns (down) `begin` to `end` and
// pastes them into their place in the result.
bool ScaleStrip(FIBITMAP* source, Pass pass, unsigned begin, unsigned end, unsigned length, FIBITMAP* result)
{
    const bool across = pass == Pass::Across;
    const FreeImageBitmap view(across ? FreeImage_CreateView(source, 0, begin, FreeImage_GetWidth(source), end)
                                      : FreeImage_CreateView(source, begin, 0, end, FreeImage_GetHeight(source)));
    const FreeImageBitmap scaled(view ? RescaleOnePass(view.get(), pass, length) : nullptr);
    return scaled && FreeImage_Paste(result, scaled.get(), across ? 0 : int(begin), across ? int(begin) : 0, 256);
}

// Where strip `index` of `count` begins along a side; 64 bits, as a side may
// hold up to the pixel budget.
unsigned StripEdge(unsigned side, unsigned index, unsigned count)
{
    return static_cast<unsigned>(std::uint64_t(side) * index / count);
}

FreeImageBitmap ScalePass(FIBITMAP* source, Pass pass, unsigned length, unsigned threads)
{
    if (threads == 1 || !ScalesInStrips(source))
        return FreeImageBitmap(RescaleOnePass(source, pass, length));
    const unsigned width = FreeImage_GetWidth(source);
    const unsigned height = FreeImage_GetHeight(source);
    const bool across = pass == Pass::Across;
    FreeImageBitmap result = AllocateLike(source, across ? length : width, across ? height : length);
    if (!result)
        return result;
    // Strips split the side the pass leaves alone.
    const unsigned side = across ? height : width;
    const unsigned strips = std::min(side, threads * kStripsPerThread);
    std::atomic<bool> failed{false};
    RunOnThreads(threads, strips, [&](unsigned strip) {
        if (!ScaleStrip(source, pass, StripEdge(side, strip, strips), StripEdge(side, strip + 1, strips), length,
                        result.get()))
            failed = true;
    });
    return failed ? nullptr : std::move(result);
}
} // namespace

FreeImageBitmap ScaleWithLanczos(FreeImageBitmap image, int width, int height, unsigned cores, TurnAfter turn)
{
    const unsigned newWidth = static_cast<unsigned>(width);
    const unsigned newHeight = static_cast<unsigned>(height);
    // FreeImage goes across first unless the picture grows wider; the same
    // order gives the same pixels. Each pass lets its source go, so the
    // source, the intermediate and the result are never all held at once.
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
