#pragma once

#include <wx/string.h>

// A file made once by scripts/make-fixtures.sh, which says how, with
// encoders the tests cannot count on (none of them exists under Wine).
inline wxString Fixture(const char* name)
{
    return wxString::FromUTF8(QUARBO_FIXTURES "/") + wxString::FromUTF8(name);
}
