/*
 * Shows a network camera's source record (type, channel, address, port, login texts and bandwidth)
 * and writes edits back into it. Load attaches the record and fills the controls with m_bLoading
 * set, so that the resulting notices are not taken for user input. Choosing a type also sets a
 * default port and rebuilds the channel list, because the number of channels depends on the type.
 * The text fields share one handler that rewrites them together, so the panel's members must match
 * the attached record before any typing is handled.
 */
#include "framework/Framework.h"

#include "tessaly/pages/camera/PanelIpCamera.h"

#include "tessaly/pages/camera/CameraRules.h"
#include "tessaly/pages/camera/Page5ChannelDVR.h"

#include <cstring>

BEGIN_MESSAGE_MAP(CPanelIpCamera, CCameraPanel)
    ON_CBN_SELCHANGE(IDC_IPCAM_TYPE, OnTypeChange)
    ON_CBN_SELCHANGE(IDC_IPCAM_CHANNEL, OnChannelChange)
    ON_CBN_SELCHANGE(IDC_IPCAM_BANDWIDTH, OnBandwidthChange)
    ON_EN_CHANGE(IDC_IPCAM_TOKEN, OnTextChange)
    ON_EN_CHANGE(IDC_IPCAM_USER, OnTextChange)
    ON_EN_CHANGE(IDC_IPCAM_PORT, OnTextChange)
    ON_EN_CHANGE(IDC_IPCAM_PASSWORD, OnTextChange)
    ON_EN_CHANGE(IDC_IPCAM_ADDRESS, OnTextChange)
END_MESSAGE_MAP()

namespace {

// Copies a text into a fixed field, cut to `limit` characters and always
// terminated; the rest of the field is cleared.
void PutField(char* field, size_t size, const CString& text, int limit)
{
    // Clearing first supplies the terminator and removes the tail of a longer earlier text. The
    // size - 1 bound keeps that last zero even if the limit is as large as the field; size must be
    // at least 1, or the subtraction wraps.
    std::memset(field, 0, size);
    const size_t n = std::min<size_t>({static_cast<size_t>(text.GetLength()), static_cast<size_t>(limit), size - 1});
    std::memcpy(field, static_cast<LPCSTR>(text), n);
}

// A field's text up to its terminator or its end.
CString FieldText(const char* field, size_t size)
{
    return CString(field, static_cast<int>(strnlen(field, size)));
}

}  // namespace

CPanelIpCamera::CPanelIpCamera(CPage5ChannelDVR* page) : CCameraPanel(IDD, page) {}

CPanelIpCamera::~CPanelIpCamera()
{
    m_strPassword.Empty();
}

// The port edit is left out on purpose of the exchange: Load and OnTextChange handle it with
// SetDlgItemInt and GetDlgItemInt, so an empty port does not make UpdateData fail for the other
// fields.
void CPanelIpCamera::DoDataExchange(CDataExchange* pDX)
{
    CCameraPanel::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_IPCAM_BANDWIDTH, m_bandwidthList);
    DDX_Control(pDX, IDC_IPCAM_CHANNEL, m_channelList);
    DDX_Control(pDX, IDC_IPCAM_TYPE, m_typeList);
    DDX_Text(pDX, IDC_IPCAM_ADDRESS, m_strAddress);
    DDX_Text(pDX, IDC_IPCAM_USER, m_strUser);
    DDX_Text(pDX, IDC_IPCAM_PASSWORD, m_strPassword);
    DDX_Text(pDX, IDC_IPCAM_TOKEN, m_strToken);
}

