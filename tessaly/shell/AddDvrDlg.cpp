/*
 * Runs the form that fills result, the description of one recorder, from a discovered record or
 * from typed values. Answers from the socket reach AddAnswer as window messages, and each listed
 * row owns its heap record through the item data. chosen only borrows such a record, so it is
 * valid until ClearDetected. OnOK copies what it needs into result before freeing the rows;
 * closing or destroying the window frees them too.
 */
#include "framework/Framework.h"

#include "tessaly/shell/AddDvrDlg.h"

#include "orbisk/SiteFileFormat.h"
#include "protocol/DeviceUtil.h"
#include "resources/tessaly/TessalyRes.h"
#include "tessaly/shell/HostName.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

BEGIN_MESSAGE_MAP(CAddDvrDlg, CDialog)
    ON_BN_CLICKED(IDC_ADD_DETECT, OnAutoDetect)
    ON_MESSAGE(WM_DISCOVER_ITEM, OnDiscoverItem)
    ON_NOTIFY(NM_CLICK, IDC_ADD_DETECTED, OnClickDetected)
    ON_BN_CLICKED(IDC_ADD_ETHERNET, OnEthernet)
    ON_BN_CLICKED(IDC_ADD_DIAL_OUT, OnDialOut)
    ON_WM_CLOSE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

constexpr char kTelvaDescription[] = "Velko TELVA Digital Video Recorder";

template <size_t N>
void CopyText(char (&to)[N], const char* from)
{
    SetField(to, N, from);
}

}  // namespace

CAddDvrDlg::CAddDvrDlg(CWnd* pParent)
    : CDialog(IDD_ADD_DVR, pParent), editMode(0), connection(0), port(80), chosen(nullptr)
{
    std::memset(&result, 0, sizeof result);
}

// The list window is normally gone by now and ClearDetected then does nothing; the rows were freed
// in OnDestroy, while the list still existed.
CAddDvrDlg::~CAddDvrDlg()
{
    ClearDetected();
}

void CAddDvrDlg::SetDiscoveryTarget(const char* target, uint16_t targetPort)
{
    m_strTarget = target ? target : "";
    m_nTargetPort = targetPort;
}

// Each DDV check must directly follow the DDX line of its control, because a failed check puts the
// focus on the control exchanged last. A failure makes UpdateData return FALSE, which stops OnOK.
void CAddDvrDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ADD_DETECTED, detected);
    DDX_Text(pDX, IDC_ADD_ADDRESS, address);
    DDV_MaxChars(pDX, address, 127);
    DDX_Text(pDX, IDC_ADD_NAME, name);
    DDV_MaxChars(pDX, name, 16);
    // The radio index counts from the Ethernet button, which must be the first of its group: 0 is
    // Ethernet and 1 is dial-out.
    DDX_Radio(pDX, IDC_ADD_ETHERNET, connection);
    DDX_Text(pDX, IDC_ADD_PHONE, phone);
    DDV_MaxChars(pDX, phone, 30);
    DDX_Text(pDX, IDC_ADD_PORT, port);
    DDV_MinMaxUInt(pDX, port, 1, 65535);
}

BOOL CAddDvrDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    detected.SetExtendedStyle(detected.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    CRect client;
    detected.GetClientRect(&client);
    const int width = client.Width() / 3 - 3;
    const UINT headings[] = {IDS_IP_ADDRESS, IDS_MAC_ADDRESS, IDS_SERIAL_NUMBER};
    for (int i = 0; i < 3; ++i) {
        CString text;
        text.LoadString(headings[i]);
        detected.InsertColumn(i, text, LVCFMT_LEFT, width);
    }
    // Port 0 lets the system pick a free local port. If creation fails, the form still works for a
    // recorder typed by hand.
    if (socket.Create(0, SOCK_DGRAM)) {
        socket.Init(this);
        if (!m_strTarget.IsEmpty())
            socket.SetDestination(m_strTarget);
        if (m_nTargetPort)
            socket.SetDiscoveryPort(m_nTargetPort);
    }
    if (connection == 1)
        GetDlgItem(IDC_ADD_PHONE)->EnableWindow(TRUE);
    if (editMode) {
        CString caption;
        caption.LoadString(IDS_EDIT);
        SetWindowText(caption + " DVR");
        // An edit concerns one known recorder, so detection and the choice of connection are
        // locked.
        GetDlgItem(IDC_ADD_DETECT)->EnableWindow(FALSE);
        if (connection == 0)
            GetDlgItem(IDC_ADD_PHONE)->EnableWindow(FALSE);
        else
            GetDlgItem(IDC_ADD_ADDRESS)->EnableWindow(TRUE);
        GetDlgItem(IDC_ADD_ETHERNET)->EnableWindow(FALSE);
        GetDlgItem(IDC_ADD_DIAL_OUT)->EnableWindow(FALSE);
    }
    return TRUE;
}

