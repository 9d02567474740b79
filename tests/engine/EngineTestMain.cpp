// The conversions need wxWidgets' base services (standard paths, string
// conversions) but no window: initialise the library without a GUI.

#include <gtest/gtest.h>

#include <wx/init.h>
#include <wx/string.h>

#include "image/FreeImageInclude.h"

namespace
{
// A failed library assertion is a failed test.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assertion " << cond.utf8_string() << " in " << func.utf8_string() << ": " << msg.utf8_string();
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer wx(argc, argv);
    if (!wx.IsOk())
        return 2;
    wxSetAssertHandler(FailOnAssert);
    FreeImage_Initialise(FALSE);
    return RUN_ALL_TESTS();
}
