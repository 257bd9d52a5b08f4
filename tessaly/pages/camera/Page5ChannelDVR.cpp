/*
 * Edits the recorder's local and network cameras one at a time, through shared controls and one
 * panel for each kind. A camera is read when it is first needed and kept in m_cache, sorted by
 * index, with its own loaded and modified marks; m_nCurrent is a position in that cache, not a
 * camera number. Indexes from m_nLocal up are network cameras. Edits reach the cached record
 * through the change handlers, the panels or CollectCurrent, and Apply sends only the marked
 * records. One viewer follows the current camera and is stopped when the page is left or
 * destroyed.
 */
#include "framework/Framework.h"

#include "tessaly/pages/camera/Page5ChannelDVR.h"

#include "protocol/DeviceUtil.h"
#include "tessaly/pages/camera/CameraPreview.h"
#include "tessaly/pages/camera/CameraRules.h"
#include "tessaly/pages/camera/PanelCamera.h"
#include "tessaly/pages/camera/PanelIpCamera.h"
#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"
#include "vistrel/TarqinViewer.h"

#include <algorithm>
#include <cstring>
#include <memory>

IMPLEMENT_DYNAMIC(CPage5ChannelDVR, CSettingsPage)

BEGIN_MESSAGE_MAP(CPage5ChannelDVR, CSettingsPage)
    ON_LBN_SELCHANGE(IDC_CAMERA_LIST, OnCameraChange)
    ON_BN_CLICKED(IDC_CAMERA_ON, OnOnOff)
    ON_NOTIFY(NM_CUSTOMDRAW, IDC_CAMERA_BRIGHTNESS, OnTrackDraw)
    ON_NOTIFY(NM_CUSTOMDRAW, IDC_CAMERA_CONTRAST, OnTrackDraw)
    ON_NOTIFY(NM_CUSTOMDRAW, IDC_CAMERA_GAIN, OnTrackDraw)
    ON_WM_HSCROLL()
    ON_CBN_SELCHANGE(IDC_CAMERA_AUTO_GAIN, OnAutoGainChange)
    ON_EN_CHANGE(IDC_CAMERA_TITLE, OnTitleChange)
    ON_MESSAGE(WM_USER + 112, OnCancelMsg)
    ON_WM_LBUTTONUP()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

constexpr int kGainIndex = 0;
constexpr int kBrightnessIndex = 1;
constexpr int kContrastIndex = 2;

struct tagPlace {
    UINT id;
    int x, y, w, h;
};

void Place(CWnd* page, const tagPlace& p)
{
    if (CWnd* w = page->GetDlgItem(p.id))
        w->MoveWindow(p.x, p.y, p.w, p.h);
}

void Show(CWnd* page, UINT id, bool show)
{
    if (CWnd* w = page->GetDlgItem(id))
        w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// The upper group box 1474 and the panel inside it.
constexpr int kUpperBoxTop = 60;
constexpr int kFrameEdge = 2;  // a group box's etched edge

// A camera panel at its place and width, as high as the room inside the
// upper group box allows: a panel that reached past it painted its
// background over the box's bottom edge and the top edge of the box below.
// Never shorter than its shown controls need.
void PlacePanel(CWnd* panel, int x, int y, int width, int height, int boxHeight)
{
    if (!panel || !panel->m_hWnd)
        return;
    int contentBottom = 0;
    // The style bit is read instead of IsWindowVisible because a layout places its panel before
    // showing it, and a child of a hidden panel counts as invisible there.
    for (HWND child = ::GetWindow(panel->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!(::GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE))
            continue;
        RECT r;
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, panel->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        if (r.bottom > contentBottom)
            contentBottom = r.bottom;
    }
    // With box height 104 and y 73 the room is 60 + 104 - 2 - 73 = 89, so a panel asked to be 102
    // high becomes 89. If its lowest shown control ends at 95 it becomes 95, and if that ends at
    // 110 it stays at 102.
    const int room = kUpperBoxTop + boxHeight - kFrameEdge - y;
    int fitted = height < room ? height : room;
    if (fitted < contentBottom)
        fitted = contentBottom < height ? contentBottom : height;
    panel->MoveWindow(x, y, width, fitted);
}

}  // namespace

CPage5ChannelDVR::CPage5ChannelDVR() : CSettingsPage(IDD)
{
    // Reading shows the wait cursor without taking the mouse.
    m_bCaptureWhileReading = false;
}

