#include "orbisk/tree/TreeRules.h"
#include "support/Gtest.h"

#include <string>

namespace {

// Every character is as wide as its code's last digit plus 3 pixels, so
// that widths differ and are known without a font.
int Width(const std::string& text)
{
    int width = 0;
    for (char c : text)
        width += 3 + (static_cast<unsigned char>(c) % 10);
    return width;
}

TEST(TreeRules, ExpandBoxLiesAtTheNodesLevel)
{
    // 16 x 16 images, a row from y 40 to 58 starting at x 0, level 2.
    const CExpandBox box = ExpandBoxAt(2, 16, 16, 0, 40, 58);
    EXPECT_EQ(box.width, 11);
    EXPECT_EQ(box.height, 11);
    EXPECT_EQ(box.centreX, 24);  // 2 * 16 + 0 - 8
    EXPECT_EQ(box.centreY, 49);  // 40 + (58 - 16 - 40) / 2 + 8
    EXPECT_EQ(box.left, 19);
    EXPECT_EQ(box.top, 44);
    EXPECT_TRUE(box.Contains(19, 44));
    EXPECT_TRUE(box.Contains(29, 54));
    EXPECT_FALSE(box.Contains(30, 49));
    EXPECT_FALSE(box.Contains(24, 43));
}

TEST(TreeRules, LinesFollowTheLevelAndTheRowsMiddle)
{
    EXPECT_EQ(TreeLineX(1, 16, 0), 8);
    EXPECT_EQ(TreeLineX(3, 16, -20), 20);
    EXPECT_EQ(TreeLineY(16, 16, 40, 58), 49);
    EXPECT_EQ(TreeLineY(16, 16, 0, 20), 10);
}

TEST(TreeRules, FoldersComeFirstThenByteOrder)
{
    // A folder c, a recorder A and a recorder b sort as c, A, b.
    EXPECT_TRUE(SiblingLess(true, "c", false, "A"));
    EXPECT_TRUE(SiblingLess(false, "A", false, "b"));
    EXPECT_FALSE(SiblingLess(false, "b", true, "c"));
    EXPECT_FALSE(SiblingLess(false, "A", false, "A"));
}

struct DropCase {
    bool threeRoots;
    bool folder;
    TreeRootKind from;
    TreeRootKind to;
    bool allowed;
};

class DropRules : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropRules, FollowTheTableOfMoves)
{
    const DropCase& c = GetParam();
    EXPECT_EQ(DropAllowed(c.threeRoots, c.folder, c.from, c.to), c.allowed);
}

using R = TreeRootKind;
INSTANTIATE_TEST_SUITE_P(
    Table, DropRules,
    ::testing::Values(
        // Three-root kinds: folders.
        DropCase{true, true, R::kUser, R::kLan, false}, DropCase{true, true, R::kUser, R::kRegServer, false},
        DropCase{true, true, R::kUser, R::kUser, true}, DropCase{true, true, R::kUser, R::kOther, true},
        DropCase{true, true, R::kRegServer, R::kUser, false}, DropCase{true, true, R::kRegServer, R::kRegServer, false},
        DropCase{true, true, R::kLan, R::kUser, true}, DropCase{true, true, R::kOther, R::kRegServer, true},
        // Three-root kinds: recorders.
        DropCase{true, false, R::kRegServer, R::kRegServer, false},
        DropCase{true, false, R::kUser, R::kRegServer, false}, DropCase{true, false, R::kLan, R::kRegServer, false},
        DropCase{true, false, R::kUser, R::kUser, true}, DropCase{true, false, R::kUser, R::kLan, true},
        DropCase{true, false, R::kLan, R::kUser, true}, DropCase{true, false, R::kRegServer, R::kLan, false},
        DropCase{true, false, R::kRegServer, R::kUser, true}, DropCase{true, false, R::kOther, R::kUser, false},
        // Other kinds: only a user folder into the local area is refused.
        DropCase{false, true, R::kUser, R::kLan, false}, DropCase{false, true, R::kUser, R::kRegServer, true},
        DropCase{false, false, R::kUser, R::kLan, true}, DropCase{false, false, R::kRegServer, R::kUser, true}));

TEST(TreeRules, TextThatFitsStaysWhole)
{
    EXPECT_EQ(TrimTextToWidth("Hall", 100, 2, Width), "Hall");
    EXPECT_EQ(TrimTextToWidth("", 0, 2, Width), "");
    // Exactly at the width still fits.
    EXPECT_EQ(TrimTextToWidth("ab", Width("ab") + 2, 2, Width), "ab");
}

TEST(TreeRules, CutTextEndsInDotsAndFitsBelowTheWidth)
{
    const std::string text = "Front door camera";
    for (int width = Width("F...") + 3; width < Width(text) + 2; width += 3) {
        const std::string cut = TrimTextToWidth(text, width, 2, Width);
        ASSERT_GE(cut.size(), 4u);
        EXPECT_EQ(cut.substr(cut.size() - 3), "...");
        const std::string kept = cut.substr(0, cut.size() - 3);
        EXPECT_EQ(text.compare(0, kept.size(), kept), 0) << "the start of the text is kept";
        EXPECT_LT(Width(kept) + Width("...") + 2, width) << cut;
        // One more character would not have fitted.
        const std::string longer = text.substr(0, kept.size() + 1);
        EXPECT_GE(Width(longer) + Width("...") + 2, width) << cut;
    }
}

TEST(TreeRules, OneCharacterThatDoesNotFitKeepsItsCharacter)
{
    EXPECT_EQ(TrimTextToWidth("W", 3, 2, Width), "W...");
    EXPECT_EQ(TrimTextToWidth("Front", 1, 2, Width), "F...");
}

}  // namespace
