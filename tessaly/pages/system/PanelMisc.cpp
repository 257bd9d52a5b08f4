/*
 * Shows the firmware version taken from the session's device record and, on the button, asks the
 * recorder to return to its factory settings.
 */
#include "framework/Framework.h"

#include "tessaly/pages/system/PanelMisc.h"

#include "tessaly/pages/TabbedSettingsPage.h"
#include "tessaly/shell/CfgSession.h"

#include <cstring>
#include <memory>

BEGIN_MESSAGE_MAP(CPanelMisc, CSettingsPanel)
    ON_BN_CLICKED(IDC_MISC_FACTORY_DEFAULTS, OnFactoryDefaults)
END_MESSAGE_MAP()

CPanelMisc::CPanelMisc(CTabbedSettingsPage* page) : CSettingsPanel(IDD), m_pPage(page) {}

CPanelMisc::~CPanelMisc() = default;

BOOL CPanelMisc::OnInitDialog()
{
    CSettingsPanel::OnInitDialog();
    if (CWnd* label = GetDlgItem(IDC_MISC_FIRMWARE)) {
        label->MoveWindow(2, 3, 266, 13);
        // The extra byte ends the text even when the version fills its whole field.
        char version[sizeof(g_SessionDevice.swVersion) + 1] = {};
        std::memcpy(version, g_SessionDevice.swVersion, sizeof(g_SessionDevice.swVersion));
        CString caption, text;
        caption.LoadString(IDS_FIRMWARE_VERSION);
        text.Format("%s   %s", static_cast<LPCSTR>(caption), version);
        label->SetWindowText(text);
    }
    if (m_factoryBtn.SubclassDlgItem(IDC_MISC_FACTORY_DEFAULTS, this))
        m_factoryBtn.MoveWindow(2, 31, 134, 28);
    return TRUE;
}

// Nothing is sent without a page or without a Yes from the operator. On success SendMessage
// returns only after the page has handled WM_PAGE_READ_ALL; a failed request gets a message box
// and starts no new read.
void CPanelMisc::OnFactoryDefaults()
{
    if (!m_pPage || m_pPage->PanelMessageBox(IDS_FACTORY_DEFAULT_ASK, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    auto reply = std::make_unique<tagCfgReply>();
    if (m_cfgNet.ReqFactoryDefault(reply.get()))
        m_pPage->SendMessage(WM_PAGE_READ_ALL);
    else
        m_pPage->PanelMessageBox(IDS_FACTORY_DEFAULT_FAILED, MB_OK | MB_ICONEXCLAMATION);
}