CPage5ChannelDVR::~CPage5ChannelDVR()
{
    // OnDestroy has already deleted and nulled the viewer of a page that had a window. The panel
    // objects are deleted only here.
    delete m_pPreview;
    delete m_pPanelCamera;
    delete m_pPanelIpCamera;
}

void CPage5ChannelDVR::DoDataExchange(CDataExchange* pDX)
{
    CSettingsPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CAMERA_LIST, m_cameraList);
    DDX_Control(pDX, IDC_CAMERA_BRIGHTNESS, m_brightness);
    DDX_Control(pDX, IDC_CAMERA_CONTRAST, m_contrast);
    DDX_Control(pDX, IDC_CAMERA_GAIN, m_gain);
    DDX_Control(pDX, IDC_CAMERA_AUTO_GAIN, m_autoGainList);
    DDX_Text(pDX, IDC_CAMERA_TITLE, m_strTitle);
    DDX_Check(pDX, IDC_CAMERA_ON, m_bOn);
}

BOOL CPage5ChannelDVR::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    CFilling filling(this);
    Place(this, {IDC_CAMERA_ON, 117, 39, 56, 16});
    Place(this, {IDC_CAMERA_TITLE, 205, 34, 135, 23});
    Place(this, {IDC_CAMERA_TITLE_TEXT, 205, 34, 135, 23});
    Show(this, IDC_CAMERA_TITLE, true);
    Show(this, IDC_CAMERA_TITLE_TEXT, false);
    SendDlgItemMessage(IDC_CAMERA_TITLE, EM_LIMITTEXT, kTitleLimit, 0);
    const bool class3 = g_SessionModelIndex == 3;
    const int tall = class3 ? 460 : 440;
    // The camera list ends 10 pixels above its group box at either height: 31 + 410 = 441 against
    // 11 + 440 = 451.
    const tagPlace places[] = {
        {1400, 14, 11, 78, tall},
        {IDC_CAMERA_LIST, 23, 31, 59, tall - 30},
        {1397, 107, 11, 422, tall},
        {1836, 208, 372, 50, 13},
        {1837, 260, 372, 50, 13},
        {1838, 398, class3 ? 392 : 372, 50, 13},
        {1839, 450, class3 ? 392 : 372, 50, 13},
        {1042, 131, class3 ? 415 : 393, 66, 13},
        {IDC_CAMERA_BRIGHTNESS, 203, class3 ? 417 : 393, 108, 16},
        {1043, 327, class3 ? 415 : 393, 66, 13},
        {IDC_CAMERA_CONTRAST, 393, class3 ? 413 : 393, 108, 16},
        {1053, 132, class3 ? 438 : 416, 66, 13},
        {IDC_CAMERA_GAIN, 203, class3 ? 434 : 414, 108, 16},
        {IDC_CAMERA_AUTO_GAIN, 203, class3 ? 434 : 412, 108, 16},
    };
    for (const tagPlace& p : places)
        Place(this, p);
    // Both panels exist from the start and the layouts only swap them. If CreatePanel fails the
    // object stays without a window, which is why later code tests m_hWnd as well as the pointer.
    m_pPanelCamera = new CPanelCamera(this);
    if (m_pPanelCamera->CreatePanel(this)) {
        m_pPanelCamera->MoveWindow(125, 73, 390, 102);
        m_pPanelCamera->ShowWindow(SW_SHOW);
    }
    m_pPanelIpCamera = new CPanelIpCamera(this);
    if (m_pPanelIpCamera->CreatePanel(this)) {
        m_pPanelIpCamera->MoveWindow(125, 75, 390, 155);
        m_pPanelIpCamera->ShowWindow(SW_HIDE);
    }
    // A track bar draws the marks at its two ends itself, so just 1 to 17 are added.
    for (CSliderCtrl* bar : {&m_brightness, &m_contrast, &m_gain}) {
        bar->SetRange(0, 18);
        for (int tick = 1; tick <= 17; ++tick)
            bar->SetTic(tick);
    }
    m_pPreview = new CTarqinViewer(false, true);
    m_pPreview->Init(m_hWnd);
    return TRUE;
}

