/*
 * Sets up a frame with a filled report list for the cell editor tests and records what reaches the
 * frame. CCellEditBench::Create builds the windows and has to succeed before a test asks for a
 * cell's rectangle or opens an editor. PostKey and PostChars only queue input; it takes effect
 * when the test runs PumpWithTranslate, and the resulting notices arrive in
 * CNoticeFrame::WindowProc.
 */
#include "framework/Framework.h"

#include "tests/tessaly/pages/celledit/CellEditFixture.h"

#include "support/WindowCapture.h"

LRESULT CNoticeFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // wParam is zero when the activation goes to another program. The tests hand this count to
    // CFocusTries.
    if (message == WM_ACTIVATEAPP && !wParam)
        ++deactivations;
    if (message == WM_NOTIFY) {
        const auto* info = reinterpret_cast<const NMLVDISPINFOA*>(lParam);
        // Only the header is common to all notifications, so item may be read only after the code
        // has matched.
        if (info->hdr.code == LVN_ENDLABELEDITA) {
            tagEditNotice n;
            n.code = info->hdr.code;
            n.id = wParam;
            n.from = info->hdr.hwndFrom;
            n.fromId = info->hdr.idFrom;
            n.mask = info->item.mask;
            n.row = info->item.iItem;
            n.column = info->item.iSubItem;
            // A std::string cannot be made from a null pointer, so hasText keeps "no text" apart
            // from an empty text.
            n.hasText = info->item.pszText != nullptr;
            if (n.hasText)
                n.text = info->item.pszText;
            n.length = info->item.cchTextMax;
            n.data = info->item.lParam;
            notices.push_back(n);
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

CCellEditBench::CCellEditBench() = default;

CCellEditBench::~CCellEditBench()
{
    // The window goes while list and font still exist. Members are destroyed in reverse order, so
    // otherwise the font would go before the list that draws with it.
    frame.DestroyWindow();
    AfxDeleteTempObjects();
}

bool CCellEditBench::Create()
{
    if (!frame.CreateEx(0, nullptr, "cell edit test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 360, 240, nullptr,
                        nullptr))
        return false;
    if (!list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, CRect(10, 10, 330, 200), &frame,
                     4097))
        return false;
    LOGFONTA logFont = {};
    logFont.lfHeight = -13;
    lstrcpynA(logFont.lfFaceName, "Tahoma", LF_FACESIZE);
    font.CreateFontIndirect(&logFont);
    list.SetFont(&font);
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
    list.InsertColumn(1, "Value", LVCFMT_LEFT, 150);
    for (int i = 0; i < 4; ++i) {
        CString text;
        text.Format("row %d", i);
        list.InsertItem(i, text);
        list.SetItemText(i, 1, "value");
    }
    frame.SetForegroundWindow();
    // The condition never holds, so this is a plain 50 ms of message handling.
    PumpUntil([] { return false; }, 50);
    return true;
}

CRect CCellEditBench::CellRect(int row, int column) const
{
    CRect cell;
    list.GetSubItemRect(row, column, LVIR_LABEL, cell);
    return cell;
}

bool PumpWithTranslate(const std::function<bool()>& condition, DWORD maxMilliseconds)
{
    return PumpThroughFilters(condition, maxMilliseconds);
}

void PostKey(CWnd* wnd, UINT key)
{
    wnd->PostMessage(WM_KEYDOWN, key, 1);
    // The lParam of a real key release: repeat count 1, with bits 30 and 31 set for "was down" and
    // "going up".
    wnd->PostMessage(WM_KEYUP, key, 0xC0000001);
}

void PostChars(CWnd* wnd, const std::string& text)
{
    // The cast keeps characters above 127 from being sign-extended in wParam.
    for (char c : text)
        wnd->PostMessage(WM_CHAR, static_cast<unsigned char>(c), 1);
}
