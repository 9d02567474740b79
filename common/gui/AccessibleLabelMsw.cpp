#include "common/gui/AccessibleLabel.h"

void NameByLabel(wxStaticText*, wxWindow*)
{
    // Windows names a field or a list after the static text just before it
    // among its window's children, which is where the label is created.
}