BOOL CPanelIpCamera::OnInitDialog()
{
    CCameraPanel::OnInitDialog();
    // Control 1414 and the token field get the same rectangles as 1022 and the user field, so the
    // two pairs overlap whenever both are visible.
    struct {
        UINT id;
        int x, y, w, h;
    } places[] = {{1405, 0, 3, 100, 13},       {IDC_IPCAM_TYPE, 101, 0, 273, 20},   {1024, 2, 33, 100, 13},
                  {IDC_IPCAM_ADDRESS, 101, 30, 273, 21}, {1409, 2, 65, 40, 13},   {IDC_IPCAM_CHANNEL, 101, 60, 90, 20},
                  {1411, 208, 65, 75, 13},     {IDC_IPCAM_PORT, 289, 60, 86, 23},   {1022, 0, 96, 47, 13},
                  {IDC_IPCAM_USER, 101, 91, 86, 20}, {1023, 208, 96, 75, 13},     {IDC_IPCAM_PASSWORD, 289, 91, 86, 20},
                  {1564, 0, 127, 100, 13},     {IDC_IPCAM_BANDWIDTH, 101, 122, 86, 20}, {1414, 0, 96, 47, 13},
                  {IDC_IPCAM_TOKEN, 101, 91, 86, 20}};
    for (const auto& p : places)
        if (CWnd* w = GetDlgItem(p.id))
            w->MoveWindow(p.x, p.y, p.w, p.h);
    // Hiding the bandwidth controls does not touch the record: Load still selects its value, and
    // the value changes only through OnBandwidthChange.
    const bool bandwidth = DeviceProtocolVersion >= kIpCameraBandwidthVersion;
    for (UINT id : {1564u, static_cast<unsigned>(IDC_IPCAM_BANDWIDTH)})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(bandwidth ? SW_SHOW : SW_HIDE);
    // The record's fields hold these many characters and a terminator.
    struct {
        UINT id;
        int limit;
    } limits[] = {{IDC_IPCAM_USER, kMaxUser}, {IDC_IPCAM_PASSWORD, kMaxPassword},
                  {IDC_IPCAM_ADDRESS, kMaxAddress}, {IDC_IPCAM_TOKEN, kMaxToken}};
    // EM_LIMITTEXT restrains what the user enters, not text set by code, so PutField applies the
    // same limits again.
    for (const auto& l : limits)
        SendDlgItemMessage(l.id, EM_LIMITTEXT, static_cast<WPARAM>(l.limit), 0);
    m_typeList.ResetContent();
    // The order matters: OnTypeChange chooses the default port by list position, 0 or 1.
    for (UINT id : {IDS_GENERAL_IVREL, IDS_GENERAL_WENDRIX}) {
        CString text;
        text.LoadString(id);
        m_typeList.AddString(text);
    }
    m_typeList.SetCurSel(0);
    return TRUE;
}

// Labels count from 1 but items from 0, so channel value 0 is "CH1". A selection that does not fit
// falls back to the first item: keep 6 with a count of 4 selects "CH1".
void CPanelIpCamera::FillChannels(int count, int keep)
{
    m_channelList.ResetContent();
    for (int i = 1; i <= count; ++i) {
        CString text;
        text.Format("CH%d", i);
        m_channelList.AddString(text);
    }
    m_channelList.SetCurSel(keep >= 0 && keep < count ? keep : 0);
}

void CPanelIpCamera::Load(tagIpCameraSetParm* record)
{
    // The panel holds a bare pointer, so the record must stay in place while attached; null
    // detaches it.
    m_pRecord = record;
    if (!record || !m_hWnd)
        return;
    // Without the flag, setting the port below would run OnTextChange, which would read the
    // previous camera's address, user and password from the edits and store them in the new
    // record.
    m_bLoading = true;
    const tagCameraType type = LookUpCameraType(record->type);
    CString name;
    // For a general type the high byte tells which of the two it is, matching the shifted values
    // that OnTypeChange stores.
    if (type.general)
        name.LoadString((record->type >> 8) == kGeneralIvrel ? IDS_GENERAL_IVREL : IDS_GENERAL_WENDRIX);
    else
        name = type.name.c_str();
    // A type outside the table names nothing: the selection and the
    // channel list stay as they are, the record keeps its type.
    if (type.inTable) {
        // CB_SELECTSTRING leaves the selection unchanged when no item begins with the name.
        m_typeList.SendMessage(CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(name)));
        FillChannels(type.channels, record->channel);
    }
    m_strAddress = FieldText(record->address, sizeof record->address);
    // Still needed when the type is outside the table, because FillChannels has not run then.
    m_channelList.SetCurSel(record->channel);
    m_nPort = record->port;
    SetDlgItemInt(IDC_IPCAM_PORT, record->port, FALSE);
    m_strToken = FieldText(reinterpret_cast<const char*>(record->token), sizeof record->token);
    m_strUser = FieldText(record->user, sizeof record->user);
    m_strPassword = FieldText(record->password, sizeof record->password);
    m_bandwidthList.SetCurSel(record->bandwidth);
    UpdateData(FALSE);
    m_bLoading = false;
}

