// Controls that paint (and measure, compare, delete) their owner-drawn
// items themselves: the parent's WM_DRAWITEM and friends come back to them
// through reflection.
#include "framework/Framework.h"

#include "framework/controls/OwnerDrawReflection.h"

// Implements six control classes over the standard window classes, from creation and item text to
// image lists and owner drawing. A reflected message enters OnChildNotify, which offers it to a
// helper template; the helper calls the matching virtual and reports the message as taken, and
// what it declines goes on to CWnd. Buttons, statics, tabs and headers take drawing alone, while
// list and combo boxes also measure, compare and delete. The virtuals here do nothing, so a
// derived class overrides those its style calls for.
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)

namespace {

// The text of a list item through the control's length and text messages;
// empty when the item does not exist.
static_assert(LB_ERR == CB_ERR, "one error value for both lists");
// List and combo boxes answer the same two questions under different message numbers, so the
// caller passes the pair. The length is asked first because the text message takes no buffer size:
// the control simply writes the whole string.
void ReadItemText(const CWnd& control, UINT lengthMessage, UINT textMessage, int nIndex, CString& rString)
{
    const int length = static_cast<int>(control.SendMessage(lengthMessage, static_cast<WPARAM>(nIndex)));
    // Must come before the buffer is sized, as LB_ERR is -1 and no usable length. Emptying the
    // string keeps the text of an earlier item from passing for this one.
    if (length == LB_ERR) {
        rString.Empty();
        return;
    }
    // The reported length leaves out the terminator, which the control writes too: "Red" gives 3
    // and fills 4 characters. GetBufferSetLength keeps room for it.
    control.SendMessage(textMessage, static_cast<WPARAM>(nIndex),
                        reinterpret_cast<LPARAM>(rString.GetBufferSetLength(length)));
    // Sets the length again from the terminator, since the length message may report more than the
    // text really has.
    rString.ReleaseBuffer();
}

}  // namespace

BOOL CButton::Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create("BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

// The reflected WM_DRAWITEM still counts as handled, so an owner-drawn button whose class does not
// override this shows nothing.
void CButton::DrawItem(LPDRAWITEMSTRUCT)
{
}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (TakeDrawItem(this, message, lParam, pResult))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CStatic::Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create("STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT)
{
}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (TakeDrawItem(this, message, lParam, pResult))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create("LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CListBox::GetText(int nIndex, CString& rString) const
{
    ReadItemText(*this, LB_GETTEXTLEN, LB_GETTEXT, nIndex, rString);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
// Leaves the structure as Windows filled it in, so a derived class must set itemHeight here to
// choose its own row height.
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Zero means equal. A sorted owner-drawn list without strings needs an override that returns -1, 0
// or 1, or its items get no order.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // A comparison hands its order back through pResult; the other three messages answer TRUE.
    if (TakeOwnerDrawMessage(this, message, lParam, pResult))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create("COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    ReadItemText(*this, CB_GETLBTEXTLEN, CB_GETLBTEXT, nIndex, rString);
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (TakeOwnerDrawMessage(this, message, lParam, pResult))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_TABCONTROLA, nullptr, dwStyle, rect, pParentWnd, nID);
}

LONG CTabCtrl::InsertItem(int nItem, LPCSTR lpszItem, int nImage)
{
    TCITEMA item = {};
    // A negative nImage leaves TCIF_IMAGE out, so the control ignores iImage: -1 gives a tab with
    // text alone, while 0 shows the first image.
    item.mask = TCIF_TEXT | (nImage >= 0 ? TCIF_IMAGE : 0);
    // TCITEMA also serves for reading text back, hence the non-const pointer; inserting only reads
    // from it.
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.iImage = nImage;
    return InsertItem(nItem, &item);
}

CImageList* CTabCtrl::GetImageList() const
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TCM_GETIMAGELIST)));
}

CImageList* CTabCtrl::SetImageList(CImageList* pImageList)
{
    // Returns the list used before, null if there was none; a null pImageList takes the images
    // away. The tab control does not destroy its image list, so both lists stay with their owners
    // and the new one must outlive its use here.
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr))));
}

void CTabCtrl::DrawItem(LPDRAWITEMSTRUCT)
{
}

BOOL CTabCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (TakeDrawItem(this, message, lParam, pResult))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CHeaderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_HEADERA, nullptr, dwStyle, rect, pParentWnd, nID);
}

CImageList* CHeaderCtrl::GetImageList() const
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(HDM_GETIMAGELIST)));
}

CImageList* CHeaderCtrl::SetImageList(CImageList* pImageList)
{
    // The WPARAM of 0 is HDSIL_NORMAL, the list for ordinary item images rather than the one for
    // state images. The result is the previous list.
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr))));
}

void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT)
{
}

BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (TakeDrawItem(this, message, lParam, pResult))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}
