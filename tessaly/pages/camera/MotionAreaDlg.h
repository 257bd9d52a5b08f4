// CMotionAreaDlg: the modal "Motion Area Setting" dialog in which the
// operator marks one camera's motion-detection cells on its live picture.
// The owner gives the stored area (SetGrid16) and the grid's geometry
// (SetBlockSize); after OK it reads the edited area, packed as sixteen
// 16-bit rows, from GetGrid16.
#pragma once

#include "framework/Framework.h"

#include "resources/tessaly/TessalyRes.h"
#include "tessaly/pages/camera/CameraRules.h"

class CTarqinViewer;

constexpr UINT IDC_MD_CLEAR_ALL = 1353;
constexpr UINT IDC_MD_SELECT_ALL = 1354;
constexpr UINT IDC_MD_THRESHOLD = 1507;
constexpr UINT IDC_MD_THRESHOLD_CAPTION = 1558;

class CMotionAreaDlg : public CDialog {
public:
    enum { IDD = IDD_MOTION_AREA };

    explicit CMotionAreaDlg(CWnd* parent = nullptr);
    ~CMotionAreaDlg() override;

    void SetGrid16(int channel, int threshold, const uint16_t rows[kMdRows]);
    void SetEventMode(int mode) { m_nEventMode = mode; }
    void SetBlockSize(bool custom, int columns, int rows, int cellWidth, int cellHeight);

    // The packed area: the one given, or after OK the edited one.
    const uint16_t* GetGrid16() const { return m_area; }
    int GetThreshold() const { return m_nThreshold; }
    CTarqinViewer* GetViewer() const { return m_pViewer; }

    CComboBox m_thresholdList;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void PostNcDestroy() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnThresholdChange();
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnClose();
    afx_msg void OnClearAll();
    afx_msg void OnSelectAll();
    DECLARE_MESSAGE_MAP()

private:
    int m_nEventMode = 0;
    uint16_t m_area[kMdRows] = {};
    int m_nThreshold = 0;
    int m_nChannel = 1;
    CTarqinViewer* m_pViewer;
    bool m_cells[kMdCellCount] = {};
    bool m_bPack16 = false;
};
