// Runs one audio conversion exactly as the audio dialog does, writing into
// the folder given on the command line, so that scripts can time it and
// measure its memory against other converters.
//
// With --worker it runs the conversion in the program's worker process, as
// the program does, with all its reporting; the result then goes to the
// program's own output folder next to this driver.
#include <cstdio>
#include <cstring>

#include <wx/defs.h>
#include <wx/init.h>
#include <wx/string.h>

#include "common/UsableCores.h"
#include "InProcessConversion.h"
#include "WorkerFigures.h"
#include "audio/AudioJob.h"
#include "common/WorkerJob.h"

int main(int argc, char** argv)
{
    const bool inWorker = argc == 4 && std::strcmp(argv[1], "--worker") == 0;
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s <source> <label> <output folder>\n       %s --worker <source> <label>\n",
                     argv[0], argv[0]);
        return 2;
    }
    wxInitializer wx;
    const wxString folder = wxString::FromUTF8(argv[3]);
    Outcome outcome;
    if (inWorker)
    {
        WorkerOptions options;
        options.cores = UsableCores();
        PrintWorkerFigures([&] {
            outcome = ConvertAudioInWorker({wxString::FromUTF8(argv[2]), wxString::FromUTF8(argv[3])}, options);
            return true;
        });
    }
    else
        outcome = ConvertAudio({wxString::FromUTF8(argv[1]), wxString::FromUTF8(argv[2])},
                               [&folder](OutputKind) { return folder; });
    // A conversion in the worker leaves a spare one waiting for the next.
    EndSpareWorker();
    if (outcome.icon == wxICON_INFORMATION)
        return 0;
    std::fprintf(stderr, "%s: %s\n", static_cast<const char*>(outcome.caption.utf8_str()),
                 static_cast<const char*>(outcome.text.utf8_str()));
    return 1;
}
