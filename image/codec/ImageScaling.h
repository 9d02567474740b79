#pragma once

#include <functional>
#include <memory>

#include "image/codec/FreeImageBitmap.h"
#include "common/PixelSize.h"

// Scales to the given size with FreeImage's Lanczos3 filter. An unchanged
// size is handed on as it is. Standard 24- and 32-bit bitmaps are filtered
// here, on up to `cores` cores (0: all of them), with FreeImage's weights and
// its order of sums, so the result is pixel for pixel the one
// FreeImage_Rescale gives, with the same metadata, in a fraction of its
// time; other pixel types go through FreeImage_Rescale. Null when scaling
// fails.
//
// A picture that will be turned a quarter once scaled is scaled as
// FreeImage_Rescale would scale it turned: its two passes swap their order,
// so that scaling and then turning gives the pixels of turning and then
// scaling.
enum class TurnAfter
{
    None,
    Quarter,
};
FreeImageBitmap ScaleWithLanczos(FreeImageBitmap image, int width, int height, unsigned cores = 0,
                                 TurnAfter turn = TurnAfter::None);

// Reads the next `count` rows of a picture, from the top, into `rows`, each
// its width times 3 bytes in FreeImage's order of channels; false when it
// cannot.
using RowSource = std::function<bool(unsigned count, BYTE* const* rows)>;

// Scales a 24-bit picture of `size` whose rows come from `read` to `width` x
// `height`, as ScaleWithLanczos would scale it whole (with the same `turn`),
// without holding it whole. Where both passes shrink, both run as the rows
// are read, on other threads than the reading one, holding no more than a
// few bands and the result; where only the first does, it runs so and the
// second runs on the smaller picture it makes. Null when the first pass
// would grow the picture, and when reading or scaling fails. The result
// takes `like`'s metadata.
FreeImageBitmap ScaleRowsWithLanczos(const RowSource& read, PixelSize size, int width, int height, FIBITMAP* like,
                                     unsigned cores = 0, TurnAfter turn = TurnAfter::None);

// Reads a 24-bit picture of `size` whole from `read`, then scales it to
// `height` rows with the pass down of ScaleWithLanczos on up to `cores`
// cores: for rows that come faster than the one thread of
// ScaleRowsWithLanczos's pass down keeps up with. Null when reading or
// scaling fails.
FreeImageBitmap ScaleWholeDown(const RowSource& read, PixelSize size, int height, FIBITMAP* like, unsigned cores = 0);

// The pass across of ScaleRowsWithLanczos alone, for rows scaled where they
// are decoded: each 24-bit row `width` wide becomes the row `newWidth` wide
// that the pass across makes of it, so that rows scaled so and handed to
// ScaleRowsWithLanczos as a picture `newWidth` wide give the same result.
// One per thread.
class RowsAcross
{
public:
    RowsAcross(unsigned width, unsigned newWidth);
    ~RowsAcross();
    RowsAcross(const RowsAcross&) = delete;
    RowsAcross& operator=(const RowsAcross&) = delete;

    void Scale(const BYTE* const* in, BYTE* const* out, unsigned count);

private:
    struct Filter;
    std::unique_ptr<Filter> m_filter;
};
