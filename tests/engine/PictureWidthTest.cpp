// The width each picture of a request is scaled to: a single file as typed,
// a batch never enlarged unasked.

#include <gtest/gtest.h>

#include "image/codec/PictureWidth.h"

// AsTyped takes the typed number whatever the picture's width, OwnEach takes the picture's width,
// and AtMostOwn takes the smaller of the two, or the typed one when the size is unknown.
TEST(PictureWidth, FollowsTheRequestsRuleAndThePicturesOwnWidth)
{
    using Width = ImageRequest::Width;
    const PixelSize landscape{4032, 3024};
    const PixelSize portrait{3024, 4032};
    const struct
    {
        const char* what;
        Width rule;
        const char* typed;
        std::optional<PixelSize> own;
        int width;
        // Set only when a typed width was cut down: 3500 typed for a width of 3024 sets it, 3024
        // typed does not, and neither does OwnEach giving 3024.
        bool keptOwn;
    } cases[] = {
        {"a single file is enlarged as typed", Width::AsTyped, "4032", portrait, 4032, false},
        {"a single file is shrunk as typed", Width::AsTyped, "800", landscape, 800, false},
        {"untouched fields: the landscape keeps its size", Width::OwnEach, "4032", landscape, 4032, false},
        {"untouched fields: the portrait keeps its size", Width::OwnEach, "4032", portrait, 3024, false},
        {"a typed width shrinks the wider", Width::AtMostOwn, "2000", landscape, 2000, false},
        {"a typed width equal to its own", Width::AtMostOwn, "3024", portrait, 3024, false},
        {"a typed width never enlarges the narrower", Width::AtMostOwn, "3500", portrait, 3024, true},
        {"an unreadable header: as typed", Width::AtMostOwn, "3500", std::nullopt, 3500, false},
    };
    for (const auto& c : cases)
    {
        // The flag before the rule is true for every rule but AsTyped, so the two fields agree.
        ImageRequest request{"/a/foto.jpg", "JPG", c.typed, "1", 0, c.rule != Width::AsTyped, c.rule};
        const PictureWidth chosen = WidthForPicture(request, c.own);
        EXPECT_EQ(chosen.width, c.width) << c.what;
        EXPECT_EQ(chosen.keptOwn, c.keptOwn) << c.what;
    }
}
