// Converts a batch the way the dialogs do with several files: each file in
// its own worker, one worker per core at a time, through the dialogs' own
// pool, without windows. The cores are those of this process's affinity, so
// that a run pinned with taskset is the program on a machine of that size.
//
//   bench_batch_convert <label> <width> <file>...   (pictures)
//   bench_batch_convert --sounds <label> <file>...
//
// The results go where the program's go, Conversioni next to this program.
// Exits non-zero unless every file was converted.

#include <chrono>
#include <cstdio>
#include <cstring>

#include <wx/init.h>

#include "audio/AudioJob.h"
#include "common/Batch.h"
#include "common/WorkerJob.h"
#include "common/UsableCores.h"
#include "common/gui/ConversionPool.h"
#include "image/ImageJob.h"

namespace
{
PlannedConversion PlannedPicture(const wxString& path, const char* label, const char* width)
{
    const ImageRequest request{path, label, width, "1"};
    return {path, [request](const WorkerOptions& options) { return ConvertImageInWorker(request, options); },
            std::nullopt};
}

PlannedConversion PlannedSound(const wxString& path, const char* label)
{
    const AudioRequest request{path, label};
    return {path, [request](const WorkerOptions& options) { return ConvertAudioInWorker(request, options); },
            std::nullopt};
}
} // namespace

int main(int argc, char** argv)
{
    const bool sounds = argc >= 4 && std::strcmp(argv[1], "--sounds") == 0;
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: %s <label> <width> <file>...\n       %s --sounds <label> <file>...\n", argv[0],
                     argv[0]);
        return 2;
    }
    wxInitializer wx;
    std::vector<PlannedConversion> conversions;
    for (int i = 3; i < argc; ++i)
    {
        const wxString path = wxString::FromUTF8(argv[i]);
        conversions.push_back(sounds ? PlannedSound(path, argv[2]) : PlannedPicture(path, argv[1], argv[2]));
    }
    ConversionPool pool(std::move(conversions), UsableCores());
    while (!pool.Advance())
        pool.AwaitEnd(std::chrono::milliseconds(10));
    EndSpareWorker();
    for (const FileResult& result : pool.Results())
        if (!result.outcome || !Succeeded(*result.outcome))
            return 1;
    return 0;
}
