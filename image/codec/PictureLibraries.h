/*
 * Two macro lists name the library functions, and each list is expanded more than once with a
 * different X. Here the expansions declare the fields of HeifFunctions and JxlFunctions; in the
 * source file that defines Heif() and Jxl() they fill those same fields, either with linked
 * addresses or with symbols looked up by name. Callers get a table from Heif() or Jxl(), check it
 * for null once, and call through its pointers. A worker that will give up opening files has to
 * call LoadPictureLibraries() before it does so.
 */
#pragma once

#include <jxl/decode.h>
#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>
#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

// The libheif (with libde265, its HEVC decoder) and libjxl functions the
// picture readers call, reached through one table each. On Linux libheif
// brings libde265, x265, libaom and dav1d, and libjxl brings Highway, which
// times the processor's clock as it loads:
// together they took about 5 ms of every worker's start, sounds included. So
// there they are loaded only by a worker given a picture. The Windows build
// links them in.
#define QUARBO_HEIF_FUNCTIONS(X)                                                                                       \
    X(heif_check_filetype)                                                                                             \
    X(heif_context_alloc)                                                                                              \
    X(heif_context_free)                                                                                               \
    X(heif_context_get_primary_image_handle)                                                                           \
    X(heif_context_read_from_reader)                                                                                   \
    X(heif_context_set_max_decoding_threads)                                                                           \
    X(heif_context_set_maximum_image_size_limit)                                                                       \
    X(heif_decode_image)                                                                                               \
    X(heif_decoding_options_alloc)                                                                                     \
    X(heif_decoding_options_free)                                                                                      \
    X(heif_image_add_plane)                                                                                            \
    X(heif_image_create)                                                                                               \
    X(heif_image_get_height)                                                                                           \
    X(heif_image_get_plane)                                                                                            \
    X(heif_image_get_plane_readonly)                                                                                   \
    X(heif_image_get_width)                                                                                            \
    X(heif_image_handle_get_color_profile_type)                                                                        \
    X(heif_image_handle_get_height)                                                                                    \
    X(heif_image_handle_get_list_of_metadata_block_IDs)                                                                \
    X(heif_image_handle_get_metadata)                                                                                  \
    X(heif_image_handle_get_metadata_size)                                                                             \
    X(heif_image_handle_get_raw_color_profile)                                                                         \
    X(heif_image_handle_get_raw_color_profile_size)                                                                    \
    X(heif_image_handle_get_width)                                                                                     \
    X(heif_image_handle_has_alpha_channel)                                                                             \
    X(heif_image_handle_release)                                                                                       \
    X(heif_image_release)                                                                                              \
    X(heif_register_decoder)                                                                                           \
    X(de265_decode)                                                                                                    \
    X(de265_flush_data)                                                                                                \
    X(de265_free_decoder)                                                                                              \
    X(de265_get_bits_per_pixel)                                                                                        \
    X(de265_get_chroma_format)                                                                                         \
    X(de265_get_image_height)                                                                                          \
    X(de265_get_image_plane)                                                                                           \
    X(de265_get_image_width)                                                                                           \
    X(de265_get_next_picture)                                                                                          \
    X(de265_get_warning)                                                                                               \
    X(de265_new_decoder)                                                                                               \
    X(de265_push_NAL)                                                                                                  \
    X(de265_release_next_picture)                                                                                      \
    X(de265_start_worker_threads)

