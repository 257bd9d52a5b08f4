// A fixture for the settings pages: the program's frame in the test's
// process (a scripted left pane), logged in to the settings peer on
// loopback, which runs in single-port mode on its own port so that every
// request of the session reaches it. Tabs are chosen, lists changed and
// buttons pressed by messages, and message boxes answered by a thread of
// the test (OK, or the answer set for the save question).
#pragma once

#include "framework/Framework.h"

#include "tests/tessaly/shell/TessalyWindows.h"

#include "protocol/CfgProtocol.h"
#include "protocol/DeviceUtil.h"
#include "tessaly/pages/InfoListCtrl.h"
#include "tessaly/pages/Page1CamInfo.h"
#include "tessaly/pages/PropertyConfig.h"
#include "tessaly/pages/SettingsPage.h"
#include "tessaly/shell/ThemeBrushes.h"
#include "tessaly/shell/TimeZoneTables.h"
#include "tests/peers/CfgPeer.h"
#include "tests/peers/WireBuilder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// The icons of bitmap 147 as resources/tessaly/TessalySkin.txt paints them.
constexpr COLORREF kTabIconColour[9] = {
    RGB(0xD0, 0x40, 0x30), RGB(0x30, 0xA0, 0x40), RGB(0x30, 0x60, 0xD0), RGB(0xE0, 0xA0, 0x20), RGB(0xA0, 0x40, 0xC0),
    RGB(0x20, 0xA0, 0xA0), RGB(0xC0, 0x60, 0x80), RGB(0x80, 0x80, 0x20), RGB(0x40, 0x80, 0xC0),
};

class SettingsPageTest : public TessalyFrameTest {
protected:
    static constexpr uint32_t kLoopback = 0x7F000001;
    static constexpr int kDiskTab = 7;
    static constexpr const char* kPassword = "1234";

    void SetUp() override
    {
        std::memcpy(m_savedZones, g_TimeZones, sizeof(m_savedZones));
        TessalyFrameTest::SetUp();
        ASSERT_TRUE(peer.Start());
        peer.Script(REQ_GET_DEVICE_INFO, DeviceInfoReply());
        tagCfgPeerReply firewall;
        firewall.body = CWireBuilder().U32(1).U32(peer.Port()).bytes();
        peer.Script(REQ_GET_FIREWALL, firewall);
    }
    void TearDown() override
    {
        TessalyFrameTest::TearDown();
        peer.Stop();
        g_CfgDeviceKind = 0;
        std::memcpy(g_TimeZones, m_savedZones, sizeof(m_savedZones));
    }

    static tagCfgPeerReply DeviceInfoReply()
    {
        CWireBuilder body;
        body.U32(4).Text("DVR-16A", 16).Text("HW 1.0", 32).Text("2.1.4", 32).Text("SN0001", 24).U32(kLoopback);
        body.Bytes("\x00\x1a\x2b\x3c\x4d\x5e", 6).U16(0).Text("Front door", 32);
        tagCfgPeerReply info;
        info.body = body.bytes();
        return info;
    }

    // Selects the recorder (of this device kind) and logs in.
    void LogIn(bool expectSheet = true, uint32_t kind = 4)
    {
        DVR_SELECT_INFO record = MakeRecorder(kLoopback, peer.Port());
        record.listNo = kind;
        pane->Notify(WM_DEVICE_SELECTED, 0, &record);
        ::SetDlgItemTextA(view->m_hWnd, IDC_PASSWORD, kPassword);
        view->Login();
        if (expectSheet) {
            ASSERT_NE(view->GetSheet(), nullptr);
            ASSERT_FALSE(view->IsLoginPanelShown());
        }
    }

    CPropertyConfig* Sheet() { return view->GetSheet(); }
    HWND PageWindow(int index)
    {
        CPropertyPage* page = Sheet() ? Sheet()->GetPage(index) : nullptr;
        return page ? page->m_hWnd : nullptr;
    }
    CPage1CamInfo* InfoPage() { return static_cast<CPage1CamInfo*>(Sheet()->GetPage(0)); }

