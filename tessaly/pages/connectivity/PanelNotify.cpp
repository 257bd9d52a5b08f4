/*
 * Edits a recorder's e-mail notification record and, separately, the name its messages carry.
 * SetNotify and SetNotifyName load the members and show them; GetNotify and GetNotifyName compare
 * the controls with the copies held in m_held and m_nameCopy, report whether anything differs and
 * make the new values the held ones. Between the two, edits, clicks and the image spin run through
 * Normalise, which keeps the image count in range and marks the panel changed.
 */
#include "framework/Framework.h"

#include "tessaly/pages/connectivity/PanelNotify.h"

#include <cstring>

CPanelNotify::CPanelNotify() : CConnectivityPanel(IDD) {}

CPanelNotify::~CPanelNotify() = default;

BOOL CPanelNotify::OnInitDialog()
{
    CFill fill(this);
    CConnectivityPanel::OnInitDialog();
    m_name.SubclassDlgItem(IDC_NOTIFY_DVR_NAME, this);
    static const tagPlace places[] = {
        {IDC_NOTIFY_ON, 2, 0, 200, 16},
        {IDC_NOTIFY_RECIPIENT_LABEL, 2, 29, 123, 13},
        {IDC_NOTIFY_SMTP_LABEL, 2, 60, 92, 13},
        {IDC_NOTIFY_IMAGES_LABEL, 2, 91, 92, 13},
        {IDC_NOTIFY_RECIPIENT, 124, 24, 165, 23},
        {IDC_NOTIFY_SMTP, 124, 55, 165, 23},
        {IDC_NOTIFY_IMAGES, 124, 88, 165, 23},
        {IDC_NOTIFY_IMAGE_SPIN, 260, 86, 16, 23},
        {IDC_NOTIFY_DVR_NAME_LABEL, 2, 120, 92, 13},
        {IDC_NOTIFY_DVR_NAME, 124, 119, 165, 20},
    };
    Place(places, sizeof(places) / sizeof(places[0]));
    // These controls stay hidden but still take part in DoDataExchange, so the dial-out value
    // makes the round trip through them.
    for (UINT id : {IDC_NOTIFY_DIALOUT_CHECK, IDC_NOTIFY_DIALOUT_LABEL, IDC_NOTIFY_DIALOUT})
        if (CWnd* control = GetDlgItem(id))
            control->ShowWindow(SW_HIDE);
    SendDlgItemMessage(IDC_NOTIFY_IMAGE_SPIN, UDM_SETBUDDY,
                       reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_NOTIFY_IMAGES)), 0);
    SendDlgItemMessage(IDC_NOTIFY_IMAGE_SPIN, UDM_SETRANGE32, 0, kMaxImages);
    return TRUE;
}

// A DDV check has to come right after the exchange of its own field, as a failure puts the focus
// on the control exchanged last.
void CPanelNotify::DoDataExchange(CDataExchange* pDX)
{
    CConnectivityPanel::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_NOTIFY_ON, m_nStatusOn);
    DDX_Text(pDX, IDC_NOTIFY_RECIPIENT, m_strRecipient);
    DDV_MaxChars(pDX, m_strRecipient, kAddressChars);
    DDX_Text(pDX, IDC_NOTIFY_SMTP, m_strSmtp);
    DDV_MaxChars(pDX, m_strSmtp, kAddressChars);
    DDX_Check(pDX, IDC_NOTIFY_DIALOUT_CHECK, m_nDialOutCheck);
    DDX_CBIndex(pDX, IDC_NOTIFY_DIALOUT, m_nDialOut);
    DDX_Text(pDX, IDC_NOTIFY_DVR_NAME, m_strName);
    DDX_Text(pDX, IDC_NOTIFY_IMAGES, m_nImages);
    DDV_MinMaxInt(pDX, m_nImages, 0, kMaxImages);
}

void CPanelNotify::SetNotify(tagNotifyParm parm)
{
    m_held = parm;
    m_nStatusOn = parm.on ? 1 : 0;
    m_strRecipient = FieldText(parm.recipient, sizeof(parm.recipient)).c_str();
    m_strSmtp = FieldText(parm.smtpServer, sizeof(parm.smtpServer)).c_str();
    m_nImages = parm.imageCount;
    m_nDialOutCheck = parm.pstnDialOut ? 1 : 0;
    // Values 0 and 1 are places in the list. Anything else, say 3, becomes -1 for no selection,
    // and GetNotify then leaves the 3 in the record.
    m_nDialOut = parm.pstnDialOut <= 1 ? parm.pstnDialOut : -1;
    if (!m_hWnd)
        return;
    // The limit applies to typing only; a longer name set by the program is still shown.
    m_name.SetLimitText(kNameTyped);
    m_name.SetFilterMode(CFilterEdit::kDialString);
    PutValues();
}

