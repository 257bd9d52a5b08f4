#include "framework/Framework.h"

#include "brimlet/HDDManageCtrl.h"

namespace brimlet {

std::atomic<CHDDManageCtrl*> g_pCheckThread{nullptr};

IMPLEMENT_DYNAMIC(CHDDManageCtrl, CWinThread)

CHDDManageCtrl::CHDDManageCtrl(const tagCheckSource& source, std::shared_ptr<tagCheckLink> link)
    : m_source(source), m_link(std::move(link))
{
    m_bAutoDelete = TRUE;
    CreateThread(CREATE_SUSPENDED);
    if (m_link) {
        std::lock_guard<std::mutex> hold(m_link->lock);
        m_link->threadId = m_nThreadID;
    }
}

CHDDManageCtrl::~CHDDManageCtrl()
{
    SecureZeroMemory(m_source.login.password, sizeof(m_source.login.password));
    CHDDManageCtrl* self = this;
    g_pCheckThread.compare_exchange_strong(self, nullptr);
    if (m_link) {
        std::lock_guard<std::mutex> hold(m_link->lock);
        m_link->dialog = nullptr;
        m_link->ended = true;
    }
}

BOOL CHDDManageCtrl::InitInstance()
{
    g_pCheckThread = this;
    INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_DATE_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&classes);
    m_pDlg = new CAuthenticityDlg(m_source, nullptr);
    m_pDlg->m_pThread = this;
    m_pDlg->m_nFirstWaitMs = m_nFirstWaitMs;
    m_pDlg->m_nSecondWaitMs = m_nSecondWaitMs;
    m_pMainWnd = m_pDlg;
    if (!m_pDlg->Create(nullptr)) {
        m_pMainWnd = nullptr;
        delete m_pDlg;  // no window was made, so nothing deleted it
        m_pDlg = nullptr;
        return FALSE;
    }
    if (m_link) {
        std::lock_guard<std::mutex> hold(m_link->lock);
        m_link->dialog = m_pDlg->m_hWnd;
    }
    m_pDlg->ShowWindow(SW_SHOW);
    return TRUE;
}

int CHDDManageCtrl::ExitInstance()
{
    CHDDManageCtrl* self = this;
    g_pCheckThread.compare_exchange_strong(self, nullptr);
    if (m_pDlg && m_pDlg->m_hWnd)
        m_pDlg->DestroyWindow();
    return CWinThread::ExitInstance();
}

void CHDDManageCtrl::OnDialogGone(CAuthenticityDlg* dialog)
{
    if (dialog != m_pDlg)
        return;
    m_pDlg = nullptr;
    CHDDManageCtrl* self = this;
    g_pCheckThread.compare_exchange_strong(self, nullptr);
    if (m_link) {
        std::lock_guard<std::mutex> hold(m_link->lock);
        m_link->dialog = nullptr;
    }
}

}  // namespace brimlet