void CPanelIpCamera::OnTypeChange()
{
    if (!m_pRecord || m_bLoading)
        return;
    const int item = m_typeList.GetCurSel();
    if (item == 0)
        m_nPort = 8001;
    else if (item == 1)
        m_nPort = 8080;
    // Picking either of the first two items replaces the port, even one the user typed: 554
    // becomes 8080 on choosing item 1. The flag keeps SetDlgItemInt from triggering OnTextChange.
    if (item == 0 || item == 1) {
        m_pRecord->port = static_cast<uint16_t>(m_nPort);
        m_bLoading = true;
        SetDlgItemInt(IDC_IPCAM_PORT, m_pRecord->port, FALSE);
        m_bLoading = false;
    }
    CString text;
    if (item >= 0)
        m_typeList.GetLBText(item, text);
    CString ivrel, wendrix;
    ivrel.LoadString(IDS_GENERAL_IVREL);
    wendrix.LoadString(IDS_GENERAL_WENDRIX);
    uint16_t type = m_pRecord->type;
    int channels = 0;
    // The type is decided by the item's text, compared with the same resource strings that filled
    // the list. A name that CameraTypeOfName rejects leaves the record's type and channel alone.
    if (text == ivrel) {
        type = kGeneralIvrel << 8;
        channels = kGeneralChannels;
    } else if (text == wendrix) {
        type = kGeneralWendrix << 8;
        channels = kGeneralChannels;
    } else if (!CameraTypeOfName(static_cast<LPCSTR>(text), type, channels)) {
        return;
    }
    // The current selection is read before FillChannels empties the list, so the channel survives
    // if the new type has it. The record then takes the selection actually reached, which may have
    // fallen back to the first.
    FillChannels(channels, m_channelList.GetCurSel());
    m_pRecord->channel = static_cast<uint16_t>(std::max(0, m_channelList.GetCurSel()));
    m_pRecord->type = type;
    Modified();
}

void CPanelIpCamera::OnChannelChange()
{
    if (!m_pRecord || m_bLoading)
        return;
    // GetCurSel gives -1 when nothing is selected, which the cast would turn into channel 65535;
    // the bound makes it 0.
    m_pRecord->channel = static_cast<uint16_t>(std::max(0, m_channelList.GetCurSel()));
    Modified();
}

void CPanelIpCamera::OnBandwidthChange()
{
    if (!m_pRecord || m_bLoading)
        return;
    m_pRecord->bandwidth = static_cast<uint8_t>(std::max(0, m_bandwidthList.GetCurSel()));
    Modified();
}

void CPanelIpCamera::OnTextChange()
{
    if (!m_pRecord || m_bLoading)
        return;
    UpdateData(TRUE);
    BOOL portOk = FALSE;
    const UINT port = GetDlgItemInt(IDC_IPCAM_PORT, &portOk, FALSE);
    // An empty or too large port leaves m_nPort at its last good value, which is stored again
    // below; the edit's text is not corrected. After 8001, typing 80010 keeps 8001 in the record.
    if (portOk && port <= 65535)
        m_nPort = static_cast<int>(port);
    PutField(reinterpret_cast<char*>(m_pRecord->token), sizeof m_pRecord->token, m_strToken, kMaxToken);
    PutField(m_pRecord->user, sizeof m_pRecord->user, m_strUser, kMaxUser);
    PutField(m_pRecord->password, sizeof m_pRecord->password, m_strPassword, kMaxPassword);
    PutField(m_pRecord->address, sizeof m_pRecord->address, m_strAddress, kMaxAddress);
    m_pRecord->port = static_cast<uint16_t>(m_nPort);
    Modified();
}