void CPage5ChannelDVR::LocalLayout()
{
    m_bNetworkLayout = false;
    const bool class3 = g_SessionModelIndex == 3;
    // The gap to the lower box stays 3 pixels: 60 + 104 = 164 against 167, and 60 + 124 = 184
    // against 187 for model index 3.
    const int box = class3 ? 124 : 104;
    Place(this, {1474, 116, kUpperBoxTop, 404, box});
    Place(this, {1402, 116, class3 ? 187 : 167, 404, 273});
    PlacePanel(m_pPanelCamera, 125, 73, 390, 102, box);
    if (m_pPreview && m_pPreview->m_hWnd)
        m_pPreview->MoveWindow(189, class3 ? 205 : 185, 266, 180);
    if (m_pPanelCamera && m_pPanelCamera->m_hWnd)
        m_pPanelCamera->ShowWindow(SW_SHOW);
    if (m_pPanelIpCamera && m_pPanelIpCamera->m_hWnd)
        m_pPanelIpCamera->ShowWindow(SW_HIDE);
    for (UINT id : {1836u, 1837u, 1838u, 1839u, 1042u, 1043u, 1053u, static_cast<unsigned>(IDC_CAMERA_BRIGHTNESS),
                    static_cast<unsigned>(IDC_CAMERA_CONTRAST), static_cast<unsigned>(IDC_CAMERA_AUTO_GAIN)})
        Show(this, id, true);
    // The auto-gain list and the gain bar lie on nearly the same place. Caption 1053 is set to fit
    // the list, and the bar is hidden so that the two do not overlap.
    CString agc;
    agc.LoadString(IDS_AGC);
    SetDlgItemText(1053, agc);
    Show(this, IDC_CAMERA_GAIN, false);
}

void CPage5ChannelDVR::NetworkLayout()
{
    m_bNetworkLayout = true;
    const bool bandwidth = DeviceProtocolVersion >= kIpCameraBandwidthVersion;
    // The lower box ends at 442 in both cases, 231 + 211 and 205 + 237, so the page keeps its
    // height.
    const int box = bandwidth ? 166 : 140;
    Place(this, {1474, 116, kUpperBoxTop, 404, box});
    // With the bandwidth row the lower box starts at 231 and is 211 high.
    Place(this, {1402, 116, bandwidth ? 231 : 205, 404, bandwidth ? 211 : 237});
    PlacePanel(m_pPanelIpCamera, 125, 75, 390, 155, box);
    if (m_pPreview && m_pPreview->m_hWnd)
        m_pPreview->MoveWindow(189, bandwidth ? 250 : 234, 266, 180);
    if (m_pPanelCamera && m_pPanelCamera->m_hWnd)
        m_pPanelCamera->ShowWindow(SW_HIDE);
    if (m_pPanelIpCamera && m_pPanelIpCamera->m_hWnd)
        m_pPanelIpCamera->ShowWindow(SW_SHOW);
    for (UINT id : {1836u, 1837u, 1838u, 1839u, 1042u, 1043u, 1053u, static_cast<unsigned>(IDC_CAMERA_BRIGHTNESS),
                    static_cast<unsigned>(IDC_CAMERA_CONTRAST), static_cast<unsigned>(IDC_CAMERA_GAIN),
                    static_cast<unsigned>(IDC_CAMERA_AUTO_GAIN)})
        Show(this, id, false);
}

bool CPage5ChannelDVR::ReadCamera(tagCameraEntry& entry)
{
    CWaitCursor wait;
    const bool local = entry.local;
    // Network cameras are numbered from 0 in the request: with 4 local cameras, entry 5 is asked
    // for as 1. A failed read leaves loaded false, so choosing the camera again later repeats it.
    if (!GetIndexed(local ? REQ_GET_CAMERA : REQ_GET_IP_CAMERA,
                    static_cast<uint8_t>(local ? entry.index : entry.index - m_nLocal)))
        return false;
    if (local)
        entry.camera = m_pReply->parm.camera;
    else
        entry.ipCamera = m_pReply->parm.ipCamera;
    entry.loaded = true;
    return true;
}

bool CPage5ChannelDVR::ReadSerialPorts()
{
    Request(REQ_GENERIC, 6).parm.generic = {3, 3, 0, nullptr};
    bool ok = Send();
    if (ok) {
        const tagGenericReply& g = m_pReply->parm.generic;
        // The count has to be copied before FreeCfgReply releases the reply. An empty body counts
        // as no ports.
        m_nSerialPorts = g.length > 0 && g.body ? g.body[0] : 0;
        FreeCfgReply(*m_pReply);
        for (int p = 0; p < m_nSerialPorts && ok; ++p) {
            // The request holds just the address of port, which therefore has to live until Send
            // returns.
            const uint8_t port = static_cast<uint8_t>(p);
            Request(REQ_GENERIC, 7).parm.generic = {3, 5, 1, &port};
            ok = Send();
            if (ok)
                FreeCfgReply(*m_pReply);
        }
    }
    if (m_pPanelCamera)
        m_pPanelCamera->RefillPorts(m_nSerialPorts);
    return ok;
}