    // The sheet's own activation by index (as the Information page's
    // double click does).
    void ShowPage(int index)
    {
        ASSERT_NE(Sheet(), nullptr);
        Sheet()->SetActivePage(index);
        ASSERT_TRUE(Pump([&] { return Sheet() && Sheet()->GetActiveIndex() == index; }));
    }
    // A click on a tab of the sheet's tab control.
    void ClickTab(int index)
    {
        CTabCtrl* tab = Sheet()->GetTabControl();
        CRect rect;
        ASSERT_TRUE(tab->GetItemRect(index, &rect));
        const LPARAM at = MAKELPARAM(rect.CenterPoint().x, rect.CenterPoint().y);
        ::PostMessageA(tab->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessageA(tab->m_hWnd, WM_LBUTTONUP, 0, at);
    }
    // The operator picks entry `index` of a drop-down list.
    void Choose(int page, int id, int index)
    {
        HWND window = PageWindow(page);
        HWND combo = ::GetDlgItem(window, id);
        ASSERT_NE(combo, nullptr);
        ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        ::SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    }
    void Press(int page, int id)
    {
        HWND window = PageWindow(page);
        ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(window, id)));
    }
    int ComboSel(int page, int id)
    {
        return static_cast<int>(::SendDlgItemMessageA(PageWindow(page), id, CB_GETCURSEL, 0, 0));
    }
    std::string ComboText(int page, int id)
    {
        const int sel = ComboSel(page, id);
        if (sel < 0)
            return "(none)";
        char text[64] = {};
        ::SendDlgItemMessageA(PageWindow(page), id, CB_GETLBTEXT, static_cast<WPARAM>(sel),
                              reinterpret_cast<LPARAM>(text));
        return text;
    }
    bool ApplyEnabled(int page)
    {
        HWND window = PageWindow(page);
        return window && ::IsWindowEnabled(::GetDlgItem(window, IDC_PAGE_APPLY)) != FALSE;
    }

    // The Information list's content column.
    std::string Row(int row) { return std::string(InfoPage()->GetList()->GetItemText(row, 1)); }
    CPoint CellCentre(int row, int column)
    {
        CRect cell;
        InfoPage()->GetList()->GetSubItemRect(row, column, LVIR_BOUNDS, cell);
        return cell.CenterPoint();
    }
    void ClickCell(int row, int column)
    {
        HWND list = InfoPage()->GetList()->m_hWnd;
        const CPoint at = CellCentre(row, column);
        // The release waits in the queue for the list's own click tracking.
        ::PostMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        ::SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        Pump([] { return false; }, 100);
    }
    void DoubleClickCell(int row, int column)
    {
        HWND list = InfoPage()->GetList()->m_hWnd;
        const CPoint at = CellCentre(row, column);
        ::PostMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        ::SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    }

    std::vector<uint16_t> Codes()
    {
        std::vector<uint16_t> codes;
        for (const tagCfgPeerRequest& r : peer.Requests())
            codes.push_back(r.code);
        return codes;
    }
    int Count(uint16_t code)
    {
        const std::vector<uint16_t> codes = Codes();
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }
    void PumpTicks(int ticks) { Pump([] { return false; }, 1100 * ticks); }

    // Replies of the Disk Manager page.
    void ScriptDisk(uint8_t block, uint8_t mode, uint8_t warning)
    {
        tagCfgPeerReply reply;
        reply.body = {block};
        peer.Script(REQ_GET_BLOCK_PLAYBACK, reply);
        reply.body = {mode, warning};
        peer.Script(REQ_GET_DISK_MODE, reply);
    }

    // Replies of the Information page's clock (the recorder's way): the
    // zone flags (a rule index per zone), the rules' shifts in minutes and
    // the time-zone reply.
    void ScriptClock(uint32_t time, uint32_t zone, bool dst, const std::vector<uint8_t>& flags,
                     const std::vector<uint16_t>& shifts)
    {
        tagCfgPeerReply reply;
        CWireBuilder flagBody;
        flagBody.U32(static_cast<uint32_t>(flags.size()));
        for (uint8_t f : flags)
            flagBody.U8(f);
        reply.body = flagBody.bytes();
        peer.Script(REQ_GET_TIME_ZONE_FLAGS, reply);

        CWireBuilder list;
        list.U32(static_cast<uint32_t>(shifts.size()));
        for (size_t i = 0; i < shifts.size(); ++i)
            list.Text("", kTimeZoneNameSize);
        for (uint16_t shift : shifts)
            list.Text("", kTimeZoneRuleSize - 2).U16(shift);
        reply.body = list.bytes();
        peer.Script(REQ_GET_TIME_ZONE_LIST, reply);

        reply.body = CWireBuilder().U32(time).U32(zone).U32(0).U32(0).U32(dst ? 1 : 0).bytes();
        peer.Script(REQ_GET_TIME_ZONE, reply);
    }

    // Local and network cameras with their flag words, in index order.
    void ScriptCameras(uint8_t local, uint8_t network, const std::vector<uint16_t>& flags)
    {
        tagCfgPeerReply reply;
        reply.body = {local, network, 0};
        peer.Script(REQ_GET_CAMERA_COUNT, reply);
        for (size_t i = 0; i < flags.size(); ++i) {
            CWireBuilder body;
            if (i < local) {
                body.U16(flags[i]).Text("", 32).Text("", 6).U16(0);
                reply.body = body.bytes();
                peer.Queue(REQ_GET_CAMERA, reply);
            } else {
                body.U16(flags[i]).U16(0).Text("", 32 * 3 + 5 + 128).U16(0).U16(0);
                reply.body = body.bytes();
                peer.Queue(REQ_GET_IP_CAMERA, reply);
            }
        }
    }

    void LoadZones() { ASSERT_TRUE(LoadTimeZoneTables(::GetModuleHandleA(nullptr))); }
    static int ZoneWithOffset(int32_t offset)
    {
        for (int i = 0; i < kTimeZoneCount; ++i)
            if (g_TimeZones[i].offset == offset)
                return i;
        return -1;
    }

    CCfgPeer peer{kDefaultCfgFixedUser, kPassword};
    CBoxLog boxes;

private:
    TIME_ZONE_RECORD m_savedZones[kTimeZoneCount];
};
