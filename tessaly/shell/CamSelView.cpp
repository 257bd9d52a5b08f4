#include "framework/Framework.h"

#include "tessaly/shell/CamSelView.h"

#include "tessaly/shell/ConfigView.h"
#include "tessaly/shell/SiteFilePaths.h"
#include "tessaly/shell/ThemeBrushes.h"

IMPLEMENT_DYNCREATE(CCamSelView, CView)

BEGIN_MESSAGE_MAP(CCamSelView, CView)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CCamSelView::CCamSelView()
{
    ReadSiteFilePaths();
}

CCamSelView::~CCamSelView() = default;

int CCamSelView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CView::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_msgSocket.Init(this);
    m_bSocketReady = true;
    return 0;
}

void CCamSelView::OnDraw(CDC*) {}

BOOL CCamSelView::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, kDarkBackColor);
    return TRUE;
}

bool CCamSelView::IsIpInUse(uint32_t)
{
    return false;  // no device list yet holds a connected device
}

void CCamSelView::WatchAddress(CConfigView* view, uint32_t address)
{
    m_pWatchView = view;
    m_nWatchAddress = view ? address : 0;
}

void CCamSelView::ExpectNewAddress(uint32_t address, bool broadcast)
{
    m_nAwaitedAddress = address;
    if (broadcast && m_bSocketReady)
        m_msgSocket.ReqDiscoveryMsg();
}

void CCamSelView::RefreshDiscovery()
{
    if (m_bSocketReady)
        m_msgSocket.ReqDiscoveryMsg();
}

void CCamSelView::SavePassword(int, const char*, bool) {}
void CCamSelView::SetSelectedPorts(int, int, int) {}
void CCamSelView::SetSelectedConnected(bool) {}
void CCamSelView::SetSelectedName(const char*) {}
void CCamSelView::SetLastCam(int, const char*, const uint8_t*) {}
void CCamSelView::ClearLastCamPending() {}
void CCamSelView::OnCopyDataSite(const tagDVrSiteInfo&, const tagDVrSiteInfo&) {}

void CCamSelView::ResDiscoverProc(const RES_DISCOVER_IVREL* answer)
{
    if (!answer || !m_pWatchView || answer->address != m_nWatchAddress)
        return;
    CConfigView* view = m_pWatchView;
    m_pWatchView = nullptr;
    m_nWatchAddress = 0;
    view->OnAddressChanged(answer);
}

void CCamSelView::StoreChangedAddress() {}
