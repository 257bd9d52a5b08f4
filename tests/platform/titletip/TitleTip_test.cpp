/*
 * Tests the tip window that shows a grid cell's cut text in full over that cell. The fixture
 * builds a real frame, a recording grid inside it and a tip bound to that grid. The tests call
 * Show with a cell in the grid's client coordinates, then check the tip's state, size or pixels,
 * or the input that reached the grid. Posted input needs a pumped message loop before its effect
 * can be checked, while sent input acts at once. The pointer and the mouse capture are shared with
 * the rest of the desktop session, so the fixture parks the pointer first.
 */
#include "framework/Framework.h"

#include "platform/titletip/TitleTip.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include <string>
#include <vector>

namespace {

// A stand-in grid: a child window that records the presses and keys it
// gets, with their points.
class CRecordingGrid : public CWnd {
public:
    // One recorded message. The point is lParam split into two words, so it is a position only for
    // the button messages; for a key those words hold the repeat count and key flags.
    struct Input {
        UINT message;
        WPARAM wParam;
        CPoint point;
    };
    std::vector<Input> inputs;
    // Borrowed from whoever sent WM_SETFONT; the grid never deletes it.
    HFONT font = nullptr;

protected:
    // A plain window's default procedure keeps no font, so both font messages are answered here
    // and WM_GETFONT returns what SetFont gave. Input is recorded before the base class handles
    // it, and still passed on.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SETFONT) {
            font = reinterpret_cast<HFONT>(wParam);
            return 0;
        }
        if (message == WM_GETFONT)
            return reinterpret_cast<LRESULT>(font);
        // LOWORD and HIWORD are unsigned, so the casts to short keep points left of or above the
        // client area negative: 0xFFFB is stored as -5, not 65531.
        if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_KEYDOWN || message == WM_CHAR)
            inputs.push_back({message, wParam, CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)))});
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

LOGFONTA MakeLogFont(int height, LPCSTR face = "Tahoma")
{
    LOGFONTA font = {};
    // A negative lfHeight asks for the character height; a positive one would ask for the cell
    // height, which includes internal leading, and give smaller letters.
    font.lfHeight = -height;
    font.lfWeight = FW_NORMAL;
    lstrcpynA(font.lfFaceName, face, LF_FACESIZE);
    return font;
}