bool CPage5ChannelDVR::ReadSettings()
{
    // A new reading drops the cached cameras together with their unsent edits; m_nCurrent goes to
    // -1 so that it names no entry of the empty cache.
    m_cache.clear();
    m_nCurrent = -1;
    EnableApply(false);
    m_nLocal = m_nNetwork = 0;
    if (Get(REQ_GET_CAMERA_COUNT)) {
        m_nLocal = m_pReply->parm.cameraCount.local;
        m_nNetwork = m_pReply->parm.cameraCount.network;
        m_nSetupFlag = m_pReply->parm.cameraCount.setupFlag;
    }
    m_cameraList.ResetContent();
    if (m_nLocal + m_nNetwork > 0 && m_nLocal == 0)
        NetworkLayout();
    else
        LocalLayout();
    if (m_nLocal + m_nNetwork == 0)
        return true;
    for (int i = 1; i <= m_nLocal + m_nNetwork; ++i) {
        CString number;
        number.Format("%d", i);
        m_cameraList.AddString(number);
    }
    tagCameraEntry first;
    first.index = 0;
    first.local = m_nLocal > 0;
    m_cache.push_back(first);
    m_nCurrent = 0;
    if (!ReadCamera(m_cache[0]) || !ReadSerialPorts())
        return false;
    // SetCurSel sends no selection notice, so ShowCurrent has to be called here.
    m_cameraList.SetCurSel(0);
    ShowCurrent();
    return true;
}

bool CPage5ChannelDVR::UsesEditColours(CWnd* control) const
{
    return control && control->GetDlgCtrlID() == static_cast<int>(IDC_CAMERA_TITLE_TEXT);
}

BOOL CPage5ChannelDVR::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Choosing another camera is no edit of the page.
    if (LOWORD(wParam) == IDC_CAMERA_LIST && HIWORD(wParam) == LBN_SELCHANGE)
        return CPropertyPage::OnCommand(wParam, lParam);
    return CSettingsPage::OnCommand(wParam, lParam);
}

void CPage5ChannelDVR::ShowCurrent()
{
    tagCameraEntry* entry = Current();
    if (!entry)
        return;
    // Filling the controls raises the same notices as typing. While this guard lives IsFilling
    // holds, so OnTitleChange does not mark the camera; it has to last until UpdateData(FALSE) has
    // written the title.
    CFilling filling(this);
    if (entry->local) {
        LocalLayout();
        const tagCameraSetParm& c = entry->camera;
        m_bOn = (c.flags & kCamOn) ? 1 : 0;
        // The title may fill its field with no terminating zero, so its length is bounded.
        m_strTitle = CString(c.title, static_cast<int>(strnlen(c.title, kTitleLimit)));
        m_gain.SetPos(c.picture[kGainIndex]);
        m_autoGainList.SetCurSel((c.flags & kCamAutoGain) ? 0 : 1);
        m_brightness.SetPos(c.picture[kBrightnessIndex]);
        m_contrast.SetPos(c.picture[kContrastIndex]);
        // The panel gets the address of the cached record. Inserting into m_cache can move
        // records, so ShowCurrent has to follow an insertion before the panel is used again.
        if (m_pPanelCamera)
            m_pPanelCamera->Load(&entry->camera);
    } else {
        NetworkLayout();
        const tagIpCameraSetParm& c = entry->ipCamera;
        m_bOn = (c.flags & kCamOn) ? 1 : 0;
        m_strTitle = CString(c.title, static_cast<int>(strnlen(c.title, kTitleLimit)));
        if (m_pPanelIpCamera)
            m_pPanelIpCamera->Load(&entry->ipCamera);
    }
    // Apply compares this with the on bit to decide whether to start or stop the viewer.
    m_bPreviewRunning = m_bOn != 0;
    if (m_pPreview) {
        m_pPreview->Stop();
        if (m_bOn) {
            m_pPreview->ShowMDArea(false);
            StartPreview(entry->index + 1);
        }
    }
    UpdateData(FALSE);
}

void CPage5ChannelDVR::StartPreview(int channel)
{
    if (m_pPreview)
        StartCameraPreview(*m_pPreview, channel);
}