// Frees the records before the rows, since the item data holds the only owning pointers, and
// resets chosen, which would otherwise point to freed memory. Records are released with free, so
// they must come from malloc.
void CAddDvrDlg::ClearDetected()
{
    if (!detected.m_hWnd || !::IsWindow(detected.m_hWnd))
        return;
    for (int row = detected.GetItemCount() - 1; row >= 0; --row)
        std::free(reinterpret_cast<RES_DISCOVER_ITEM*>(detected.GetItemData(row)));
    detected.DeleteAllItems();
    chosen = nullptr;
}

void CAddDvrDlg::OnAutoDetect()
{
    ClearDetected();
    socket.ReqDiscoveryMsg();
}

LRESULT CAddDvrDlg::OnDiscoverItem(WPARAM, LPARAM lParam)
{
    AddAnswer(reinterpret_cast<RES_DISCOVER_ITEM*>(lParam));
    return 0;
}

// From here on the record belongs to this dialog: it either ends up in a row or is freed on the
// spot.
void CAddDvrDlg::AddAnswer(RES_DISCOVER_ITEM* record)
{
    if (!record)
        return;
    if (!detected.m_hWnd) {
        std::free(record);
        return;
    }
    const CString mac(record->macText, int(FieldLength(record->macText, sizeof record->macText)));
    for (int row = 0; row < detected.GetItemCount(); ++row) {
        // Seventeen characters are one MAC text, six pairs of digits and five separators. The
        // comparison is case-sensitive.
        if (detected.GetItemText(row, 1).Left(17) == mac) {
            std::free(record);  // a recorder is listed once
            return;
        }
    }
    const int row = detected.InsertItem(detected.GetItemCount(),
                                        CString(record->addressText, int(FieldLength(record->addressText, 18))));
    detected.SetItemText(row, 1, mac);
    detected.SetItemText(row, 2, CString(record->serial, int(FieldLength(record->serial, sizeof record->serial))));
    detected.SetItemData(row, reinterpret_cast<DWORD_PTR>(record));
    SortRows();
}

void CAddDvrDlg::SortRows()
{
    // By the address texts, byte by byte.
    struct Row {
        CString texts[3];
        DWORD_PTR data;
    };
    std::vector<Row> rows;
    for (int i = 0; i < detected.GetItemCount(); ++i)
        rows.push_back({{detected.GetItemText(i, 0), detected.GetItemText(i, 1), detected.GetItemText(i, 2)},
                        detected.GetItemData(i)});
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return std::strcmp(a.texts[0], b.texts[0]) < 0; });
    for (int i = 0; i < int(rows.size()); ++i) {
        for (int c = 0; c < 3; ++c)
            detected.SetItemText(i, c, rows[i].texts[c]);
        detected.SetItemData(i, rows[i].data);
    }
}

// A click on empty space leaves chosen null, so OnOK then goes by the typed address.
void CAddDvrDlg::OnClickDetected(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    chosen = nullptr;
    POSITION pos = detected.GetFirstSelectedItemPosition();
    if (!pos)
        return;
    const int row = detected.GetNextSelectedItem(pos);
    chosen = reinterpret_cast<RES_DISCOVER_ITEM*>(detected.GetItemData(row));
    if (!chosen)
        return;
    // Reads the form first; otherwise the UpdateData(FALSE) below would replace a telephone number
    // just typed with the older member value.
    UpdateData(TRUE);
    const CString text(chosen->addressText, int(FieldLength(chosen->addressText, 18)));
    name = text;
    address = text;
    port = chosen->settingsPort;
    UpdateData(FALSE);
}