// An entry must be the exact name of a function declared by the headers above, because it serves
// as a C++ name for the field's type and, when the library is loaded at run time, as the text
// passed to dlsym. One entry missing from the loaded libraries makes the whole table unavailable,
// not just that function. The names come from two libraries, libjxl and its thread runner library,
// and each is looked up in both, so their order here does not matter. A new entry needs no other
// change in the tables or in the code that fills them.
#define QUARBO_JXL_FUNCTIONS(X)                                                                                        \
    X(JxlColorEncodingSetToSRGB)                                                                                       \
    X(JxlDecoderCloseInput)                                                                                            \
    X(JxlDecoderCreate)                                                                                                \
    X(JxlDecoderDestroy)                                                                                               \
    X(JxlDecoderGetBasicInfo)                                                                                          \
    X(JxlDecoderGetBoxType)                                                                                            \
    X(JxlDecoderGetColorAsEncodedProfile)                                                                              \
    X(JxlDecoderGetColorAsICCProfile)                                                                                  \
    X(JxlDecoderGetICCProfileSize)                                                                                     \
    X(JxlDecoderProcessInput)                                                                                          \
    X(JxlDecoderReleaseBoxBuffer)                                                                                      \
    X(JxlDecoderReleaseInput)                                                                                          \
    X(JxlDecoderSetBoxBuffer)                                                                                          \
    X(JxlDecoderSetDecompressBoxes)                                                                                    \
    X(JxlDecoderSetImageOutBuffer)                                                                                     \
    X(JxlDecoderSetInput)                                                                                              \
    X(JxlDecoderSetParallelRunner)                                                                                     \
    X(JxlDecoderSetPreferredColorProfile)                                                                              \
    X(JxlDecoderSetUnpremultiplyAlpha)                                                                                 \
    X(JxlDecoderSubscribeEvents)                                                                                       \
    X(JxlSignatureCheck)                                                                                               \
    X(JxlThreadParallelRunner)                                                                                         \
    X(JxlThreadParallelRunnerCreate)                                                                                   \
    X(JxlThreadParallelRunnerDefaultNumWorkerThreads)                                                                  \
    X(JxlThreadParallelRunnerDestroy)

// Makes one field with the function's own name and the exact pointer type its header declares, so
// a call with the wrong arguments fails to compile. X(JxlDecoderCreate) becomes
// decltype(&::JxlDecoderCreate) JxlDecoderCreate; with the semicolon included, since the lists
// have no separators. The leading :: is needed because the field has the same name as the function
// and the type must come from the global one. decltype does not evaluate its operand, so declaring
// the tables does not by itself require the libraries at link time.
#define QUARBO_LIBRARY_POINTER(name) decltype(&::name) name;
// Holds the pointers of both libheif and libde265, so the two are available together or not at
// all. It has to stay a plain aggregate: the linked build initialises it by position from the same
// list, and a field added ahead of the list would shift every pointer after it. In a table that
// Heif() returns no pointer is null, so callers need no check for each function.
struct HeifFunctions
{
    // The list applies its X where it is expanded, not where it is defined, so
    // QUARBO_LIBRARY_POINTER must be defined at this point and can be dropped after the second
    // table.
    QUARBO_HEIF_FUNCTIONS(QUARBO_LIBRARY_POINTER)
};
// Filled by position too, so the same rule holds: fields come from the list alone. The run-time
// loader starts with null pointers and hands the table out only once each name has been found, so
// a partly filled one is never returned.
struct JxlFunctions
{
    // Calls through the table read like direct ones, for example jxl->JxlDecoderCreate(nullptr) on
    // a checked pointer from Jxl().
    QUARBO_JXL_FUNCTIONS(QUARBO_LIBRARY_POINTER)
};
#undef QUARBO_LIBRARY_POINTER

// Each library's functions, loaded by the first call; null when it cannot
// be loaded, as in a worker that has given up opening files without loading
// it first.
const HeifFunctions* Heif();
// The table lives in a static local variable, so the caller does not own it and must not free it,
// and threads that make the first call together still initialise it once. A failed load is
// remembered as well: later calls return null without trying again, which is why a first call made
// too late cannot be repaired in that process. The two libraries are independent, so a null here
// says nothing about Heif().
const JxlFunctions* Jxl();

// Loads both, for a worker about to lock itself down with a picture to read.
void LoadPictureLibraries();
