#include <gio/gio.h>

#include <wx/utils.h>

#include "common/NativePath.h"
#include "common/gui/FolderOpener.h"

namespace
{
// The folder to open should the file manager not answer, for the call's end.
void OpenFolderIfRefused(GObject* bus, GAsyncResult* result, gpointer folder)
{
    GError* error = nullptr;
    if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error))
        g_variant_unref(reply);
    else
    {
        g_error_free(error);
        wxLaunchDefaultApplication(wxString::FromUTF8(static_cast<const char*>(folder)));
    }
    g_free(folder);
}

GVariant* ShowItemsArguments(const wxArrayString& files)
{
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const wxString& file : files)
        if (gchar* uri = g_filename_to_uri(FileSystemPath(file).c_str(), nullptr, nullptr))
        {
            g_variant_builder_add(&uris, "s", uri);
            g_free(uri);
        }
    return g_variant_new("(ass)", &uris, "");
}
} // namespace

// The freedesktop.org file manager interface, which file managers offer on
// the session bus (or are started for), selects the files; without it the
// folder opens with nothing selected. The call is asynchronous, so that a
// file manager slow to start never holds up the window.
void ShowInFileManager(const wxString& folder, const wxArrayString& files)
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus || files.empty())
    {
        if (bus)
            g_object_unref(bus);
        wxLaunchDefaultApplication(folder);
        return;
    }
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", ShowItemsArguments(files), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, OpenFolderIfRefused,
                           g_strdup(folder.utf8_string().c_str()));
    g_object_unref(bus);
}
