/*
 * Adds item tool tips to the flat header control. WindowProc shows mouse messages to the tip
 * control before the base class handles them, and after a message listed in ChangesItems it has
 * UpdateItemTips rebuild the tools. The tip window itself is the on/off state: while m_tips has
 * none, both steps do nothing.
 */
#include "framework/Framework.h"

#include "platform/report/FlatHeaderCtrl.h"

IMPLEMENT_DYNAMIC(CFlatHeaderCtrl, CXHeaderCtrl)

BEGIN_MESSAGE_MAP(CFlatHeaderCtrl, CXHeaderCtrl)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

BOOL ChangesItems(UINT message)
{
    switch (message) {
    case HDM_INSERTITEMA:
    case HDM_INSERTITEMW:
    case HDM_DELETEITEM:
    case HDM_SETITEMA:
    case HDM_SETITEMW:
    case HDM_SETORDERARRAY:
    case HDM_LAYOUT:
    case WM_SIZE:
    case WM_LBUTTONUP:  // the end of a divider drag
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

CFlatHeaderCtrl::CFlatHeaderCtrl()
{
    SetColors(::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNTEXT), ::GetSysColor(COLOR_BTNSHADOW),
              ::GetSysColor(COLOR_BTNSHADOW));
}

CFlatHeaderCtrl::~CFlatHeaderCtrl() = default;

BOOL CFlatHeaderCtrl::EnableItemTips(BOOL bEnable)
{
    if (!IsWindow())
        return FALSE;
    if (!bEnable) {
        m_tips.DestroyWindow();
        return TRUE;
    }
    if (!HasItemTips() && !m_tips.Create(this, TTS_ALWAYSTIP))
        return FALSE;
    UpdateItemTips();
    m_tips.Activate(TRUE);
    return TRUE;
}

void CFlatHeaderCtrl::UpdateItemTips()
{
    if (!HasItemTips())
        return;
    // Takes the tool at index 0 each time, as the others move down. Counting from the initial
    // number ends the loop even if a deletion fails.
    for (int tools = m_tips.GetToolCount(); tools > 0; --tools) {
        TOOLINFOA info = {};
        info.cbSize = sizeof(info);
        if (!m_tips.SendMessage(TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&info)))
            break;
        m_tips.SendMessage(TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    }
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        char text[kMaxItemText + 1] = {};
        HDITEMA item = {};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        CRect rect;
        if (!GetItem(i, &item) || !GetItemRect(i, &rect))
            continue;
        text[kMaxItemText] = '\0';
        // Ids are the item index plus one, so item 0 gets id 1 and no tool has id 0.
        m_tips.AddTool(this, text, &rect, static_cast<UINT_PTR>(i) + 1);
    }
}

LRESULT CFlatHeaderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HasItemTips() && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        MSG msg = {};
        msg.hwnd = m_hWnd;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        msg.time = static_cast<DWORD>(::GetMessageTime());
        ::GetCursorPos(&msg.pt);
        m_tips.RelayEvent(&msg);
    }
    // The base class goes first so that the tools are built from the new texts and rectangles. The
    // message may also have destroyed the window, hence the check after it.
    LRESULT result = CXHeaderCtrl::WindowProc(message, wParam, lParam);
    if (ChangesItems(message) && IsWindow())
        UpdateItemTips();
    return result;
}

void CFlatHeaderCtrl::OnDestroy()
{
    m_tips.DestroyWindow();
    CXHeaderCtrl::OnDestroy();
}
