#include "common/gui/FolderNamesWhole.h"

#include "common/OutputPaths.h"

namespace
{
// U+2060 WORD JOINER: no line break on either side of it. GTK would break a
// line just after a slash.
const wxUniChar kJoiner(0x2060);

wxString JoinedAcrossSeparators(const wxString& name)
{
    wxString joined;
    for (const wxUniChar c : name)
    {
        const bool separator = c == '/' || c == '\\';
        if (separator)
            joined += kJoiner;
        joined += c;
        if (separator)
            joined += kJoiner;
    }
    return joined;
}
} // namespace

wxString WithFolderNamesWhole(const wxString& text)
{
    wxString whole = text;
    for (const OutputKind kind : {OutputKind::Images, OutputKind::Audio})
        whole.Replace(OutputFolderShownAs(kind), JoinedAcrossSeparators(OutputFolderShownAs(kind)));
    return whole;
}
