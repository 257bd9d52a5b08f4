/*
 * Runs one dial-out attempt as a modal dialog. OnInitDialog first looks for a line already up,
 * asks before dropping others, then starts the dial; from there the outcome arrives as
 * WM_RASDIAL_EVENT messages, and OnRasDialEvent turns them into status text, an error box or the
 * end of the dialog. While a CRasDial exists, OnCancel only raises a flag on it; the object
 * normally lives from OnCreate to OnDestroy. The caller fills entry, user and password before the
 * dialog opens.
 */
#include "framework/Framework.h"

#include "tessaly/shell/DialOutDlg.h"

namespace {

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

// Filled by position, so the order must follow tagDialOutLook; all its fields are UINT, and a
// swapped pair would still compile.
const tagDialOutLook kConfigDialOutLook = {IDD_DIALOUT,
                                           IDC_DIALOUT_STATUS,
                                           IDS_DIALOUT_CANCELED,
                                           IDS_DIALOUT_ERROR_CAPTION,
                                           IDS_DIALOUT_LINE_BUSY_ASK,
                                           IDS_DIALOUT_CAPTION,
                                           IDS_DIALOUT_DIALING,
                                           IDS_DIALOUT_NO_MODEM};

BEGIN_MESSAGE_MAP(CDialOutDlg, CDialog)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_RASDIAL_EVENT, OnRasDialEvent)
END_MESSAGE_MAP()

CDialOutDlg::CDialOutDlg(CWnd* parent, const tagDialOutLook& look)
    : CDialog(look.dialog, parent), dial(nullptr), user(), password(), entry(), statusText(),
      m_look(look)
{
    statusText.LoadString(look.dialing);
    if (statusText.IsEmpty())
        statusText = "Dialing";
    statusText += " ...";
}

CDialOutDlg::~CDialOutDlg()
{
    // A plain memset just before destruction could be optimised away; this call is not.
    SecureZeroMemory(password, sizeof(password));
    delete dial;  // normally gone with the window already
}

void CDialOutDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, m_look.status, statusText);
}

int CDialOutDlg::OnCreate(LPCREATESTRUCT createStruct)
{
    if (CDialog::OnCreate(createStruct) == -1)
        return -1;
    dial = new CRasDial(this);
    return 0;
}

BOOL CDialOutDlg::OnInitDialog()
{
    // The base set-up is left out on purpose: the controls stay as the
    // template has them until the first status is shown.
    entry[sizeof(entry) - 1] = '\0';
    if (!dial)
        dial = new CRasDial(this);
    int count = 0;
    RASCONN connections[kRasDialMaxConnections];
    if (CRasDial::EnumConnections(&count, connections)) {
        // The line may be up already, as any of the listed connections.
        for (int i = 0; i < count && i < kRasDialMaxConnections; ++i) {
            // The wanted entry is connected: the dialog ends with IDOK without dialling, and
            // dialled stays false.
            if (lstrcmpA(connections[i].szEntryName, entry) == 0) {
                EndDialog(IDOK);
                return TRUE;
            }
        }
        if (MessageBox(LoadText(m_look.lineBusyAsk), LoadText(m_look.caption),
                       MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
            EndDialog(IDCANCEL);
            return TRUE;
        }
        CRasDial::HangUpAll();
    }
    dial->cancel = false;
    statusText.Format("%s %s ...", static_cast<LPCSTR>(LoadText(m_look.dialing)), entry);
    ShowStatus();
    dialled = dial->Dial(entry, user, password, true);
    if (!dialled) {
        // The dial never started, so no event will end the dialog: it says
        // why and ends here.
        statusText = dial->statusText;
        ShowStatus();
        ShowError(statusText);
        EndDialog(IDCANCEL);
    }
    return TRUE;
}

void CDialOutDlg::OnCancel()
{
    // The dialog ends when the dial reports the cancel (event 2).
    if (dial)
        dial->cancel = true;
    else
        EndDialog(IDCANCEL);
}

void CDialOutDlg::OnDestroy()
{
    // Dropped while this window still exists, as the dial was given it; the null keeps the
    // destructor from deleting it twice.
    delete dial;
    dial = nullptr;
    CDialog::OnDestroy();
}

LRESULT CDialOutDlg::OnRasDialEvent(WPARAM event, LPARAM text)
{
    // A null text on any event but the end one means failure. Cancel and no modem have texts of
    // their own; otherwise statusText still holds the last progress line, which becomes the reason
    // shown.
    if (event != RASDIAL_EVENT_END && text == 0) {
        if (event == RASDIAL_EVENT_CANCELLED)
            statusText = LoadText(m_look.canceled);
        else if (event == RASDIAL_EVENT_NO_MODEM)
            statusText = LoadText(m_look.noModem);
        else if (dial && dial->connection)
            CRasDial::HangUp(dial->connection);  // this dialog's line only
        ShowError(statusText);
        EndDialog(IDCANCEL);
        return 0;
    }
    statusText = reinterpret_cast<LPCSTR>(text);
    ShowStatus();
    if (event == RASDIAL_EVENT_END) {
        // The end event covers both outcomes, and lastError tells them apart. EndDialog only marks
        // the modal loop to finish, so the error box after it still has a live window.
        if (dial && dial->lastError != 0) {
            CRasDial::HangUp(dial->connection);
            EndDialog(IDCANCEL);
            ShowError(statusText);
        } else {
            EndDialog(IDOK);
        }
    }
    return 0;
}

void CDialOutDlg::ShowStatus()
{
    SetDlgItemText(m_look.status, statusText);
}

void CDialOutDlg::ShowError(LPCSTR text)
{
    MessageBox(text, LoadText(m_look.errorCaption), MB_OK | MB_ICONERROR);
}
