/*
 * Shows the serial port record in five lists and the modem's initial command in an edit, each with
 * a held copy that tells later what changed. The setters store the copy first and fill the
 * controls only if the window exists; the getters read the controls, compare with the copy and
 * replace it, so a second read without edits reports no change. SetDeviceNames has to run before
 * SetSerialParm, because filling the Device list clears its selection.
 */
#include "framework/Framework.h"

#include "tessaly/pages/connectivity/PanelComPort.h"

#include <cstring>

CPanelComPort::CPanelComPort() : CConnectivityPanel(IDD) {}

CPanelComPort::~CPanelComPort() = default;

BOOL CPanelComPort::OnInitDialog()
{
    CFill fill(this);
    CConnectivityPanel::OnInitDialog();
    m_device.SubclassDlgItem(IDC_COM_DEVICE, this);
    m_baud.SubclassDlgItem(IDC_COM_BAUD, this);
    m_stopBits.SubclassDlgItem(IDC_COM_STOP_BITS, this);
    m_parity.SubclassDlgItem(IDC_COM_PARITY, this);
    m_dataBits.SubclassDlgItem(IDC_COM_DATA_BITS, this);
    // The height of a combo box includes its dropped list, so 20 + 80 is the box and 80 pixels of
    // list.
    static const tagPlace places[] = {
        {IDC_COM_DEVICE_LABEL, 5, 7, 74, 13},   {IDC_COM_BAUD_LABEL, 5, 37, 74, 13},
        {IDC_COM_STOP_LABEL, 5, 68, 74, 13},    {IDC_COM_PARITY_LABEL, 5, 98, 74, 13},
        {IDC_COM_DATA_LABEL, 5, 128, 74, 13},   {IDC_COM_DEVICE, 135, 3, 116, 20 + 80},
        {IDC_COM_BAUD, 135, 34, 116, 20 + 120}, {IDC_COM_STOP_BITS, 135, 65, 116, 20 + 60},
        {IDC_COM_PARITY, 135, 94, 116, 20 + 80}, {IDC_COM_DATA_BITS, 135, 125, 116, 20 + 60},
        {IDC_COM_INIT_LABEL, 3, 162, 129, 13},  {IDC_COM_INIT_COMMAND, 135, 158, 180, 23},
    };
    Place(places, sizeof(places) / sizeof(places[0]));
    ShowInitialCommand(0);
    return TRUE;
}

void CPanelComPort::DoDataExchange(CDataExchange* pDX)
{
    CConnectivityPanel::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_COM_INIT_COMMAND, m_strInitialCommand);
    // On saving, a longer text makes UpdateData fail, which GetInitialCommand reports as refused;
    // on loading, the call sets the edit's typing limit. It must directly follow the DDX_Text of
    // its field.
    DDV_MaxChars(pDX, m_strInitialCommand, kCommandChars);
}

void CPanelComPort::SetDeviceNames(const std::vector<std::string>& names)
{
    m_names.assign(names.begin(), names.begin() + static_cast<long>(names.size() < kSerialNamesPerKind ? names.size() : kSerialNamesPerKind));
    if (!m_hWnd)
        return;
    CFill fill(this);
    m_device.ResetContent();
    // The order is the record's device value: item 0 is none, 1 modem, 2 text.
    for (UINT id : {IDS_PORT_NONE, IDS_SERIAL_MODEM, IDS_TAB_TEXT}) {
        CString text;
        text.LoadString(id);
        m_device.AddString(text);
    }
}

void CPanelComPort::SetSerialParm(tagSerialPortParm parm)
{
    m_held = parm;
    if (!m_hWnd)
        return;
    CFill fill(this);
    Select(m_device, parm.device);
    ShowInitialCommand(parm.device);
    Select(m_parity, parm.parity);
    // A value of 2 selects item 1 and other values item 0, for the stop bits and the data bits
    // alike.
    Select(m_stopBits, parm.stopBits == 2 ? 1 : 0);
    Select(m_dataBits, parm.dataBits == 2 ? 1 : 0);
    Select(m_baud, parm.baudRate);
}

bool CPanelComPort::GetSerialParm(tagSerialPortParm* out)
{
    tagSerialPortParm now = m_held;
    if (m_hWnd) {
        if (m_device.GetCurSel() >= 0)
            now.device = static_cast<uint8_t>(m_device.GetCurSel());
        if (m_parity.GetCurSel() >= 0)
            now.parity = static_cast<uint8_t>(m_parity.GetCurSel());
        if (m_stopBits.GetCurSel() >= 0)
            now.stopBits = m_stopBits.GetCurSel() == 1 ? 2 : 0;
        // The two lists store item 0 differently: as 0 for the stop bits above, as 1 for the data
        // bits.
        if (m_dataBits.GetCurSel() >= 0)
            now.dataBits = m_dataBits.GetCurSel() == 1 ? 2 : 1;
        if (m_baud.GetCurSel() >= 0)
            now.baudRate = static_cast<uint16_t>(m_baud.GetCurSel());
    }
    const bool changed = std::memcmp(&now, &m_held, sizeof(now)) != 0;
    m_held = now;
    if (out)
        *out = now;
    return changed;
}

void CPanelComPort::ShowInitialCommand(int device)
{
    // A hidden command keeps its text, and GetInitialCommand still reads it.
    const int show = device == 1 ? SW_SHOW : SW_HIDE;
    if (CWnd* label = GetDlgItem(IDC_COM_INIT_LABEL))
        label->ShowWindow(show);
    if (CWnd* edit = GetDlgItem(IDC_COM_INIT_COMMAND))
        edit->ShowWindow(show);
}

void CPanelComPort::SetInitialCommand(const char* text)
{
    m_command = text ? text : "";
    m_strInitialCommand = m_command.c_str();
    PutValues();
}

bool CPanelComPort::GetInitialCommand(char out[kInitialCommandSize])
{
    m_bRefused = !TakeValues();
    if (m_bRefused)
        return false;
    const std::string now = static_cast<const char*>(m_strInitialCommand);
    if (now == m_command)
        return false;
    m_command = now;
    std::memset(out, 0, kInitialCommandSize);
    // At most 19 of the 20 bytes are copied, so the cleared last byte ends the text.
    std::memcpy(out, now.data(), now.size() < kInitialCommandSize - 1 ? now.size() : kInitialCommandSize - 1);
    return true;
}

void CPanelComPort::OnDeviceChange()
{
    Changed();
    ShowInitialCommand(m_device.GetCurSel());
}

BOOL CPanelComPort::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    // The device list has its own handler because its choice also shows or hides the initial
    // command.
    if (code == CBN_SELCHANGE && id == IDC_COM_DEVICE)
        OnDeviceChange();
    else if ((code == CBN_SELCHANGE &&
              (id == IDC_COM_BAUD || id == IDC_COM_STOP_BITS || id == IDC_COM_PARITY || id == IDC_COM_DATA_BITS)) ||
             (code == EN_CHANGE && id == IDC_COM_INIT_COMMAND))
        Changed();
    return CConnectivityPanel::OnCommand(wParam, lParam);
}