// The text's width in that font, measured apart from the tip.
int MeasureText(const LOGFONTA& logFont, const std::string& text)
{
    HDC screen = ::GetDC(nullptr);
    HFONT font = ::CreateFontIndirectA(&logFont);
    // The former font is kept so it can be selected back before DeleteObject, because a font must
    // not be deleted while a device context still has it selected.
    HGDIOBJ old = ::SelectObject(screen, font);
    SIZE size = {};
    ::GetTextExtentPoint32A(screen, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(screen, old);
    ::DeleteObject(font);
    ::ReleaseDC(nullptr, screen);
    return size.cx;
}

class TitleTip : public ::testing::Test {
protected:
    // The order matters: the grid needs the frame as its parent and the tip needs the grid's
    // window. Each ASSERT leaves the function on failure, so later steps don't run on a missing
    // window.
    void SetUp() override
    {
        ASSERT_TRUE(frame.CreateEx(0, nullptr, "title tip test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 420, 300,
                                   nullptr, nullptr));
        ASSERT_TRUE(grid.Create(nullptr, nullptr, WS_VISIBLE | WS_BORDER, CRect(10, 10, 390, 240), &frame, 100));
        ASSERT_TRUE(tip.Create(&grid));
        // Keep the real pointer inside the cell, so no move from the
        // display ever says it left.
        POINT inside = {cell.CenterPoint().x, cell.CenterPoint().y};
        // The cell's centre is (50, 41) in the grid's client area. The conversion also takes in
        // the grid's border, which shifts the client area from the position given to Create.
        grid.ClientToScreen(&inside);
        ::SetCursorPos(inside.x, inside.y);
        // The condition never holds, so this pumps messages until the time limit and lets those
        // from window creation and the pointer move settle before the test body starts.
        PumpUntil([] { return false; }, 50);
    }
    void TearDown() override
    {
        // The tip goes before the frame, whose destruction also takes the grid as its child. After
        // GoesWithTheGridsWindow the tip's handle is already null here.
        tip.DestroyWindow();
        frame.DestroyWindow();
        AfxDeleteTempObjects();
    }

    // Takes the client area rather than the window rectangle, since it is the client's corner that
    // must meet the cell's. Converting both corners keeps the size unchanged.
    CRect TipClientOnScreen() const
    {
        CRect client;
        tip.GetClientRect(&client);
        tip.ClientToScreen(&client);
        return client;
    }

    CWnd frame;
    CRecordingGrid grid;
    // Declared after the grid and so destructed before it, as the tip was given the grid's
    // address.
    CTitleTip tip;
    // 60 by 22 pixels in the grid's client coordinates: too narrow for longText, but wide enough
    // for "Gate" at height 13.
    const CRect cell{20, 30, 80, 52};
    const std::string longText = "Front door camera, north entrance, second floor";
};

// Create leaves the window hidden until Show is called, and refuses a second call on a tip that
// already has its window.
TEST_F(TitleTip, IsTopMostToolPopupOfItsClass)
{
    char name[64] = {};
    ::GetClassNameA(tip.m_hWnd, name, sizeof(name));
    EXPECT_STREQ(name, "ZTitleTip");
    EXPECT_TRUE(tip.GetStyle() & WS_POPUP);
    EXPECT_TRUE(tip.GetExStyle() & WS_EX_TOPMOST);
    EXPECT_TRUE(tip.GetExStyle() & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(tip.IsShown());
    EXPECT_FALSE(tip.Create(&grid)) << "one window per tip";
}

TEST_F(TitleTip, ShowsCutTextOverTheCellInTheGivenFont)
{
    const LOGFONTA big = MakeLogFont(20);
    tip.Show(cell, longText.c_str(), 0, nullptr, &big);
    ASSERT_TRUE(tip.IsShown());
    EXPECT_EQ(tip.GetText(), longText.c_str());

    CRect cellOnScreen = cell;
    grid.ClientToScreen(&cellOnScreen);
    const CRect client = TipClientOnScreen();
    EXPECT_EQ(client.left, cellOnScreen.left) << "the text lies over the cell's own";
    EXPECT_EQ(client.top, cellOnScreen.top);
    // The expected width is measured on a screen device context with its own font, so it doesn't
    // depend on the tip's own measuring.
    const int width = MeasureText(big, longText);
    EXPECT_EQ(client.Width(), width + CTitleTip::kTextPadding) << "as wide as the text in the given font";
    EXPECT_GE(client.Height(), cell.Height());
    EXPECT_NE(width, MeasureText(MakeLogFont(11), longText)) << "the sizes tell the fonts apart";

    CWindowCapture shot;
    ASSERT_TRUE(shot.Capture(tip.m_hWnd));
    const CRect all(0, 0, shot.Width(), shot.Height());
    const COLORREF face = ::GetSysColor(COLOR_INFOBK);
    const COLORREF ink = ::GetSysColor(COLOR_INFOTEXT);
    // The pixel counts are loose lower bounds, because glyph shapes and smoothing differ between
    // machines.
    EXPECT_GT(shot.CountColor(all, face), shot.Width() * shot.Height() / 3) << shot.SaveForFailure("tip_face");
    EXPECT_GT(shot.CountColor(all, ink, 40), 20) << shot.SaveForFailure("tip_text");
    // The text runs to the far end: its last letters are drawn there too.
    const CRect tail(shot.Width() * 3 / 4, 0, shot.Width(), shot.Height());
    EXPECT_GT(shot.CountColor(tail, ink, 40), 0) << shot.SaveForFailure("tip_tail");
}

// The offset widens the tip instead of moving it: with 7, the client width is 7 plus the text plus
// the padding, and columns 0 to 6 hold only background.
TEST_F(TitleTip, XOffsetMovesTheTextRight)
{
    const LOGFONTA font = MakeLogFont(13);
    tip.Show(cell, longText.c_str(), 7, nullptr, &font);
    ASSERT_TRUE(tip.IsShown());
    EXPECT_EQ(TipClientOnScreen().Width(), 7 + MeasureText(font, longText) + CTitleTip::kTextPadding);
    CWindowCapture shot;
    ASSERT_TRUE(shot.Capture(tip.m_hWnd));
    EXPECT_TRUE(shot.AllColor(CRect(0, 0, 7, shot.Height()), ::GetSysColor(COLOR_INFOBK)))
        << shot.SaveForFailure("tip_offset");
}

// Show also hides a tip that is already up when the new text fits, so a caller can move from cell
// to cell without hiding it first.
TEST_F(TitleTip, TextThatFitsIsNotShown)
{
    const LOGFONTA font = MakeLogFont(13);
    tip.Show(cell, "Gate", 0, nullptr, &font);
    EXPECT_FALSE(tip.IsShown());
    tip.Show(cell, longText.c_str(), 0, nullptr, &font);
    ASSERT_TRUE(tip.IsShown());
    tip.Show(cell, "Gate", 0, nullptr, &font);
    EXPECT_FALSE(tip.IsShown()) << "the next cell's text fits: the tip goes";
    // Empty and null text both count as nothing to show. The tip is already hidden, so this checks
    // that neither call brings it back.
    tip.Show(cell, "", 0, nullptr, &font);
    tip.Show(cell, nullptr, 0, nullptr, &font);
    EXPECT_FALSE(tip.IsShown());
}

TEST_F(TitleTip, NeverShowsTextPastItsLengthOrTheScreen)
{
    // The lone 'X' sits at index kMaxTextLength, so a cut made one character too late fails both
    // the length check and the search.
    std::string huge(3 * CTitleTip::kMaxTextLength, 'W');
    huge[CTitleTip::kMaxTextLength] = 'X';  // first character past the limit
    const LOGFONTA font = MakeLogFont(13);
    tip.Show(cell, huge.c_str(), 0, nullptr, &font);
    ASSERT_TRUE(tip.IsShown());
    EXPECT_EQ(tip.GetText().GetLength(), CTitleTip::kMaxTextLength);
    EXPECT_EQ(tip.GetText().Find('X'), -1);
    CRect window;
    tip.GetWindowRect(&window);
    // SM_CXSCREEN is the width of the primary display, where the frame is placed at (60, 60).
    EXPECT_LE(window.right, ::GetSystemMetrics(SM_CXSCREEN)) << "cut at the screen's edge";
}

TEST_F(TitleTip, HidesWhenThePointerLeavesTheHoverRectangle)
{
    const LOGFONTA font = MakeLogFont(13);
    // Spans x 20 to 120, 40 pixels wider than the cell, so the points below can tell leaving the
    // cell from leaving the hover area.
    CRect hover(cell.left, cell.top, cell.right + 40, cell.bottom);
    tip.Show(cell, longText.c_str(), 0, &hover, &font);
    ASSERT_TRUE(tip.IsShown());
    EXPECT_EQ(CWnd::GetCapture(), &tip) << "the tip follows the pointer while shown";

    // Moves arrive at the tip, which holds the mouse; inside the hover
    // rectangle it stays. (Sent, not posted: the pointer is shared with the
    // other tests of the session, whose moves must not come between.)
    auto tipPoint = [&](CPoint gridPoint) {
        // Mouse messages carry points relative to the window that gets them, so a grid point goes
        // through screen coordinates to the tip's own.
        grid.ClientToScreen(&gridPoint);
        tip.ScreenToClient(&gridPoint);
        return MAKELPARAM(gridPoint.x, gridPoint.y);
    };
    tip.SendMessage(WM_MOUSEMOVE, 0, tipPoint(CPoint(hover.right - 2, hover.top + 2)));
    EXPECT_TRUE(tip.IsShown());
    // The point (82, 51) lies past the cell's right edge at 80, and on the last row inside the
    // hover rectangle, whose bottom of 52 is exclusive.
    tip.SendMessage(WM_MOUSEMOVE, 0, tipPoint(CPoint(cell.right + 2, cell.bottom - 1)));
    EXPECT_TRUE(tip.IsShown()) << "past the cell but inside the hover rectangle";

    // x is 125, past the right edge at 120. Hiding must also release the capture, or mouse input
    // would keep going to the hidden tip.
    tip.PostMessage(WM_MOUSEMOVE, 0, tipPoint(CPoint(hover.right + 5, hover.top + 2)));
    EXPECT_TRUE(PumpUntil([&] { return !tip.IsShown(); }, 2000));
    EXPECT_NE(CWnd::GetCapture(), &tip);
}

TEST_F(TitleTip, PressOnTheTipReachesTheGridAtTheSamePoint)
{
    const LOGFONTA font = MakeLogFont(13);
    tip.Show(cell, longText.c_str(), 0, nullptr, &font);
    ASSERT_TRUE(tip.IsShown());

    const CPoint onTip(5, 4);
    // The expected point is the same screen position seen from the grid. With the tip's client
    // corner on the cell's corner at (20, 30), (5, 4) on the tip is (25, 34) in the grid.
    CPoint expected = onTip;
    tip.ClientToScreen(&expected);
    grid.ScreenToClient(&expected);
    tip.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(onTip.x, onTip.y));
    ASSERT_TRUE(PumpUntil([&] { return !grid.inputs.empty(); }, 2000));
    EXPECT_FALSE(tip.IsShown());
    EXPECT_EQ(grid.inputs[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(grid.inputs[0].wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(grid.inputs[0].point, expected);
}

TEST_F(TitleTip, KeysReachTheGrid)
{
    const LOGFONTA font = MakeLogFont(13);
    tip.Show(cell, longText.c_str(), 0, nullptr, &font);
    ASSERT_TRUE(tip.IsShown());
    // Arrow keys produce no WM_CHAR, so each press adds exactly one record and the second key
    // below is found at index 1.
    tip.PostMessage(WM_KEYDOWN, VK_DOWN, 1);
    ASSERT_TRUE(PumpUntil([&] { return !grid.inputs.empty(); }, 2000));
    EXPECT_FALSE(tip.IsShown());
    EXPECT_EQ(grid.inputs[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(grid.inputs[0].wParam, static_cast<WPARAM>(VK_DOWN));

    // A key that goes to the grid itself hides the tip on its way.
    tip.Show(cell, longText.c_str(), 0, nullptr, &font);
    ASSERT_TRUE(tip.IsShown());
    grid.PostMessage(WM_KEYDOWN, VK_RIGHT, 1);
    ASSERT_TRUE(PumpUntil([&] { return grid.inputs.size() == 2; }, 2000));
    EXPECT_EQ(grid.inputs[1].wParam, static_cast<WPARAM>(VK_RIGHT));
    EXPECT_FALSE(tip.IsShown());
}

TEST_F(TitleTip, GoesWithTheGridsWindow)
{
    const LOGFONTA font = MakeLogFont(13);
    tip.Show(cell, longText.c_str(), 0, nullptr, &font);
    ASSERT_TRUE(tip.IsShown());
    // Copied first because the tip's m_hWnd is null once the grid is gone, and the check needs the
    // old handle.
    const HWND tipWindow = tip.m_hWnd;
    grid.DestroyWindow();
    EXPECT_FALSE(::IsWindow(tipWindow)) << "no tip outlives its grid's window";
    EXPECT_EQ(tip.m_hWnd, nullptr);
    tip.Show(cell, longText.c_str(), 0, nullptr, &font);  // a late call does nothing
    EXPECT_FALSE(tip.IsShown());
}

TEST_F(TitleTip, HiddenGridShowsNoTip)
{
    const LOGFONTA font = MakeLogFont(13);
    tip.Show(cell, longText.c_str(), 0, nullptr, &font);
    ASSERT_TRUE(tip.IsShown());
    // Nothing is pumped before the check, so the tip has to disappear within the ShowWindow call
    // itself. Show then refuses for as long as the grid is hidden.
    grid.ShowWindow(SW_HIDE);
    EXPECT_FALSE(tip.IsShown());
    tip.Show(cell, longText.c_str(), 0, nullptr, &font);
    EXPECT_FALSE(tip.IsShown());
}

TEST_F(TitleTip, WithoutAFontTakesTheGrids)
{
    const LOGFONTA gridFont = MakeLogFont(18);
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&gridFont));
    // Sends WM_SETFONT, which the recording grid stores. Show is then called without a font, so a
    // matching width proves that the grid's 18 pixel font was used.
    grid.SetFont(&font, FALSE);
    tip.Show(cell, longText.c_str());
    ASSERT_TRUE(tip.IsShown());
    EXPECT_EQ(TipClientOnScreen().Width(), MeasureText(gridFont, longText) + CTitleTip::kTextPadding);
}

}  // namespace
