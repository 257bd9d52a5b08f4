// The themed and filtering controls on real windows: filter modes by typed
// characters, the plain mask edit, the light backgrounds.
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include "tessaly/pages/controls/FilterEdit.h"
#include "tessaly/pages/controls/MaskEdit.h"
#include "tessaly/pages/controls/ThemeDateTimeCtrl.h"
#include "tessaly/pages/controls/ThemeListBox.h"

#include <string>

namespace {

class ThemeControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "themed", WS_POPUP | WS_VISIBLE,
                                  CRect(80, 80, 480, 380), nullptr, 0));
    }
    void TearDown() override { host.DestroyWindow(); }

    // Types the characters by WM_CHAR, one by one, and returns the text.
    static std::string Type(CEdit& edit, const std::string& chars)
    {
        for (char c : chars)
            edit.SendMessage(WM_CHAR, static_cast<unsigned char>(c), 1);
        CString text;
        edit.GetWindowText(text);
        return std::string(static_cast<const char*>(text));
    }

    CWnd host;
};

// A memory picture of the given size, filled with a colour no control
// uses, for messages that draw into a given device context.
class CMemoryPicture {
public:
    CMemoryPicture(int width, int height)
    {
        CWindowDC screen(nullptr);
        dc.CreateCompatibleDC(&screen);
        bitmap.CreateCompatibleBitmap(&screen, width, height);
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(CRect(0, 0, width, height), RGB(1, 2, 3));
    }
    ~CMemoryPicture() { dc.SelectObject(old); }
    WPARAM Hdc() { return reinterpret_cast<WPARAM>(dc.GetSafeHdc()); }

    CDC dc;

private:
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

struct FilterCase {
    int mode;
    const char* typed;
    const char* kept;
};

TEST_F(ThemeControlTest, FilterModesKeepOnlyTheirCharacters)
{
    const FilterCase cases[] = {
        {CFilterEdit::kDigits, "12ab3-.9", "1239"},
        {CFilterEdit::kOneToFour, "3056a4x1", "341"},
        {CFilterEdit::kDialString, "(030) 555-12#$,.Ab", "(030)555-12#$Ab"},
        {CFilterEdit::kDialString, "a.b,c", "abc"},
        {7, "x.,!5 ", "x.,!5 "},
    };
    for (const FilterCase& c : cases) {
        CFilterEdit edit;
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 300, 34), &host, 4001));
        edit.SetFilterMode(c.mode);
        EXPECT_EQ(Type(edit, c.typed), c.kept) << "mode " << c.mode << " typed " << c.typed;
        edit.DestroyWindow();
    }
}

TEST_F(ThemeControlTest, BackspacePassesEveryFilterMode)
{
    for (int mode : {CFilterEdit::kDigits, CFilterEdit::kOneToFour, CFilterEdit::kDialString}) {
        CFilterEdit edit;
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 300, 34), &host, 4001));
        edit.SetFilterMode(mode);
        EXPECT_EQ(edit.GetFilterMode(), mode);
        EXPECT_EQ(Type(edit, "12"), "12");
        EXPECT_EQ(Type(edit, "\b"), "1") << "mode " << mode;
        edit.DestroyWindow();
    }
}

TEST_F(ThemeControlTest, ANewFilterEditTakesDigitsOnly)
{
    CFilterEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 300, 34), &host, 4001));
    EXPECT_EQ(Type(edit, "a1B2"), "12");
}

TEST_F(ThemeControlTest, TheMaskEditTakesEveryCharacter)
{
    CMaskEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 300, 34), &host, 4002));
    EXPECT_TRUE(edit.GetMask().IsEmpty());
    EXPECT_EQ(Type(edit, "AT&F (0)1,.#"), "AT&F (0)1,.#");
}

// The list box erases to the light colour (the rows and the space below
// them are then painted in what its owner's colour handler gives).
TEST_F(ThemeControlTest, TheListBoxErasesToTheLightColour)
{
    CThemeListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT, CRect(10, 10, 210, 160), &host, 4003));
    list.AddString("Camera 1");
    CMemoryPicture picture(200, 150);
    list.SendMessage(WM_ERASEBKGND, picture.Hdc());
    for (const CPoint& p : {CPoint(0, 0), CPoint(100, 75), CPoint(199, 149)})
        EXPECT_EQ(picture.dc.GetPixel(p.x, p.y), CThemeListBox::kLightColor) << p.x << "," << p.y;
}

TEST_F(ThemeControlTest, TheDateTimePickerErasesLightAndColoursItsFields)
{
    CThemeDateTimeCtrl picker;
    ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE | DTS_TIMEFORMAT, CRect(10, 10, 210, 34), &host, 4004));
    CMemoryPicture picture(200, 24);
    CDC& dc = picture.dc;
    EXPECT_TRUE(picker.SendMessage(WM_ERASEBKGND, picture.Hdc()));
    EXPECT_EQ(dc.GetPixel(100, 12), CThemeDateTimeCtrl::kLightColor);
    EXPECT_EQ(dc.GetPixel(0, 0), CThemeDateTimeCtrl::kLightColor);

    // A child field asking for its colours gets the light text background
    // and the button-blue brush.
    CEdit field;
    ASSERT_TRUE(field.Create(WS_CHILD, CRect(0, 0, 20, 20), &picker, 1));
    dc.SetBkColor(RGB(1, 2, 3));
    const auto brush = reinterpret_cast<HBRUSH>(
        picker.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), reinterpret_cast<LPARAM>(field.m_hWnd)));
    ASSERT_NE(brush, nullptr);
    LOGBRUSH info{};
    ASSERT_TRUE(::GetObjectA(brush, sizeof(info), &info));
    EXPECT_EQ(info.lbColor, CThemeDateTimeCtrl::kButtonColor);
    EXPECT_EQ(dc.GetBkColor(), CThemeDateTimeCtrl::kLightColor);
}

}  // namespace
