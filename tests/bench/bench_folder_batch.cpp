// Converts every picture of a folder the way the image dialog does, walking
// the folder as the batch runs, and prints when the first conversion started,
// when the walk had found every file and when the last one ended, in
// milliseconds from the start, to a tenth.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include <wx/init.h>

#include "common/UsableCores.h"
#include "common/gui/ConversionPool.h"
#include "common/gui/ConversionRun.h"
#include "image/ImageFormats.h"
#include "image/ImageJob.h"

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s <label> <width> <folder>\n", argv[0]);
        return 2;
    }
    wxInitializer wx;
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    const auto since = [began](Clock::time_point at) {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(at - began).count());
    };
    std::atomic<long long> firstStarted{-1};
    const ImageRequest shared{wxString(), argv[1], argv[2], "1", 0, true, ImageRequest::Width::AtMostOwn};
    const auto conversionFor = [&](const wxString& path, const wxString& subfolder) -> Conversion {
        ImageRequest request = shared;
        request.sourcePath = path;
        return [&, request, subfolder](const WorkerOptions& options) {
            long long none = -1;
            firstStarted.compare_exchange_strong(none, since(Clock::now()));
            return ConvertImageInWorker(request, options, subfolder);
        };
    };
    ConversionPlan plan(wxArrayString(1, wxString::FromUTF8(argv[3])), argv[1], IsImageFileName, conversionFor);
    ConversionPool pool([&plan] { return plan.Next(); }, UsableCores());
    long long allFound = -1;
    while (!pool.Advance())
    {
        if (allFound < 0 && !pool.StillFinding())
            allFound = since(Clock::now());
        pool.AwaitEnd(std::chrono::milliseconds(10));
    }
    size_t failed = 0;
    for (const FileResult& result : pool.Results())
        failed += result.outcome && Succeeded(*result.outcome) ? 0 : 1;
    std::printf("files %zu failed %zu first_started_ms %.1f all_found_ms %.1f all_done_ms %.1f\n", pool.Total(), failed,
                firstStarted.load() / 1000.0, allFound / 1000.0, since(Clock::now()) / 1000.0);
    return failed == 0 ? 0 : 1;
}
