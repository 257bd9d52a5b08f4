// The event log's list: an owner-data report view that shows rows the
// dialog owns, through a table of pointers to them.
#pragma once

#include "framework/Framework.h"

#include <cstdint>
#include <vector>

// One shown row of the event log.
struct tagLOGROW {
    char timeText[16];     // "%H:%M:%S"
    char description[256];
    int32_t time;          // whole seconds
    uint8_t channel;
};

class CLogListCtrl : public CListCtrl {
public:
    static constexpr int kInitialCapacity = 500;

    CLogListCtrl();
    ~CLogListCtrl() override;

    void SetRowCount(int n);
    // Adds count rows to the table in the order given; false when the table
    // could not grow (the rows stay unshown).
    bool SetRows(const tagLOGROW* const* rows, int count);
    const tagLOGROW* GetRow(int index) const;
    int RowCount() const { return used; }

protected:
    afx_msg void OnGetDispInfo(NMHDR* header, LRESULT* result);

    std::vector<const tagLOGROW*> rowTable;
    int used = 0;

    DECLARE_MESSAGE_MAP()
};
