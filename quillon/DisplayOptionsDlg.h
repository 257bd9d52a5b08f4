// The Display page of the Options dialog (template 142): the captions of
// the channel windows, the date and time formats and the drawing mode,
// each changed at once.
#pragma once

#include "framework/Framework.h"

constexpr UINT IDC_OPT_CAPTION_NAME = 1055;
constexpr UINT IDC_OPT_CAPTION_CHANNEL = 1056;
constexpr UINT IDC_OPT_CAPTION_TIME = 1057;
constexpr UINT IDC_OPT_CAPTION_EVENT = 1058;
constexpr UINT IDC_OPT_SELECT_ALL = 1059;
constexpr UINT IDC_OPT_UNSELECT_ALL = 1060;
constexpr UINT IDC_OPT_FONT = 1061;
constexpr UINT IDC_OPT_FONT_TEXT = 1062;
constexpr UINT IDC_OPT_DIRECTX = 1063;
constexpr UINT IDC_OPT_DATE_FORMATS = 1064;
constexpr UINT IDC_OPT_TIME_FORMATS = 1065;

class CDisplayOptionsDlg : public CDialog {
public:
    enum { IDD = 142 };
    explicit CDisplayOptionsDlg(CWnd* parent = nullptr);

    BOOL m_bName = FALSE;
    BOOL m_bChannel = FALSE;
    BOOL m_bTime = FALSE;
    BOOL m_bEvent = FALSE;
    BOOL m_bDirectX = FALSE;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void SetCaptions(bool on);
    afx_msg void OnCaptionCheck(UINT id);
    afx_msg void OnSelectAll();
    afx_msg void OnUnselectAll();
    afx_msg void OnDirectX();
    afx_msg void OnDateFormat();
    afx_msg void OnTimeFormat();
    DECLARE_MESSAGE_MAP()
};
