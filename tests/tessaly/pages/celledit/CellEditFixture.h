// A report list in a frame, as the lists that host in-place cell editors
// are: the list records what its editor tells it, the frame records the
// end-of-edit notices it gets, copied while they are valid.
#pragma once

#include "framework/Framework.h"

#include "support/FocusTries.h"
#include "tessaly/pages/celledit/CellEditHost.h"

#include <string>
#include <vector>

struct tagEditNotice {
    UINT code = 0;
    WPARAM id = 0;
    HWND from = nullptr;
    UINT_PTR fromId = 0;
    UINT mask = 0;
    int row = -1;
    int column = -1;
    bool hasText = false;
    std::string text;
    int length = -1;
    LPARAM data = 0;
};

class CHostList : public CListCtrl, public ICellEditHost {
public:
    void OnCellEditKey() override { ++keys; }
    void OnCellEditorGone(CWnd* editor) override { gone.push_back(editor); }

    int keys = 0;
    std::vector<CWnd*> gone;
};

class CNoticeFrame : public CWnd {
public:
    std::vector<tagEditNotice> notices;
    int deactivations = 0;  // times this program lost the activation

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A frame with a report list of two columns and a few rows.
class CCellEditBench {
public:
    CCellEditBench();
    ~CCellEditBench();
    bool Create();
    // The cell's rectangle in the list's client area.
    CRect CellRect(int row, int column) const;

    CNoticeFrame frame;
    CHostList list;
    CFont font;
};

// Dispatches this thread's messages, each through the windows' own
// PreTranslateMessage first, as a framework loop does, until the
// condition holds (bounded).
bool PumpWithTranslate(const std::function<bool()>& condition, DWORD maxMilliseconds = 5000);
// Posts a key press (down, then up) to the window.
void PostKey(CWnd* wnd, UINT key);
void PostChars(CWnd* wnd, const std::string& text);
