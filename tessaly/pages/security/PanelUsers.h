// CPanelUsers: the "User Settings" tab of the Security page: the recorder's
// five accounts (the administrator and four users), each with a name, a
// password entered twice and an in-use switch, and the four users' rights
// as check boxes in a grid: "RL", "PB" and one column per camera. Names
// and passwords are kept in the scrambled form in which they travel and
// are shown only in the row edits (the password ones hide them).
#pragma once

#include "tessaly/pages/SettingsPanel.h"
#include "tessaly/pages/grid/GridCtrl.h"

#include "protocol/CfgProtocol.h"
#include "resources/tessaly/SecurityPagesRes.h"

#include <cstdint>

class CTabbedSettingsPage;

// What the Security page tells the panel of the recorder's cameras.
struct tagUserCameraInfo {
    uint8_t inUse[4];  // cameras 1 to 4: 1 in use, 0 not
    uint8_t zero[12];
    uint32_t reserved;  // 0
    uint32_t count;     // 4: with reserved, the number of camera columns
};
static_assert(sizeof(tagUserCameraInfo) == 24, "camera record of the users panel");

class CPanelUsers : public CSettingsPanel {
public:
    enum { IDD = IDD_PANEL_USERS };
    enum { kAccounts = 5, kCameraColumns = 4, kGridRows = 5, kGridColumns = 7 };
    enum { kColumnRL = 1, kColumnPB = 2, kFirstCameraColumn = 3 };
    static constexpr UINT kGridId = 305;
    static constexpr uint16_t kInUse = 0x8000;
    static constexpr uint16_t kRightRL = 0x1000;
    static constexpr uint16_t kRightPB = 0x2000;

    explicit CPanelUsers(CTabbedSettingsPage* page);
    ~CPanelUsers() override;

    // Keeps both and shows them.
    void SetUsers(tagUserCameraInfo cameras, tagUserTableParm table);
    // After a passed check: out receives the table from the controls, which
    // becomes the table held, and administratorPassword (16 bytes) the
    // administrator's password in clear; true when the table differs from
    // the one held before. A failed check returns false and leaves out and
    // administratorPassword as they are.
    bool GetUsers(tagUserTableParm* out, char* administratorPassword);
    bool WasRejected() const { return m_bRejected; }

    CGridCtrl& Grid() { return m_grid; }
    CEdit& NameEdit(int row) { return m_name[row]; }
    CEdit& PasswordEdit(int row) { return m_password[row]; }
    CEdit& ReEntryEdit(int row) { return m_reEntry[row]; }
    CButton& InUseBox(int row) { return m_inUse[row]; }

    // A row's edits and rights cells enabled by its in-use box.
    void UpdateRow(int row);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void CreateRowControls();
    bool SetupGrid();
    void ShowUsers();
    bool CheckUsers();
    bool IsNameDuplicated(int row, const CString& name) const;
    CString Text(const CEdit& edit) const;
    static bool Checked(int image) { return image == 1 || image == 3; }

    CTabbedSettingsPage* m_pPage;
    CGridCtrl m_grid;
    CImageList m_images;
    CStatic m_label[kAccounts];
    CButton m_inUse[kAccounts];
    CEdit m_name[kAccounts];
    CEdit m_password[kAccounts];
    CEdit m_reEntry[kAccounts];
    tagUserCameraInfo m_cameras{};
    tagUserTableParm m_table{};
    bool m_bRejected = false;
    int m_nFilling = 0;
};
