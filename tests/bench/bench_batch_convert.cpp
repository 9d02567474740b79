// Converts a batch of images the way the image dialog does with several
// files: each file in its own worker, one worker per core at a time, through
// the dialogs' own pool, without windows.
//
//   bench_batch_convert <label> <width> <file>...
//
// The results go where the program's go, Conversioni/Immagini next to this
// program. Exits non-zero unless every file was converted.

#include <chrono>
#include <cstdio>
#include <thread>

#include <wx/init.h>

#include "common/Batch.h"
#include "common/WorkerJob.h"
#include "common/UsableCores.h"
#include "common/gui/ConversionPool.h"
#include "image/ImageJob.h"

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: %s <label> <width> <file>...\n", argv[0]);
        return 2;
    }
    wxInitializer wx;
    std::vector<PlannedConversion> conversions;
    for (int i = 3; i < argc; ++i)
    {
        const ImageRequest request{wxString::FromUTF8(argv[i]), argv[1], argv[2], "1"};
        conversions.push_back(
            {request.sourcePath,
             [request](const WorkerOptions& options) { return ConvertImageInWorker(request, options); }, std::nullopt});
    }
    ConversionPool pool(std::move(conversions), UsableCores());
    while (!pool.Advance())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (const FileResult& result : pool.Results())
        if (!result.outcome || !Succeeded(*result.outcome))
            return 1;
    return 0;
}
