/*
 * Gives libheif an HEVC decoder that runs libde265 with several worker threads on one picture.
 * DecodeHevcRowsOnThreads sets a budget of threads for the whole process and registers a table of
 * callbacks. Through it libheif makes a decoder, pushes the NAL units and then asks for the image,
 * which is copied plane by plane into a heif_image of its own. Each decode under way borrows
 * threads from the shared budget and gives them back when it ends.
 */
#include "image/codec/HevcRows.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>

#include "image/codec/PictureLibraries.h"

namespace
{
// Called only while libheif, loaded, decodes.
const HeifFunctions& Libheif()
{
    return *Heif();
}

// libheif hands its decoders no context of their own, so the thread budget
// is the process's: a worker decodes one picture, a grid's tiles included.
std::atomic<unsigned> g_threads{1};
// The threads the decoders decoding now have taken from it.
std::atomic<unsigned> g_taken{0};

// A decoder takes what is left of the budget, and at least one thread: a
// grid's first tile may take them all and the others one each, so no more
// than twice the budget run at once.
class Decoding
{
public:
    Decoding() : m_threads(Take()) {}
    // Gives back exactly what Take added, on every way out of a decode; a copy would give it back
    // twice, hence no copying.
    ~Decoding() { g_taken -= m_threads; }
    Decoding(const Decoding&) = delete;
    Decoding& operator=(const Decoding&) = delete;

    int Threads() const { return int(m_threads); }

private:
    // With a budget of 4 and four tiles at once, the first decoder finds none taken and takes 4;
    // the other three find nothing left and take 1 each, 7 in all.
    static unsigned Take()
    {
        unsigned taken = g_taken;
        unsigned wanted = 1;
        // When another decoder changes the count in between, the exchange fails and reloads
        // `taken`, so the share is worked out afresh from the new count.
        do
            wanted = std::max(1u, g_threads > taken ? g_threads - taken : 0u);
        while (!g_taken.compare_exchange_weak(taken, taken + wanted));
        return wanted;
    }

