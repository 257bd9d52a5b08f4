#include "support/Gtest.h"

#include "brimlet/FitPicture.h"

namespace {

TEST(MainView, PictureKeepsItsRatioInTheSkin)
{
    const struct {
        int w, h, pw, ph;
    } cases[] = {
        {396, 366, 352, 240},   // the first size: exactly the recorder's picture
        {800, 366, 352, 240},   // wide: the height limits
        {396, 800, 352, 240},   // tall: the width limits
        {500, 400, 401, 274},
    };
    for (const auto& c : cases) {
        int pw = 0, ph = 0;
        FitPicture(c.w, c.h, pw, ph);
        EXPECT_EQ(pw, c.pw) << c.w << "x" << c.h;
        EXPECT_EQ(ph, c.ph) << c.w << "x" << c.h;
    }
    int pw = 0, ph = 0;
    FitPicture(396, 366, pw, ph);
    EXPECT_EQ((396 - pw - 21) / 2 + 11, 22);
    EXPECT_EQ((366 - ph - 103) / 2 + 26, 37);
}

}  // namespace
