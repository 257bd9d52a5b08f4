// The group editor: a group's name and, in a tree of the table's
// recorders, the channels it shows. OK writes the group into the table of
// groups: a new one after the others, an edited one in its place.
#pragma once

#include "framework/Framework.h"

#include "quillon/GroupCheckTree.h"
#include "quillon/GroupFile.h"

#include <memory>

class CRecorderTable;

constexpr UINT IDD_GROUP_EDIT = 137;
constexpr UINT IDC_GROUP_NAME = 1024;
constexpr UINT IDC_GROUP_TREE = 4101;
constexpr int kMaxGroupName = 31;

class CGroupEditDlg : public CDialog {
public:
    // An empty name adds a group, another one edits the group of that name.
    CGroupEditDlg(CGroupList* groups, CRecorderTable* table, LPCSTR name, CWnd* parent = nullptr);
    ~CGroupEditDlg() override;

    CGroupCheckTree* Tree() { return m_pTree.get(); }
    bool IsEditing() const { return m_bEditing; }
    // Message boxes (string id, type); tests answer them.
    std::function<int(UINT text, UINT type)> m_ask;

    void OnOK() override;

protected:
    BOOL OnInitDialog() override;
    void LayoutControls(int cx, int cy);
    int Ask(UINT text, UINT type);
    int FindGroup(const CString& name) const;
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    CGroupList* m_pGroups;
    CRecorderTable* m_pTable;
    CString m_strName;
    CString m_strPrevious;
    bool m_bEditing;
    bool m_bInitialised = false;
    std::unique_ptr<CGroupCheckTree> m_pTree;
};