// False means either unchanged or refused, and m_bRefused tells the two apart. A refusal leaves
// m_held and out untouched.
bool CPanelNotify::GetNotify(tagNotifyParm* out)
{
    m_bRefused = !TakeValues();
    if (m_bRefused)
        return false;
    tagNotifyParm now = m_held;
    now.on = m_nStatusOn == 1 ? 1 : 0;
    // The fields are cleared first so that nothing of a longer earlier text stays behind the new
    // one; the comparison below covers whole fields, including the bytes after the terminator.
    // Copying one byte less than the size keeps a final zero.
    std::memset(now.recipient, 0, sizeof(now.recipient));
    std::strncpy(now.recipient, m_strRecipient, sizeof(now.recipient) - 1);
    std::memset(now.smtpServer, 0, sizeof(now.smtpServer));
    std::strncpy(now.smtpServer, m_strSmtp, sizeof(now.smtpServer) - 1);
    now.imageCount = static_cast<uint8_t>(m_nImages);
    // The hidden list holds the dial-out byte; one it does not offer goes
    // back as read.
    if (m_nDialOut >= 0)
        now.pstnDialOut = static_cast<uint8_t>(m_nDialOut);
    const bool changed = std::memcmp(&now, &m_held, sizeof(now)) != 0;
    m_held = now;
    if (out)
        *out = now;
    return changed;
}

// The name may fill its 24 bytes without a terminator, so strnlen bounds the read. Null counts as
// an empty name.
void CPanelNotify::SetNotifyName(const char* name)
{
    m_nameCopy = name ? std::string(name, strnlen(name, kNameSize)) : std::string();
    m_strName = m_nameCopy.c_str();
    PutValues();
}

// Reads the edit directly instead of through TakeValues, so a refused value in another field does
// not block the name. out is written only when true is returned: "DVR1" gives four characters and
// 20 zeros, while a name of 24 characters or more leaves no terminator.
bool CPanelNotify::GetNotifyName(char out[kNameSize])
{
    if (m_hWnd) {
        char text[64] = {};
        GetDlgItemText(IDC_NOTIFY_DVR_NAME, text, sizeof(text));
        m_strName = text;
    }
    const std::string now = static_cast<const char*>(m_strName);
    if (now == m_nameCopy)
        return false;
    std::memset(out, 0, kNameSize);
    std::memcpy(out, now.data(), now.size() < kNameSize ? now.size() : kNameSize);
    m_nameCopy = std::string(out, strnlen(out, kNameSize));
    return true;
}

// The step is 0 after typing or a click and the spin's delta otherwise. The sum is clamped, so 5
// plus 1 stays 5 and 0 minus 1 stays 0.
void CPanelNotify::Normalise(int step)
{
    TakeValues();
    m_nImages += step;
    if (m_nImages < 0)
        m_nImages = 0;
    if (m_nImages > kMaxImages)
        m_nImages = kMaxImages;
    PutValues();
    Changed();
}

BOOL CPanelNotify::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    // Normalise writes the controls, which raises EN_CHANGE again; without the IsFilling check it
    // would call itself over and over.
    if (!IsFilling() &&
        ((code == EN_CHANGE && (id == IDC_NOTIFY_IMAGES || id == IDC_NOTIFY_RECIPIENT || id == IDC_NOTIFY_SMTP ||
                                id == IDC_NOTIFY_DVR_NAME)) ||
         (code == BN_CLICKED && (id == IDC_NOTIFY_ON || id == IDC_NOTIFY_DIALOUT_CHECK))))
        Normalise(0);
    return CConnectivityPanel::OnCommand(wParam, lParam);
}

BOOL CPanelNotify::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && !IsFilling() && header->idFrom == IDC_NOTIFY_IMAGE_SPIN &&
        header->code == static_cast<UINT>(UDN_DELTAPOS)) {
        // The cast is valid only for UDN_DELTAPOS, whose NMUPDOWN begins with the NMHDR. A nonzero
        // result stops the spin from moving its own position, so the count is not stepped twice.
        const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
        Normalise(change->iDelta);
        if (pResult)
            *pResult = 1;  // the panel moves the value itself
        return TRUE;
    }
    return CConnectivityPanel::OnNotify(wParam, lParam, pResult);
}
