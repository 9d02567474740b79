#pragma once

#include <wx/string.h>

// A file dialog wildcard ("Description|*.a;*.b|...") whose patterns match
// file names in any case where the toolkit's matching is case-sensitive (GTK),
// so a camera's IMG_0001.JPG is listed by "*.jpg". Descriptions stay as given.
wxString AnyCaseWildcard(const wxString& wildcard);