    unsigned m_threads;
};

constexpr heif_error kOk{heif_error_Ok, heif_suberror_Unspecified, ""};

// The error holds only the pointer to its message, so the message must outlive the call; the
// callers here pass string literals.
heif_error Failure(heif_suberror_code code, const char* message)
{
    return {heif_error_Decoder_plugin_error, code, message};
}

// What stands behind the untyped pointer libheif passes to each callback: made by NewDecoder,
// released with its libde265 context by FreeDecoder.
struct Decoder
{
    de265_decoder_context* context = nullptr;
    bool strict = false;
};

Decoder& DecoderOf(void* decoder)
{
    return *static_cast<Decoder*>(decoder);
}

const char* Name()
{
    return "libde265, rows on several threads";
}

// Above libheif's own libde265 decoder (100).
int Priority(heif_compression_format format)
{
    // Zero tells libheif that this decoder does not take the format; among those that do, the
    // highest number is chosen.
    return format == heif_compression_HEVC ? 200 : 0;
}

heif_error NewDecoder(void** decoder)
{
    auto* made = new Decoder;
    made->context = Libheif().de265_new_decoder();
    if (!made->context)
    {
        delete made;
        return Failure(heif_suberror_Unspecified, "libde265 has no decoder");
    }
    *decoder = made;
    return kOk;
}

void FreeDecoder(void* decoder)
{
    Libheif().de265_free_decoder(DecoderOf(decoder).context);
    delete &DecoderOf(decoder);
}

void SetStrictDecoding(void* decoder, int strict)
{
    DecoderOf(decoder).strict = strict != 0;
}

// The data comes as NAL units, each after its size in four bytes.
heif_error PushData(void* decoder, const void* data, std::size_t size)
{
    // A size of 00 00 00 05 at offset 0 makes bytes 4 to 8 the unit and puts the next size at 9.
    // Units before a faulty one have already been pushed when the error returns.
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t at = 0;
    while (at < size)
    {
        if (size - at < 4)
            return Failure(heif_suberror_End_of_data, "a NAL unit's size is cut short");
        const std::uint32_t unit = std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
                                   std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
        at += 4;
        // Compared with what is left rather than added to `at`, so a huge size cannot overflow the
        // sum.
        if (unit > size - at)
            return Failure(heif_suberror_End_of_data, "a NAL unit is cut short");
        if (unit > std::uint32_t(std::numeric_limits<int>::max()))
            return Failure(heif_suberror_Unspecified, "a NAL unit beyond libde265's sizes");
        Libheif().de265_push_NAL(DecoderOf(decoder).context, bytes + at, int(unit), 0, nullptr);
        at += unit;
    }
    return kOk;
}

heif_channel PlaneOf(int channel)
{
    return channel == 0 ? heif_channel_Y : channel == 1 ? heif_channel_Cb : heif_channel_Cr;
}

bool ChromaOf(de265_chroma format, heif_chroma& chroma)
{
    switch (format)
    {
    case de265_chroma_mono:
        chroma = heif_chroma_monochrome;
        return true;
    case de265_chroma_420:
        chroma = heif_chroma_420;
        return true;
    case de265_chroma_422:
        chroma = heif_chroma_422;
        return true;
    case de265_chroma_444:
        chroma = heif_chroma_444;
        return true;
    }
    return false;
}

// The planes copied as they are, as libheif's own decoder copies them.
heif_error ToHeifImage(const de265_image* picture, heif_image** into)
{
    // The caller's pointer is set only once all planes are copied; until then the image belongs to
    // this function, and each failure after its creation must release it.
    heif_chroma chroma{};
    if (!ChromaOf(Libheif().de265_get_chroma_format(picture), chroma))
        return Failure(heif_suberror_Unsupported_color_conversion, "unknown chroma format");
    const bool mono = chroma == heif_chroma_monochrome;
    heif_image* image = nullptr;
    heif_error error = Libheif().heif_image_create(
        Libheif().de265_get_image_width(picture, 0), Libheif().de265_get_image_height(picture, 0),
        mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr, chroma, &image);
    if (error.code != heif_error_Ok)
        return error;
    for (int channel = 0; channel < (mono ? 1 : 3); ++channel)
    {
        // Each plane has its own size: in 4:2:0 a 64 by 64 picture has chroma planes of 32 by 32.
        const int width = Libheif().de265_get_image_width(picture, channel);
        const int height = Libheif().de265_get_image_height(picture, channel);
        const int bits = Libheif().de265_get_bits_per_pixel(picture, channel);
        int stride = 0;
        const std::uint8_t* rows = Libheif().de265_get_image_plane(picture, channel, &stride);
        if (width <= 0 || height <= 0 || bits <= 0 || !rows)
        {
            Libheif().heif_image_release(image);
            return Failure(heif_suberror_Unspecified, "a plane without pixels");
        }
        error = Libheif().heif_image_add_plane(image, PlaneOf(channel), width, height, bits);
        int into_stride = 0;
        std::uint8_t* plane = error.code == heif_error_Ok
                                  ? Libheif().heif_image_get_plane(image, PlaneOf(channel), &into_stride)
                                  : nullptr;
        if (!plane)
        {
            Libheif().heif_image_release(image);
            return error.code != heif_error_Ok ? error : Failure(heif_suberror_Unspecified, "no plane");
        }
        // Samples deeper than 8 bits take two bytes: 100 samples of 10 bits make 200 bytes a row.
        // The two strides may differ, so rows are copied one by one without their padding.
        const std::size_t bytes = std::size_t(width) * std::size_t((bits + 7) / 8);
        for (int y = 0; y < height; ++y)
            std::memcpy(plane + std::size_t(y) * std::size_t(into_stride), rows + std::size_t(y) * std::size_t(stride),
                        bytes);
    }
    *into = image;
    return kOk;
}

// The last picture the data holds, as libheif's own decoder takes it.
heif_error DecodeImage(void* decoder, heif_image** into)
{
    de265_decoder_context* context = DecoderOf(decoder).context;
    // Lives until the function returns, so the threads stay counted as taken for the whole decode.
    const Decoding decoding;
    // Threads that cannot be started leave their rows to the others.
    Libheif().de265_start_worker_threads(context, decoding.Threads());
    // Tells libde265 that no more data is coming; without it the decoder could wait for more input
    // instead of finishing the last picture.
    Libheif().de265_flush_data(context);
    *into = nullptr;
    int more = 0;
    do
    {
        more = 0;
        if (Libheif().de265_decode(context, &more) != DE265_OK)
            break;
        if (const de265_image* picture = Libheif().de265_get_next_picture(context))
        {
            // A later picture replaces an earlier one, which must be released first. Clearing the
            // pointer keeps it from dangling if the copy below fails.
            if (*into)
                Libheif().heif_image_release(*into);
            *into = nullptr;
            const heif_error error = ToHeifImage(picture, into);
            // The planes belong to libde265 until this call, so it follows the copy, and it
            // precedes the error check so that a failed copy releases the picture too.
            Libheif().de265_release_next_picture(context);
            if (error.code != heif_error_Ok)
                return error;
        }
    } while (more);
    // Only strict decoding turns libde265's warnings into a failure; otherwise the picture is
    // handed over despite them.
    if (DecoderOf(decoder).strict && Libheif().de265_get_warning(context) != DE265_OK)
    {
        if (*into)
            Libheif().heif_image_release(*into);
        *into = nullptr;
        return Failure(heif_suberror_Unspecified, "the picture is damaged");
    }
    if (!*into)
        return Failure(heif_suberror_Unspecified, "no picture decoded");
    return kOk;
}

// Static, so the table outlives the contexts it is registered with. The null entries are libheif's
// optional setup and teardown hooks.
const heif_decoder_plugin kRowsOnThreads{
    3,           Name,     nullptr,     nullptr,           Priority,        NewDecoder,
    FreeDecoder, PushData, DecodeImage, SetStrictDecoding, "libde265-rows",
};
} // namespace

void DecodeHevcRowsOnThreads(heif_context* context, unsigned threads)
{
    // Set before any decoding starts, and at least 1 even for 0. A later call changes the budget
    // for every context in the process.
    g_threads = std::max(1u, threads);
    Libheif().heif_register_decoder(context, &kRowsOnThreads);
}