void CAddDvrDlg::OnEthernet()
{
    GetDlgItem(IDC_ADD_PHONE)->EnableWindow(FALSE);
}

void CAddDvrDlg::OnDialOut()
{
    GetDlgItem(IDC_ADD_PHONE)->EnableWindow(TRUE);
}

void CAddDvrDlg::Tell(UINT stringId)
{
    CString text;
    text.LoadString(stringId);
    AfxMessageBox(text, MB_OK);
}

void CAddDvrDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (name.IsEmpty()) {
        Tell(IDS_ENTER_NAME);
        GetDlgItem(IDC_ADD_NAME)->SetFocus();
        return;
    }
    if (address.IsEmpty()) {
        Tell(IDS_ENTER_ADDRESS);
        GetDlgItem(IDC_ADD_ADDRESS)->SetFocus();
        return;
    }
    // An address edited after the click no longer matches the chosen record, so the choice is
    // dropped and the typed address is looked up.
    if (!chosen || address != CString(chosen->addressText, int(FieldLength(chosen->addressText, 18)))) {
        chosen = nullptr;
        // An address that does not resolve is refused: stored, it would be
        // 0.0.0.0 and every probe would go nowhere.
        char resolved[kHostNameSize] = {};
        const uint32_t ip = ResolveHostName(address, resolved) == 0 ? ParseDottedNumbers(resolved) : 0;
        if (ip == 0) {
            Tell(IDS_INVALID_ADDRESS);
            GetDlgItem(IDC_ADD_ADDRESS)->SetFocus();
            return;
        }
        result.settingsPort = port;
        result.address = ip;
        if (connection == 1) {
            CopyText(result.model, "TELVA");
        } else {
            // A typed address that belongs to a listed recorder still picks up that record, and
            // with it the MAC, serial and versions. Dial-out skips this search and gets a fixed
            // model name.
            for (int row = 0; row < detected.GetItemCount() && !chosen; ++row) {
                auto* record = reinterpret_cast<RES_DISCOVER_ITEM*>(detected.GetItemData(row));
                if (record && record->address == ip)
                    chosen = record;
            }
        }
    }
    if (chosen) {
        // Six hexadecimal parts are needed: "00:1A:2B:3C:4D:5E" gives the bytes 0, 26, 43, 60, 77
        // and 94. With fewer, result.mac stays as it was.
        unsigned parts[6] = {};
        char macText[sizeof chosen->macText + 1] = {};
        std::memcpy(macText, chosen->macText, sizeof chosen->macText);
        if (std::sscanf(macText, "%x:%x:%x:%x:%x:%x", &parts[0], &parts[1], &parts[2], &parts[3], &parts[4],
                        &parts[5]) == 6)
            for (int i = 0; i < 6; ++i)
                result.mac[i] = uint8_t(parts[i]);
        // The record's own port and address replace those taken from the form.
        result.settingsPort = chosen->settingsPort;
        result.address = chosen->address;
        CopyText(result.description, kTelvaDescription);
        std::memcpy(result.hwVersion, chosen->hwVersion, sizeof result.hwVersion);
        std::memcpy(result.model, chosen->model, sizeof result.model);
        std::memcpy(result.serial, chosen->serial, sizeof result.serial);
        std::memcpy(result.swVersion, chosen->swVersion, sizeof result.swVersion);
    }
    // This frees the record chosen points to, so it has to follow the copying above.
    ClearDetected();
    EndDialog(IDOK);
}

void CAddDvrDlg::OnClose()
{
    socket.Close();
    ClearDetected();
    CDialog::OnClose();
}

void CAddDvrDlg::OnDestroy()
{
    ClearDetected();
    socket.Close();
    CDialog::OnDestroy();
}
