/*
 * Gives the tabs their common ground: placing controls, moving values between controls and
 * members, and telling the page of the operator's changes. A fill counter, raised by CFill
 * objects, mutes Changed while the panel sets its own controls, and it is a count so that fills
 * may nest. Message boxes and value checks run between a pause and a resume of the view's status
 * timer.
 */
#include "framework/Framework.h"

#include "tessaly/pages/connectivity/ConnectivityPanel.h"

#include "tessaly/pages/TabbedSettingsPage.h"
#include "tessaly/shell/ConfigView.h"


CConnectivityPanel::CConnectivityPanel(UINT templateId) : CSettingsPanel(templateId) {}

CConnectivityPanel::~CConnectivityPanel() = default;

void CConnectivityPanel::Place(const tagPlace* places, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (CWnd* control = GetDlgItem(places[i].id))
            control->MoveWindow(places[i].x, places[i].y, places[i].width, places[i].height);
}

void CConnectivityPanel::Changed()
{
    if (m_nFilling == 0)
        Modified();
}

CTabbedSettingsPage* CConnectivityPanel::Page() const
{
    return dynamic_cast<CTabbedSettingsPage*>(GetParent());
}

void CConnectivityPanel::Message(UINT textId)
{
    CString text;
    text.LoadString(textId);
    Message(text);
}

void CConnectivityPanel::Message(LPCSTR text)
{
    CConfigView* view = Page() ? Page()->GetConfigView() : nullptr;
    if (view)
        view->PauseStatusTimer();
    AfxMessageBox(text, MB_OK);
    if (view)
        view->ResumeStatusTimer();
}

bool CConnectivityPanel::TakeValues()
{
    // Before the window exists there is nothing to check, and the members stand as they are.
    if (!m_hWnd)
        return true;
    CConfigView* view = Page() ? Page()->GetConfigView() : nullptr;
    if (view)
        view->PauseStatusTimer();
    const BOOL ok = UpdateData(TRUE);
    if (view)
        view->ResumeStatusTimer();
    return ok != FALSE;
}

void CConnectivityPanel::PutValues()
{
    if (!m_hWnd)
        return;
    // Setting an edit's text raises EN_CHANGE, which must not reach the page as a change of the
    // operator's.
    CFill fill(this);
    UpdateData(FALSE);
}

void CConnectivityPanel::Select(CComboBox& list, int index)
{
    list.SetCurSel(index >= 0 && index < list.GetCount() ? index : -1);
}

std::string CConnectivityPanel::FieldText(const char* field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n] != '\0')
        ++n;
    return std::string(field, n);
}
