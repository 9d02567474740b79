// The windows' pictures: drawn again at twice their size for screens scaled
// to 200 %, and on transparency, so that no theme shows a square behind them.

#include "gui/GuiTesting.h"

#include <cstring>

#include <wx/bmpbndl.h>
#include <wx/image.h>
#include <wx/statbmp.h>

#include "app/Info.h"
#include "common/gui/Artwork.h"

namespace
{
// Whether a picture's corners let the window's background through.
bool CornersAreClear(const wxImage& image)
{
    const int right = image.GetWidth() - 1;
    const int bottom = image.GetHeight() - 1;
    return image.HasAlpha() && image.GetAlpha(0, 0) == 0 && image.GetAlpha(right, 0) == 0 &&
           image.GetAlpha(0, bottom) == 0 && image.GetAlpha(right, bottom) == 0;
}
} // namespace

TEST(Artwork, EveryPictureHasItsOwnTwiceAsLargeVersionOnTransparency)
{
    struct Case
    {
        const char* picture;
        wxBitmapBundle bundle;
        wxSize size;
    };
    const Case cases[] = {
        {"image task", ImageTaskPicture(), wxSize(70, 69)},
        {"audio task", AudioTaskPicture(), wxSize(64, 64)},
        {"logo", LogoPicture(), wxSize(128, 128)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(c.bundle.GetDefaultSize(), c.size);
        EXPECT_EQ(c.bundle.GetPreferredBitmapSizeAtScale(2.0), c.size * 2);
        const wxImage once = c.bundle.GetBitmap(c.size).ConvertToImage();
        const wxImage twice = c.bundle.GetBitmap(c.size * 2).ConvertToImage();
        ASSERT_EQ(twice.GetSize(), c.size * 2);
        EXPECT_TRUE(CornersAreClear(once));
        EXPECT_TRUE(CornersAreClear(twice));
        // Drawn anew, not the small one doubled.
        const wxImage doubled = once.Scale(c.size.x * 2, c.size.y * 2, wxIMAGE_QUALITY_NEAREST);
        EXPECT_NE(std::memcmp(doubled.GetData(), twice.GetData(), 3 * c.size.x * c.size.y * 4), 0);
    }
}

TEST(Artwork, TheAboutBoxShowsTheLogoOnTransparency)
{
    Info dialog(wxTheApp->GetTopWindow());
    auto* logo = dynamic_cast<wxStaticBitmap*>(dialog.GetChildren().front()->GetChildren()[0]);
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(CornersAreClear(logo->GetBitmap().ConvertToImage()));
}
