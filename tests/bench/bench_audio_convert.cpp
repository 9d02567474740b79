// Runs one audio conversion exactly as the audio dialog does, writing into
// the folder given on the command line, so that scripts can time it and
// measure its memory against other converters.
#include <cstdio>

#include <wx/defs.h>
#include <wx/string.h>

#include "audio/AudioConversion.h"

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s <source> <label> <output folder>\n", argv[0]);
        return 2;
    }
    const wxString folder = wxString::FromUTF8(argv[3]);
    const Outcome outcome = ConvertAudio({wxString::FromUTF8(argv[1]), wxString::FromUTF8(argv[2])},
                                         [&folder](const wxString&) { return folder; });
    if (outcome.icon == wxICON_INFORMATION)
        return 0;
    std::fprintf(stderr, "%s: %s\n", static_cast<const char*>(outcome.caption.utf8_str()),
                 static_cast<const char*>(outcome.text.utf8_str()));
    return 1;
}
