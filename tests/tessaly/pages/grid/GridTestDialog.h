// A window standing in for a settings panel: it holds one grid (control id
// 305, as the panels create it) and records every notice and command the
// grid sends it, in order. Its answer to GN_BEGINEDIT can be set, as a
// panel with check boxes answers nonzero.
#pragma once

#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"

// As support/Gtest.h does: the library's headers are read as on Linux.
#pragma push_macro("_WIN32")
#pragma push_macro("WIN32")
#pragma push_macro("_WIN64")
#pragma push_macro("WIN64")
#undef _WIN32
#undef WIN32
#undef _WIN64
#undef WIN64
#include <gtest/gtest-spi.h>
#pragma pop_macro("WIN64")
#pragma pop_macro("_WIN64")
#pragma pop_macro("WIN32")
#pragma pop_macro("_WIN32")
#include "tessaly/pages/grid/GridCtrl.h"

#include <string>
#include <vector>

constexpr UINT kGridId = 305;

struct GridNotice {
    int code;
    int row;
    int col;
    bool operator==(const GridNotice& other) const
    {
        return code == other.code && row == other.row && col == other.col;
    }
};

inline std::ostream& operator<<(std::ostream& out, const GridNotice& notice)
{
    const char* name = "?";
    switch (static_cast<UINT>(notice.code)) {
    case GN_FOCUSCHANGING: name = "FOCUSCHANGING"; break;
    case GN_FOCUSCHANGED: name = "FOCUSCHANGED"; break;
    case GN_BEGINEDIT: name = "BEGINEDIT"; break;
    case GN_ENDEDIT: name = "ENDEDIT"; break;
    default: break;
    }
    return out << name << "(" << notice.row << "," << notice.col << ")";
}

inline GridNotice Focusing(int row, int col) { return {static_cast<int>(GN_FOCUSCHANGING), row, col}; }
inline GridNotice Focused(int row, int col) { return {static_cast<int>(GN_FOCUSCHANGED), row, col}; }
inline GridNotice BeginEdit(int row, int col) { return {static_cast<int>(GN_BEGINEDIT), row, col}; }
inline GridNotice EndEdit(int row, int col) { return {static_cast<int>(GN_ENDEDIT), row, col}; }

class CGridTestDialog : public CWnd {
public:
    std::vector<GridNotice> notices;
    // Texts of the cell at each GN_ENDEDIT, read back from the grid.
    std::vector<std::string> endEditTexts;
    int clicks = 0;  // WM_COMMAND BN_CLICKED from the grid
    int markers = 0;  // kMarker messages handled
    int deactivations = 0;  // times this program lost the activation
    LRESULT beginEditAnswer = 0;
    CGridCtrl* grid = nullptr;
    HWND noticeSender = nullptr;

    // A message that marks a point in the queue: once it is handled, all
    // that was posted before it has been.
    static UINT Marker()
    {
        static const UINT marker = ::RegisterWindowMessageA("GridTestMarker");
        return marker;
    }

    // Placed low at the right, away from the middle of the screen where the
    // pointer starts and from the other test programs' windows at the top
    // left, so that no move of the real pointer ends a gesture that a test
    // drives by posted messages.
    // Shown without taking the activation from another test program; a
    // step that needs the focus takes it (WithFocus).
    BOOL Make(const char* title = "grid test", int width = 460, int height = 340)
    {
        if (!CreateEx(0, nullptr, title, WS_OVERLAPPEDWINDOW, 760, 600, width, height, nullptr, nullptr))
            return FALSE;
        ShowWindow(SW_SHOWNOACTIVATE);
        UpdateWindow();
        return TRUE;
    }

    // Handles what was posted so far and what that posts in turn.
    void Settle()
    {
        const int target = markers + 1;
        ::PostMessageA(m_hWnd, Marker(), 0, 0);
        PumpUntil([&] { return markers >= target; });
    }

