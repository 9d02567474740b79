/*
 * Walks the fields of a wildcard, where descriptions and patterns alternate, and rewrites just the
 * patterns; outside GTK the wildcard is returned unchanged.
 */
#include "common/gui/FileDialogWildcard.h"

#include <wx/tokenzr.h>

#ifdef __WXGTK__
namespace
{
// "*.jpg" becomes "*.[jJ][pP][gG]".
wxString AnyCasePattern(const wxString& pattern)
{
    wxString result;
    for (const wxUniChar c : pattern)
    {
        const wxString lower = wxString(c).Lower();
        const wxString upper = wxString(c).Upper();
        // Characters without case, such as the dot, the star and the semicolon between patterns,
        // stay bare.
        result += lower == upper ? lower : "[" + lower + upper + "]";
    }
    return result;
}
} // namespace

wxString AnyCaseWildcard(const wxString& wildcard)
{
    wxString result;
    // Empty fields are kept, since dropping one would swap descriptions and patterns from there
    // on.
    wxStringTokenizer parts(wildcard, "|", wxTOKEN_RET_EMPTY_ALL);
    for (bool isPattern = false; parts.HasMoreTokens(); isPattern = !isPattern)
    {
        const wxString part = parts.GetNextToken();
        result += isPattern ? AnyCasePattern(part) : part;
        if (parts.HasMoreTokens())
            result += "|";
    }
    return result;
}
#else
// Other systems' file dialogs match without regard to case themselves.
wxString AnyCaseWildcard(const wxString& wildcard)
{
    return wildcard;
}
#endif
