// The play speed panel at the right end of the play control panel: an
// eight-position slider from half speed to every frame unpaced. Only a
// release of the mouse on the slider chooses a step.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/SkinSliderCtrl.h"

class CPlayControlDlg;

class CPlaySpeedDlg : public CDialog {
public:
    static constexpr int kStepWidth = 1000;

    explicit CPlaySpeedDlg(CPlayControlDlg* owner);
    ~CPlaySpeedDlg() override;

    BOOL Create(CWnd* parent);
    // The step a slider position stands for: the nearest whole step,
    // halves upwards.
    static int StepOfPosition(int position);

    int Step() const { return m_nStep; }
    void SetStep(int step) { m_nStep = static_cast<BYTE>(step); }
    CSkinSliderCtrl& Slider() { return m_slider; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSpeedReleased(NMHDR* header, LRESULT* result);

    CPlayControlDlg* m_pOwner;
    BYTE m_nStep = 1;
    CSkinSliderCtrl m_slider;
    CBrush m_background;

    DECLARE_MESSAGE_MAP()
};
