// The main panel's tree of camera groups, shown in group mode in place of
// the site tree: each group with its recorders and their channels. A click
// on a group shows it in the view (or hides it when shown); its shortcut
// menu adds, edits and deletes groups.
#pragma once

#include "framework/Framework.h"

#include "quillon/GroupFile.h"

constexpr UINT IDC_GROUP_TREE_WND = 4101;
constexpr UINT WM_GROUP_SELECT = WM_USER + 207;   // wParam 1 show / 0 hide, lParam 1-based group
constexpr UINT WM_GROUP_COMMAND = WM_USER + 208;  // wParam 0 add, 1 edit, 2 delete
constexpr UINT ID_GROUP_ADD = 32772;
constexpr UINT ID_GROUP_EDIT = 32773;
constexpr UINT ID_GROUP_DELETE = 32774;

class CGroupTree : public CTreeCtrl {
public:
    enum { kGroupHidden = 1, kGroupShown = 2, kRecorder = 4 };

    // `groups` is the main panel's table of groups; `owner` gets the
    // group messages.
    CGroupTree(CGroupList* groups, CWnd* owner);
    ~CGroupTree() override;

    BOOL CreateTree(CWnd* parent);
    void Refresh();
    void SelectGroupItem(int index, bool shown);
    // The click's work on an item (a left press remembered it).
    void ClickItem(HTREEITEM item);
    HTREEITEM GroupItem(int index) const;
    int GetItemStateImage(HTREEITEM item) const;
    int ClickedPosition() const { return m_nClicked; }
    // The 1-based position of the selected group item; 0 when nothing, or
    // a recorder or channel item, is selected.
    int SelectedGroup() const;
    // Whether a command of the shortcut menu is offered now: none while
    // the sequence runs, Add only while fewer than 16 groups exist.
    bool IsCommandEnabled(UINT id, bool onGroup) const;

    // While true, clicks and the menu's commands do nothing.
    std::function<bool()> m_sequenceRunning;

protected:
    void SetStateImage(HTREEITEM item, int image);
    int PositionOf(HTREEITEM groupItem) const;
    HTREEITEM ItemAt(CPoint point) const;
    LRESULT Tell(WPARAM w, LPARAM l);

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnClick(NMHDR* nm, LRESULT* result);
    afx_msg void OnCommandRange(UINT id);
    DECLARE_MESSAGE_MAP()

    CGroupList* m_pGroups;
    CWnd* m_pOwner;
    CMenu m_menu;
    CImageList m_images;
    int m_nClicked = 0;
    HTREEITEM m_hPressed = nullptr;
};