void CPage5ChannelDVR::CollectCurrent()
{
    tagCameraEntry* entry = Current();
    if (!entry || !entry->local)
        return;
    tagCameraSetParm& c = entry->camera;
    // The on bit and the title go into the record as they change, so only the bars and the
    // auto-gain list are left to collect. Nothing is marked modified here: that is the work of the
    // change handlers.
    c.picture[kBrightnessIndex] = static_cast<uint8_t>(m_brightness.GetPos());
    c.picture[kContrastIndex] = static_cast<uint8_t>(m_contrast.GetPos());
    c.picture[kGainIndex] = static_cast<uint8_t>(m_gain.GetPos());
    if (m_autoGainList.GetCurSel() == 0)
        c.flags = static_cast<uint16_t>(c.flags | kCamAutoGain);
    else
        c.flags = static_cast<uint16_t>(c.flags & ~kCamAutoGain);
}

void CPage5ChannelDVR::ShowSetupOffMessage()
{
    PageMessageBox(IDS_NETCAM_SETUP_OFF, MB_OK);
}

void CPage5ChannelDVR::OnCameraChange()
{
    const int s = m_cameraList.GetCurSel();
    tagCameraEntry* current = Current();
    if (s < 0 || (current && s == current->index))
        return;
    // With the setup flag at 0 network cameras can't be chosen; the list goes back to the old
    // camera.
    if (m_nSetupFlag == 0 && s >= m_nLocal) {
        ShowSetupOffMessage();
        m_cameraList.SetCurSel(current ? current->index : 0);
        return;
    }
    // This must run while m_nCurrent still names the camera being left.
    CollectCurrent();
    auto at = std::find_if(m_cache.begin(), m_cache.end(), [&](const tagCameraEntry& e) { return e.index == s; });
    if (at == m_cache.end()) {
        tagCameraEntry entry;
        entry.index = s;
        entry.local = s < m_nLocal;
        // The cache stays sorted by index. With cameras 0 and 4 cached, choosing 2 inserts at
        // position 1 and moves camera 4 to position 2, so an m_nCurrent of 1 no longer means
        // camera 4 and has to be set anew.
        at = m_cache.insert(std::upper_bound(m_cache.begin(), m_cache.end(), entry,
                                             [](const tagCameraEntry& a, const tagCameraEntry& b) {
                                                 return a.index < b.index;
                                             }),
                            entry);
    }
    m_nCurrent = static_cast<int>(at - m_cache.begin());
    if (!at->loaded)
        ReadCamera(*at);
    ShowCurrent();
}

void CPage5ChannelDVR::MarkCameraModified()
{
    if (tagCameraEntry* entry = Current())
        entry->modified = true;
    MarkEdited();
}

void CPage5ChannelDVR::OnOnOff()
{
    tagCameraEntry* entry = Current();
    if (!entry)
        return;
    UpdateData(TRUE);
    uint16_t& word = FirstWord(*entry);
    word = static_cast<uint16_t>(m_bOn ? (word | kCamOn) : (word & ~kCamOn));
    MarkCameraModified();
}

void CPage5ChannelDVR::OnTitleChange()
{
    tagCameraEntry* entry = Current();
    if (!entry || IsFilling())
        return;
    CString title;
    GetDlgItemText(IDC_CAMERA_TITLE, title);
    char* field = TitleField(*entry);
    // Clearing the whole field first keeps the tail of a longer old title out of the record.
    // EM_LIMITTEXT binds typing only, so the length is still cut at kTitleLimit.
    std::memset(field, 0, 32);
    std::memcpy(field, static_cast<LPCSTR>(title), std::min(title.GetLength(), kTitleLimit));
    MarkCameraModified();
}

void CPage5ChannelDVR::CheckTrackBar(CSliderCtrl& bar, uint8_t value)
{
    // A bar is repainted for many reasons, so only a position that differs from the stored value
    // counts as an edit.
    if (!IsFilling() && bar.m_hWnd && bar.GetPos() != value)
        MarkCameraModified();
}

