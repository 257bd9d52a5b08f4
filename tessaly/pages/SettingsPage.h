// CSettingsPage: the base of every page of the settings sheet. It holds
// what the pages share and runs their common cycle once for all of them:
//
// - Activation (OnSetActive): mouse captured and wait cursor, the page's
//   get chain (ReadSettings), cursor and capture back, Apply disabled, then
//   the framework's activation (controls refreshed from the members).
// - Editing: a change notice of an edit, list, combo box, up-down control,
//   date-time picker or in-place list edit enables Apply (MarkEdited);
//   notices caused by the page's own filling of its controls do not.
// - Apply (button 1271, or Apply()): capture and wait cursor, the control
//   values into the members with validation (nothing is sent when that
//   fails), the page's set chain (WriteSettings), and after a whole chain
//   AfterApply and Apply disabled; after a failed one Apply stays enabled.
// - Leaving (OnKillActive): the client's socket closed; with pending
//   changes the question "Do you want to save your settings?" and Apply on
//   OK; Apply disabled and the page's flag cleared; the framework's
//   deactivation (validation may keep the page).
// - Cancel (1272) ends the session through CConfigView::OnCancelBtn; OK
//   (1273, hidden) applies pending changes first and ends it through
//   CConfigView::OnOkBtn.
// - Colours: dark background; edits light, statics light text on dark.
//
// A request that fails is not reported by the page: the client raises the
// settings-error pair and the view shows it and ends the session.
#pragma once

#include "framework/Framework.h"

#include "protocol/CfgProtocol.h"
#include "resources/tessaly/TessalyRes.h"
#include "tessaly/pages/controls/SkinButton.h"
#include "tessaly/shell/CfgNetCtrl.h"

#include <cstdint>
#include <memory>
#include <vector>

class CConfigView;

constexpr UINT IDC_PAGE_APPLY = 1271;
constexpr UINT IDC_PAGE_CANCEL = 1272;
constexpr UINT IDC_PAGE_OK = 1273;

class CSettingsPage : public CPropertyPage {
    DECLARE_DYNAMIC(CSettingsPage)
public:
    explicit CSettingsPage(UINT nIDTemplate);
    ~CSettingsPage() override;

    void SetConfigView(CConfigView* view) { m_pConfigView = view; }
    CConfigView* GetConfigView() const { return m_pConfigView; }

    // Where the page's buttons sit, in the page's client pixels.
    static constexpr int kButtonTop = 495;
    static constexpr int kButtonWidth = 70;
    static constexpr int kButtonHeight = 25;

    // The pending-change state: Apply enabled, or the page's own flag.
    bool HasPendingChanges() const;
    // What the panels of a tab-holder page call when the operator changed
    // something (true), and what the page calls when nothing is pending.
    void SetModifiedFlag(bool modified);
    // The operator's Apply; true when the whole set chain succeeded.
    virtual bool Apply();

    // The last activation's get chain ran to its end.
    bool LastReadSucceeded() const { return m_bLastReadOk; }

protected:
    // The page's requests, each a fixed chain that stops at its first
    // failure (write them as `return A() && B();`). ReadSettings puts what
    // it read into the members and controls; WriteSettings sends the
    // members. Both return whether the whole chain succeeded.
    virtual bool ReadSettings() { return true; }
    virtual bool WriteSettings() { return true; }
    // Runs after leaving's question, before the framework's deactivation.
    virtual void OnLeaving() {}

    // The set chain of an Apply: WriteSettings, with the refusals and the
    // writes that went through counted afresh. When a write fails after
    // others went through, the operator is told which ones did: they stay
    // applied on the recorder. Returns the chain's result.
    bool RunWrites();
    // A value the page does not send (the write has said why): the chain
    // goes on, but the Apply does not count as done and the page stays
    // modified, so the value is checked again at the next Apply.
    void RefuseValue() { m_bRefused = true; }
    bool WasRefused() const { return m_bRefused; }
    // A write of the chain went through; name: what it set, as the
    // operator knows it (a tab's caption, a camera).
    void NoteApplied(UINT nameId);
    void NoteApplied(const CString& name);
    // "Camera n" (n from 1), as the pages name a camera's settings.
    static CString CameraName(int number);

    // Request helpers over the page's own client and records. Request
    // fills m_pReq for a code: flags 0, length 32 + payloadLength, the
    // fixed user name and the login password, the payload cleared.
    tagCfgRequest& Request(uint16_t code, uint32_t payloadLength = 0);
    // Sends m_pReq; the reply lands in m_pReply (cleared first).
    bool Send();
    // A get request without payload, or with the one index byte.
    bool Get(uint16_t code);
    bool GetIndexed(uint16_t code, uint8_t index);

    // The page's own message box, with the view's status check paused.
    int PageMessageBox(UINT textId, UINT type);
    int PageMessageBox(LPCSTR text, UINT type);

    // Controls from the members without counting as the operator's edit.
    void RefreshControls();
    // Members from the controls with validation (the status check paused
    // around a validation message); false keeps everything as it is.
    bool TakeControlValues();

    void EnableApply(bool enable);
    // An edit by the operator: Apply enabled and repainted.
    virtual void MarkEdited();
    bool IsFilling() const { return m_nFilling > 0; }

    // Knobs of the cycle for pages that differ.
    bool m_bCaptureWhileReading = true;   // false: the wait cursor only
    bool m_bStayOnFailedApply = false;    // leaving keeps the page when Apply fails
    bool m_bDisableApplyAfterFailedRead = true;
    bool m_bDisableApplyBeforeSending = false;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    afx_msg void OnApplyBtn();
    afx_msg void OnPageOk();
    afx_msg void OnPageCancel();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

    // Statics that take the edit colours (read-only fields a page names).
    virtual bool UsesEditColours(CWnd* control) const;

    // Counts the page's own filling of its controls.
    class CFilling {
    public:
        explicit CFilling(CSettingsPage* page) : m_page(page) { ++m_page->m_nFilling; }
        ~CFilling() { --m_page->m_nFilling; }
        CFilling(const CFilling&) = delete;
        CFilling& operator=(const CFilling&) = delete;

    private:
        CSettingsPage* m_page;
    };
    // The mouse captured to the page (when asked) and the wait cursor,
    // both given back at the end of the scope.
    class CBusy {
    public:
        CBusy(CWnd* page, bool capture);
        ~CBusy();
        CBusy(const CBusy&) = delete;
        CBusy& operator=(const CBusy&) = delete;

    private:
        CWnd* m_page;
        bool m_bCaptured = false;
        HCURSOR m_hOld = nullptr;
    };

    CConfigView* m_pConfigView = nullptr;
    CCfgNetCtrl m_cfgNet;
    std::unique_ptr<tagCfgRequest> m_pReq;
    CfgReplyPtr m_pReply;  // every reply of the page; what one leaves goes with the next
    CSkinButton m_okBtn;
    CSkinButton m_applyBtn;
    CSkinButton m_cancelBtn;
    bool m_bPendingFlag = false;  // the page's own flag beside Apply
    bool m_bLastReadOk = false;

private:
    void ReportPartlyApplied();

    int m_nFilling = 0;
    bool m_bRefused = false;
    std::vector<CString> m_applied;  // in the chain's order
};
