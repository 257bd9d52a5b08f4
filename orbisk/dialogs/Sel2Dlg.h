// CSel2Dlg: the site picker of the playback program (template 102, "DVR
// Explorer"): the operator chooses a recorder of the site tree or
// a backup file (*.dv4). Used modal (DoModal, then GetSelectedCam and
// m_strBackupExt), or hidden (Create, then AddDVR or ModifyDVR) to edit the
// site tree. It differs from the panel in what CSiteExplorerDlg gathers
// under "The form": three grids (tree kinds 0, 1 and 2, only kind 2 shown),
// the playback login (slot 1) and port, a half-second add that holds the
// mouse, and the choice that ends the dialog.
#pragma once

#include "framework/Framework.h"

#include "orbisk/dialogs/ProbeOwner.h"
#include "orbisk/dialogs/SiteExplorerDlg.h"

class CSel2Dlg : public CSiteExplorerDlg, public IProbeOwner {
public:
    static constexpr int kKinds = 3;
    static constexpr UINT kRediscoverPeriod = 30000;

    CSel2Dlg(CWnd* pOwner, bool bNoLanRoot);
    ~CSel2Dlg() override;

    void GetSelectedCam(CItemInfo* out);
    void ModifyDVR(CItemInfo* old, CItemInfo* edited, bool withLogins);
    void Refresh() override;
    void DeleteMem() override;
    int FilterModel(unsigned char* model) override;
    void RetDoxMsg(NLX_NODE* node) override;

    void GetConnectCamAndCloseDlg(CItemInfo* item) override;
    bool ReqUniQuestMsg(const CString& address) override { return CSiteExplorerDlg::ReqUniQuestMsg(address); }
    void SetProbeAddr(DWORD address) override { m_dwProbeAddr = address; }

    void CreateTree();
    void OpenTree();
    void ExecuteTree();
    void JobTree(int kind);
    void ExeColumnclick(int kind);
    void InitAndRefresh();
    void SendUdpMsg();

    CMySuperGrid* Grid(int kind) const { return GridOfKind(kind); }

    CString m_strBackupExt;  // read by the playback program after DoModal
    DWORD m_dwProbeAddr = 0;  // written by the probe dialog

protected:
    CMySuperGrid* GridOfKind(int kind) const override { return kind >= 0 && kind < kKinds ? m_pGrids[kind] : nullptr; }
    DWORD IdentityPort(const CItemInfo* item) const override { return item->port2; }
    bool HandsOverFolderFields() const override { return false; }
    UINT AddWait() const override { return 500; }
    void BeforeAddWait() override;
    void AddWaitEnded() override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // The file dialog of the backup files; tests replace it.
    virtual bool AskBackupFile(CString& path, CString& title, CString& ext);

    afx_msg void OnBtnOpenBackupFile();
    afx_msg void OnBtnTree();
    afx_msg void OnBtnTree2();
    afx_msg void OnBtnTree3();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnClose();
    afx_msg LRESULT OnGridNotice(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGridLogin(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGridClick(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    void BeginWait();
    void EndWait();

    CFont m_Font;
    CButton m_btnKind[kKinds];
    CMySuperGrid* m_pGrids[kKinds] = {};
    CStatic m_Frame;
    bool m_bWaiting = false;
    HCURSOR m_hOldCursor = nullptr;
};