void CPage5ChannelDVR::OnTrackDraw(NMHDR* notify, LRESULT* result)
{
    auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(notify);
    *result = CDRF_DODEFAULT;
    // The control sends the item stages only if the first stage asks for them; the thumb's stage
    // is the one watched, since the thumb is redrawn as it moves.
    if (draw->dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (draw->dwDrawStage == CDDS_ITEMPREPAINT && draw->dwItemSpec == TBCD_THUMB) {
        tagCameraEntry* entry = Current();
        if (!entry || !entry->local)
            return;
        if (notify->idFrom == IDC_CAMERA_BRIGHTNESS)
            CheckTrackBar(m_brightness, entry->camera.picture[kBrightnessIndex]);
        else if (notify->idFrom == IDC_CAMERA_CONTRAST)
            CheckTrackBar(m_contrast, entry->camera.picture[kContrastIndex]);
        else if (notify->idFrom == IDC_CAMERA_GAIN)
            CheckTrackBar(m_gain, entry->camera.picture[kGainIndex]);
    }
}

void CPage5ChannelDVR::OnHScroll(UINT, UINT, CScrollBar* bar)
{
    tagCameraEntry* entry = Current();
    if (!entry || !entry->local || !bar)
        return;
    // MFC passes the track bar itself through the scroll bar pointer, so the window handle tells
    // which one moved; a null pointer means the page's own scroll bar.
    const HWND w = bar->m_hWnd;
    if (w == m_brightness.m_hWnd)
        CheckTrackBar(m_brightness, entry->camera.picture[kBrightnessIndex]);
    else if (w == m_contrast.m_hWnd)
        CheckTrackBar(m_contrast, entry->camera.picture[kContrastIndex]);
    else if (w == m_gain.m_hWnd)
        CheckTrackBar(m_gain, entry->camera.picture[kGainIndex]);
}

void CPage5ChannelDVR::OnAutoGainChange()
{
    tagCameraEntry* entry = Current();
    if (entry && entry->local)
        MarkCameraModified();
}

bool CPage5ChannelDVR::Apply()
{
    CBusy busy(this, true);
    // Bar positions enter the record here; before this the entry may be marked but still have the
    // old values.
    CollectCurrent();
    bool all = true;
    // One failed camera does not stop the rest from being sent.
    for (tagCameraEntry& entry : m_cache) {
        if (!entry.modified)
            continue;
        if (entry.local) {
            tagCfgRequest& req = Request(REQ_SET_CAMERA, 43);
            req.parm.camera.index = static_cast<uint8_t>(entry.index);
            req.parm.camera.camera = entry.camera;
        } else {
            const bool bandwidth = DeviceProtocolVersion >= kIpCameraBandwidthVersion;
            tagCfgRequest& req = Request(REQ_SET_IP_CAMERA, bandwidth ? 239 : 238);
            req.parm.ipCamera.index = static_cast<uint8_t>(entry.index - m_nLocal);
            req.parm.ipCamera.camera = entry.ipCamera;
        }
        const bool ok = Send();
        // The network camera's password leaves the request record.
        SecureZeroMemory(&m_pReq->parm, sizeof m_pReq->parm);
        // A camera that was not written stays marked for the next Apply.
        if (ok)
            entry.modified = false;
        all = all && ok;
    }
    m_cfgNet.AfterApply();
    // A failed camera keeps Apply enabled: it still holds changes.
    EnableApply(!all);
    if (all)
        m_bPendingFlag = false;
    // The viewer is touched only when the on bit differs from the state last noted, so applying
    // another setting does not interrupt the picture.
    tagCameraEntry* entry = Current();
    const bool on = entry && (FirstWord(*entry) & kCamOn);
    if (m_pPreview && entry) {
        if (!m_bPreviewRunning && on) {
            m_pPreview->Stop();
            ::Sleep(100);
            m_pPreview->ShowMDArea(false);
            StartPreview(entry->index + 1);
        } else if (m_bPreviewRunning && !on) {
            m_pPreview->Stop();
        }
    }
    m_bPreviewRunning = on;
    return all;
}

BOOL CPage5ChannelDVR::OnKillActive()
{
    if (m_pPreview)
        m_pPreview->Stop();
    return CSettingsPage::OnKillActive();
}

LRESULT CPage5ChannelDVR::OnCancelMsg(WPARAM, LPARAM)
{
    OnPageCancel();
    return 0;
}

void CPage5ChannelDVR::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_pPreview && m_pPreview->m_hWnd) {
        ::MapWindowPoints(m_hWnd, m_pPreview->m_hWnd, &point, 1);
        m_pPreview->PostMessage(WM_LBUTTONUP, flags, MAKELPARAM(point.x, point.y));
    }
}

void CPage5ChannelDVR::OnDestroy()
{
    if (m_pPreview) {
        m_pPreview->Stop();
        delete m_pPreview;
        // The null pointer keeps the destructor and later handlers from using the deleted viewer.
        m_pPreview = nullptr;
    }
    m_cache.clear();
    CSettingsPage::OnDestroy();
}
