// The live program's Options dialog (template 141): a tab control with the
// Display page (captions, date and time formats, drawing mode) and the
// Instant Recording page (drive, folder, file format). The pages change the
// process-wide settings at once; OK stores them in the registry, Cancel
// puts back what they were when the dialog opened.
#pragma once

#include "framework/Framework.h"

#include "quillon/DisplayOptionsDlg.h"
#include "quillon/RecordOptionsDlg.h"

#include <memory>

constexpr UINT IDS_OPTIONS_NOT_SAVED = 61140;  // "The options could not be saved."

class COptionsDlg : public CDialog {
public:
    enum { IDD = 141 };
    explicit COptionsDlg(CWnd* parent = nullptr);
    ~COptionsDlg() override;

    CDisplayOptionsDlg* DisplayPage() { return m_pDisplay.get(); }
    CRecordOptionsDlg* RecordPage() { return m_pRecord.get(); }
    int CurrentTab() const { return m_nTab; }
    void SelectTab(int tab);

    // The registry values the dialog writes, as they are now; false when
    // the key cannot be opened for writing or a value not written.
    virtual bool WriteSettings();

protected:
    // Says that OK could not store the options (tests answer it).
    virtual void ShowNotSaved();
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnTabChange(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    CTabCtrl m_tab;
    int m_nTab = 0;
    std::unique_ptr<CDisplayOptionsDlg> m_pDisplay;
    std::unique_ptr<CRecordOptionsDlg> m_pRecord;

    // The settings when the dialog opened.
    bool m_bCaptionName, m_bCaptionChannel, m_bCaptionTime, m_bCaptionEvent;
    int m_nDateFormat, m_nTimeFormat, m_nRecordDriver, m_nRecordType, m_nDisplayMode;
    char m_szRecordFolder[129];
};

// Every channel window draws again in the drawing mode now set.
void ApplyDisplayMode();
