// The group editor's tree: every recorder of the table with its channels,
// each with a check box. At most 16 channels are checked in a group, and
// of recorders reached by dial-up only one, with one channel, since the
// program holds one dial-up line.
#pragma once

#include "framework/Framework.h"

#include "quillon/GroupFile.h"
#include "solvik/DVrInfo.h"

#include <functional>
#include <vector>

class CRecorderTable;

class CGroupCheckTree : public CTreeCtrl {
public:
    enum { kUnchecked = 1, kPartlyChecked = 2, kChecked = 3 };
    static constexpr int kMaxChannels = kGroupChannels;

    // `editing`: the group being edited (null for a new one).
    CGroupCheckTree(const tagGroupRecord* editing, CWnd* dialog);
    ~CGroupCheckTree() override;

    BOOL CreateTree(CWnd* parent, UINT id, CRecorderTable* table);
    // The click's work on a recorder or channel item, by its state.
    void ClickItem(HTREEITEM item);

    int CheckedCount() const { return m_nChecked; }
    int GetCheckState(HTREEITEM item) const;
    // The records of the recorder items, in tree order.
    const std::vector<const tagDVrInfo*>& Recorders() const { return m_recorders; }
    HTREEITEM RecorderItem(int n) const;
    HTREEITEM ChannelItem(HTREEITEM recorder, int channel) const;
    HTREEITEM MarkedDialup() const { return m_hMarked; }

    // Message boxes (an id of the string table and the box's type); tests
    // answer them.
    std::function<int(UINT text, UINT type)> m_ask;

protected:
    void Build(CRecorderTable* table);
    void SetCheckState(HTREEITEM item, int state);
    bool IsRecorderItem(HTREEITEM item) const { return item && !GetParentItem(item); }
    const tagDVrInfo* RecordOf(HTREEITEM recorderItem) const;
    static bool IsDialup(const tagDVrInfo* record) { return record && record->connection != 0; }
    void UncheckRecorder(HTREEITEM recorder, bool countChannels);
    void UpdateRecorderState(HTREEITEM recorder);
    int Ask(UINT text, UINT type);
    HTREEITEM ItemAt(CPoint point) const;

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnClick(NMHDR* nm, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    const tagGroupRecord* m_pEditing;
    CWnd* m_pDialog;
    CImageList m_images;
    std::vector<const tagDVrInfo*> m_recorders;
    int m_nChecked = 0;
    HTREEITEM m_hMarked = nullptr;
    HTREEITEM m_hPressed = nullptr;
};
