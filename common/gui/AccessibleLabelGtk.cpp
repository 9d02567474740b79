#include "common/gui/AccessibleLabel.h"

#include <gtk/gtk.h>

#include <wx/stattext.h>

void NameByLabel(wxStaticText* label, wxWindow* control)
{
    // GTK relates a label to the widget it names only when told, and a text
    // field has no name of its own: left alone, a screen reader announces
    // the size fields as nameless and pairs labels with the wrong controls.
    gtk_label_set_mnemonic_widget(GTK_LABEL(label->GetHandle()), control->GetHandle());
    atk_object_set_name(gtk_widget_get_accessible(control->GetHandle()), label->GetLabel().utf8_str());
}
