#include <wx/app.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "app/ConvertitoreQuarbo.h"

wxIMPLEMENT_APP_NO_MAIN(ConvertitoreQuarbo);

namespace
{
// A release build keeps quiet about library assertions and debug chatter,
// unless a developer asked for traces (WXTRACE=quarbo.worker).
void PrepareRelease()
{
#ifdef NDEBUG
    wxSetAssertHandler(nullptr);
    if (!wxGetEnv("WXTRACE", nullptr))
        wxLog::SetLogLevel(wxLOG_Info);
#endif
}
} // namespace

#ifdef __WXMSW__
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int show)
{
    PrepareRelease();
    return wxEntry(instance, previous, nullptr, show);
}
#else
int main(int argc, char** argv)
{
    PrepareRelease();
    return wxEntry(argc, argv);
}
#endif
