/*
 * Edits a grid of motion cells over a live picture. SetGrid16 unpacks the stored rows into
 * m_cells, OnInitDialog hands those to the viewer, the viewer then holds the edits, and OnOK packs
 * its cells back into m_area. SetGrid16 and SetBlockSize have to run before the dialog is opened,
 * because the window setup and the packing use what they store. Cancelling leaves m_area as it was
 * given.
 */
#include "framework/Framework.h"

#include "tessaly/pages/camera/MotionAreaDlg.h"

#include "protocol/DeviceUtil.h"
#include "tessaly/pages/camera/CameraPreview.h"
#include "vistrel/TarqinViewer.h"

#include <cstdio>
#include <cstring>

BEGIN_MESSAGE_MAP(CMotionAreaDlg, CDialog)
    ON_CBN_SELCHANGE(IDC_MD_THRESHOLD, OnThresholdChange)
    ON_WM_LBUTTONUP()
    ON_WM_CLOSE()
    ON_BN_CLICKED(IDC_MD_CLEAR_ALL, OnClearAll)
    ON_BN_CLICKED(IDC_MD_SELECT_ALL, OnSelectAll)
END_MESSAGE_MAP()

CMotionAreaDlg::CMotionAreaDlg(CWnd* parent) : CDialog(IDD, parent), m_pViewer(new CTarqinViewer(false, true)) {}

CMotionAreaDlg::~CMotionAreaDlg()
{
    // A dialog that never had a window still owns its viewer.
    delete m_pViewer;
}

void CMotionAreaDlg::SetGrid16(int channel, int threshold, const uint16_t rows[kMdRows])
{
    m_nChannel = channel;
    m_nThreshold = threshold;
    // The size is taken from the member: rows is only a pointer here, and sizeof would give the
    // pointer's size.
    std::memcpy(m_area, rows, sizeof m_area);
    UnpackMdGrid(m_area, m_cells);
}

void CMotionAreaDlg::SetBlockSize(bool custom, int columns, int rows, int cellWidth, int cellHeight)
{
    // OnOK packs the viewer's cells only for a grid wider than 8 columns.
    m_bPack16 = columns > 8;
    m_pViewer->SetMdBlockSize(custom, columns, rows, cellWidth, cellHeight);
}

void CMotionAreaDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MD_THRESHOLD, m_thresholdList);
}

BOOL CMotionAreaDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CWnd* owner = GetParent() ? GetParent() : AfxGetMainWnd();
    if (owner && owner->m_hWnd) {
        CRect rc;
        owner->GetWindowRect(&rc);
        MoveWindow(rc.left + 187, rc.top + 160, 380, 320);
    } else {
        MoveWindow(187, 160, 380, 320);
    }
    // Without the threshold controls, the four buttons close up into one row under the picture,
    // which ends at 6 + 240 = 246.
    if (m_nEventMode == 1) {
        for (UINT id : {IDC_MD_THRESHOLD_CAPTION, IDC_MD_THRESHOLD})
            if (CWnd* w = GetDlgItem(id))
                w->ShowWindow(SW_HIDE);
        struct {
            UINT id;
            int x, w;
        } buttons[] = {{IDC_MD_CLEAR_ALL, 24, 80}, {IDC_MD_SELECT_ALL, 108, 100}, {IDOK, 212, 51}, {IDCANCEL, 266, 80}};
        for (const auto& b : buttons)
            if (CWnd* w = GetDlgItem(b.id))
                w->MoveWindow(b.x, 262, b.w, 23);
    }
    m_pViewer->Init(m_hWnd);
    m_pViewer->MoveWindow(9, 6, 352, 240);
    m_pViewer->Stop();
    m_pViewer->ShowMDArea(true);
    m_pViewer->SetMDAreaValue(m_cells);
    StartCameraPreview(*m_pViewer, m_nChannel);
    if (m_thresholdList.m_hWnd)
        m_thresholdList.SetCurSel(m_nThreshold);
    return TRUE;
}

void CMotionAreaDlg::OnThresholdChange()
{
    m_nThreshold = m_thresholdList.GetCurSel();
}

void CMotionAreaDlg::OnLButtonUp(UINT flags, CPoint point)
{
    // A drag that leaves the picture ends where the button comes up; the
    // viewer takes the point in its own coordinates.
    if (m_pViewer && m_pViewer->m_hWnd) {
        ::MapWindowPoints(m_hWnd, m_pViewer->m_hWnd, &point, 1);
        m_pViewer->PostMessage(WM_LBUTTONUP, flags, MAKELPARAM(point.x, point.y));
    }
}

void CMotionAreaDlg::OnClose()
{
    // The default handling of WM_CLOSE goes on to the cancel command, so Stop runs again in
    // OnCancel.
    m_pViewer->Stop();
    CDialog::OnClose();
}

void CMotionAreaDlg::OnClearAll()
{
    // Only the viewer's cells change; m_area waits for OK, so Cancel still undoes this.
    bool cells[kMdCellCount] = {};
    m_pViewer->SetMDAreaValue(cells);
}

void CMotionAreaDlg::OnSelectAll()
{
    bool cells[kMdCellCount];
    std::fill(cells, cells + kMdCellCount, true);
    m_pViewer->SetMDAreaValue(cells);
}

void CMotionAreaDlg::OnOK()
{
    m_pViewer->Stop();
    std::memset(m_area, 0, sizeof m_area);
    if (m_bPack16)
        PackMdGrid(m_pViewer->m_mdArea, m_area);
    char line[32];
    std::snprintf(line, sizeof line, "OnOK %d, \n", m_pViewer->m_mdArea[0] ? 1 : 0);
    ::OutputDebugStringA(line);
    CDialog::OnOK();
}

void CMotionAreaDlg::OnCancel()
{
    m_pViewer->Stop();
    CDialog::OnCancel();
}

void CMotionAreaDlg::PostNcDestroy()
{
    // The null pointer keeps the destructor from deleting the viewer twice. Since the viewer ends
    // here, OnOK must have copied its cells into m_area already.
    delete m_pViewer;
    m_pViewer = nullptr;
    CDialog::PostNcDestroy();
}
