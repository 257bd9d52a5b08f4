/*
 * Shows one recorder's data as a two-column list, captions on the left and values on the right.
 * InitColumns has to run once, after the control is created, because ShowDevice and Clear only
 * write column 1 of the rows it inserted.
 */
#include "framework/Framework.h"

#include "tessaly/shell/InfoListCtrl.h"

#include "resources/tessaly/TessalyRes.h"
#include "tessaly/shell/SessionRules.h"

namespace shell {

IMPLEMENT_DYNAMIC(CInfoListCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CInfoListCtrl, CListCtrl)
    ON_WM_CREATE()
END_MESSAGE_MAP()

namespace {

// The position here is the row number, and ShowDevice writes by fixed numbers: row 4 is the IP
// address, row 5 the MAC address. Reordering one means reordering the other.
const UINT kRowCaptions[CInfoListCtrl::kRowCount] = {
    IDS_MODEL_NAME, IDS_HW_VERSION, IDS_SW_VERSION, IDS_SERIAL_NUMBER, IDS_IP_ADDRESS, IDS_MAC_ADDRESS, IDS_DESCRIPTION,
};

// A record's text field up to its zero, never past the field.
template <size_t N>
CString FieldText(const char (&field)[N])
{
    size_t n = 0;
    while (n < N && field[n])
        ++n;
    // The length is passed because a full field has no zero: 16 characters in model[16] give n =
    // 16, and the scan stops at the field's end.
    return CString(field, static_cast<int>(n));
}

}  // namespace

CInfoListCtrl::CInfoListCtrl() = default;

CInfoListCtrl::~CInfoListCtrl() = default;

int CInfoListCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CListCtrl::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (CHeaderCtrl* header = GetHeaderCtrl())
        m_header.SubclassWindow(header->GetSafeHwnd());
    return 0;
}

void CInfoListCtrl::InitColumns()
{
    // One 16 x 16 image, the top-left of the 17 x 17 bitmap.
    if (m_images.Create(16, 16, ILC_COLOR32, 1, 1)) {
        CBitmap bitmap;
        if (bitmap.LoadBitmap(IDB_INFO_ITEM))
            m_images.Add(&bitmap, RGB(0, 0, 0));
        SetImageList(&m_images, LVSIL_SMALL);
    }
    CString caption;
    caption.LoadString(IDS_INFORMATION);
    InsertColumn(0, caption, LVCFMT_LEFT, kCaptionWidth);
    caption.LoadString(IDS_CONTENT);
    InsertColumn(1, caption, LVCFMT_LEFT, kContentWidth);
    for (int row = 0; row < kRowCount; ++row) {
        caption.LoadString(kRowCaptions[row]);
        // The last argument is the image index, 0, the single picture loaded above.
        InsertItem(row, caption, 0);
    }
}

void CInfoListCtrl::ShowDevice(const DVR_SELECT_INFO* record)
{
    if (!record)
        return Clear();
    // One buffer serves both the IP and the MAC text, since the list copies each text as it is
    // set.
    char text[32];
    SetItemText(0, 1, FieldText(record->model));
    SetItemText(1, 1, FieldText(record->hwVersion));
    SetItemText(2, 1, FieldText(record->swVersion));
    SetItemText(3, 1, FieldText(record->serial));
    FormatDottedAddress(record->ip, text, sizeof(text));
    SetItemText(4, 1, text);
    FormatMacText(record->mac, text, sizeof(text));
    SetItemText(5, 1, text);
    SetItemText(6, 1, kDescription);
}

void CInfoListCtrl::Clear()
{
    for (int row = 0; row < kRowCount; ++row)
        SetItemText(row, 1, "");
}

}  // namespace shell
