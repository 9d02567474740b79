/*
 * Lets tests read and set the filter and path of a wxFileDialog by asking the GTK file chooser
 * behind its handle.
 */
#include "gui/FileFilter.h"

#include <gtk/gtk.h>

#include <wx/filedlg.h>

namespace
{
GtkFileFilter* CurrentFilter(wxFileDialog* dialog)
{
    return gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog->GetHandle()));
}
} // namespace

std::string FilterName(wxFileDialog* dialog)
{
    GtkFileFilter* filter = CurrentFilter(dialog);
    const char* name = filter ? gtk_file_filter_get_name(filter) : nullptr;
    // A missing filter or an unnamed one gives an empty string, since std::string cannot be built
    // from null.
    return name ? name : "";
}

bool FilterAccepts(wxFileDialog* dialog, const char* name)
{
    GtkFileFilter* filter = CurrentFilter(dialog);
    GtkFileFilterInfo info{};
    // Tells GTK which fields of the struct are filled in; here only the display name is.
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = name;
    return filter && gtk_file_filter_filter(filter, &info) != FALSE;
}

std::string ChosenPathBytes(wxFileDialog* dialog)
{
    gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog->GetHandle()));
    const std::string bytes = chosen ? chosen : "";
    // The returned name belongs to the caller, so it is freed once copied; g_free accepts null.
    g_free(chosen);
    return bytes;
}

void ChoosePath(wxFileDialog* dialog, const wxString& path)
{
    dialog->SetPath(path);
}

void ChoosePathBytes(wxFileDialog* dialog, const std::string& bytes)
{
    gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog->GetHandle()), bytes.c_str());
}