    std::vector<GridNotice> Take()
    {
        std::vector<GridNotice> taken;
        taken.swap(notices);
        return taken;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == Marker()) {
            ++markers;
            return 0;
        }
        if ((message == WM_ACTIVATEAPP && !wParam) || (message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE))
            ++deactivations;
        if (message == WM_NOTIFY) {
            const auto* notice = reinterpret_cast<const tagGridNotify*>(lParam);
            if (notice->hdr.idFrom == kGridId) {
                noticeSender = notice->hdr.hwndFrom;
                notices.push_back({static_cast<int>(notice->hdr.code), notice->row, notice->col});
                if (notice->hdr.code == GN_ENDEDIT && grid)
                    endEditTexts.push_back(static_cast<LPCSTR>(grid->GetItemText(notice->row, notice->col)));
                if (notice->hdr.code == GN_BEGINEDIT)
                    return beginEditAnswer;
                return 0;
            }
        }
        if (message == WM_COMMAND && LOWORD(wParam) == kGridId && HIWORD(wParam) == BN_CLICKED) {
            ++clicks;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The panels' colours.
constexpr COLORREF kPanelFace = RGB(205, 216, 244);
constexpr COLORREF kFixedFace = RGB(70, 114, 203);
constexpr COLORREF kCellFace = RGB(255, 255, 255);

// A grid set up as a panel sets its grid up, in a window of its own.
template <class Grid = CGridCtrl>
class GridFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dialog.Make());
        dialog.grid = &grid;
        grid.SetBkColor(kPanelFace);
        grid.SetGridColor(kPanelFace);
        grid.SetFixedBkColor(kFixedFace);
        grid.SetTextBkColor(kCellFace);
        grid.EnableDragAndDrop(FALSE);
        grid.SetListMode(FALSE);
        grid.SetRowResize(FALSE);
        grid.SetColumnResize(FALSE);
        grid.SetSortOnClick(FALSE);
        ASSERT_TRUE(grid.Create(CRect(10, 10, 10 + gridWidth, 10 + gridHeight), &dialog, kGridId,
                                WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP));
    }
    void TearDown() override
    {
        grid.DestroyWindow();
        dialog.DestroyWindow();
        AfxDeleteTempObjects();
    }

    // rows x cols with one fixed row and column, captions in them, every
    // row rowHeight and every column colWidth pixels.
    void Fill(int rows, int cols, int rowHeight = 24, int colWidth = 60)
    {
        ASSERT_TRUE(grid.SetRowCount(rows));
        ASSERT_TRUE(grid.SetColumnCount(cols));
        ASSERT_TRUE(grid.SetFixedRowCount(1));
        ASSERT_TRUE(grid.SetFixedColumnCount(1));
        for (int row = 0; row < rows; ++row)
            grid.SetRowHeight(row, rowHeight);
        for (int col = 0; col < cols; ++col)
            grid.SetColumnWidth(col, colWidth);
        for (int col = 1; col < cols; ++col)
            grid.SetItemText(0, col, ("C" + std::to_string(col)).c_str());
        for (int row = 1; row < rows; ++row)
            grid.SetItemText(row, 0, ("R" + std::to_string(row)).c_str());
        grid.ResetScrollBars();
        grid.Invalidate();
        grid.UpdateWindow();
    }

    CRect CellRect(int row, int col)
    {
        CRect rect;
        EXPECT_TRUE(grid.GetCellRect(row, col, &rect)) << row << "," << col;
        return rect;
    }

    // The middle of a cell, as an lParam of a mouse message.
    LPARAM CellPoint(int row, int col)
    {
        const CPoint centre = CellRect(row, col).CenterPoint();
        return MAKELPARAM(centre.x, centre.y);
    }

    // Posts the message and handles it and what it posts in turn.
    void Post(HWND target, UINT message, WPARAM wParam, LPARAM lParam = 1)
    {
        ::PostMessageA(target, message, wParam, lParam);
        dialog.Settle();
    }

    // Runs a test step that needs the keyboard focus (an in-place editor
    // ends when it loses it). On the shared display another test program
    // may take the activation, and the focus with it, at any moment: a try
    // during which that happened is made again from a fresh start (reset),
    // at most five times, and only the failures of the last try count.
    template <class Body, class Reset>
    void WithFocus(Body body, Reset reset)
    {
        constexpr int kMostTries = 5;
        for (int attempt = 1;; ++attempt) {
            dialog.SetForegroundWindow();
            PumpUntil([&] { return ::GetForegroundWindow() == dialog.m_hWnd; }, 2000);
            const int mark = dialog.deactivations;
            ::testing::TestPartResultArray results;
            {
                ::testing::ScopedFakeTestPartResultReporter reporter(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
                body();
            }
            const bool undisturbed =
                dialog.deactivations == mark && ::GetForegroundWindow() == dialog.m_hWnd;
            if (undisturbed || attempt == kMostTries) {
                for (int i = 0; i < results.size(); ++i) {
                    const ::testing::TestPartResult& result = results.GetTestPartResult(i);
                    if (result.failed())
                        ADD_FAILURE_AT(result.file_name() ? result.file_name() : "?", result.line_number())
                            << result.message();
                }
                return;
            }
            if (HWND editor = ::GetDlgItem(grid.m_hWnd, IDC_GRID_EDITOR))
                ::DestroyWindow(editor);
            dialog.Settle();
            reset();
            dialog.Take();
        }
    }

    // What the grid shows, once it has painted what is pending.
    CWindowCapture Shot()
    {
        grid.UpdateWindow();
        CWindowCapture shot;
        EXPECT_TRUE(shot.Capture(grid.m_hWnd));
        return shot;
    }

    int gridWidth = 400;
    int gridHeight = 260;
    CGridTestDialog dialog;
    Grid grid;
};
