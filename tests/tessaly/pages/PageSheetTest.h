// Helpers of the tests that host one settings page in a sheet of its own
// and talk to the settings peer on loopback: the fixture, scripted replies,
// the requests since a mark, a tab's caption, the operator's list choice.
#pragma once

#include "framework/Framework.h"

#include "peers/CfgPeer.h"
#include "protocol/CfgProtocol.h"
#include "protocol/DeviceUtil.h"
#include "support/Gtest.h"
#include "support/PageHost.h"
#include "support/WindowCapture.h"
#include "tessaly/shell/CfgSession.h"

#include <cstring>

#include <memory>
#include <string>
#include <vector>

inline tagCfgPeerReply CfgBody(const std::vector<uint8_t>& body, uint16_t status = 0)
{
    tagCfgPeerReply r;
    r.status = status;
    r.body = body;
    return r;
}

inline tagCfgPeerReply CfgStatus(uint16_t status)
{
    tagCfgPeerReply r;
    r.status = status;
    return r;
}

inline std::vector<tagCfgPeerRequest> RequestsSince(CCfgPeer& peer, size_t mark)
{
    std::vector<tagCfgPeerRequest> all = peer.Requests();
    return std::vector<tagCfgPeerRequest>(all.begin() + static_cast<long>(mark < all.size() ? mark : all.size()), all.end());
}

inline std::vector<uint16_t> CodesOf(const std::vector<tagCfgPeerRequest>& requests)
{
    std::vector<uint16_t> out;
    for (const tagCfgPeerRequest& r : requests)
        out.push_back(r.code);
    return out;
}

// The first request of the code since the mark, or null.
inline std::unique_ptr<tagCfgPeerRequest> FindRequest(CCfgPeer& peer, size_t mark, uint16_t code)
{
    for (const tagCfgPeerRequest& r : RequestsSince(peer, mark))
        if (r.code == code)
            return std::make_unique<tagCfgPeerRequest>(r);
    return nullptr;
}

inline std::string TabText(CTabCtrl& tabs, int i)
{
    char text[64] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    tabs.GetItem(i, &item);
    return text;
}

// The operator's choice in a list: the selection and its change notice.
inline void ChooseItem(CComboBox& list, int item)
{
    list.SetCurSel(item);
    ::SendMessage(::GetParent(list.m_hWnd), WM_COMMAND, MAKEWPARAM(list.GetDlgCtrlID(), CBN_SELCHANGE),
                  reinterpret_cast<LPARAM>(list.m_hWnd));
}

inline std::string WindowText(HWND w)
{
    char text[256] = {};
    ::GetWindowTextA(w, text, sizeof(text));
    return text;
}

inline uint32_t BigEndian32(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t{b.at(at)} << 24) | (uint32_t{b.at(at + 1)} << 16) | (uint32_t{b.at(at + 2)} << 8) | b.at(at + 3);
}

inline uint16_t BigEndian16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>((b.at(at) << 8) | b.at(at + 1));
}

// One page in a sheet of its own in a host window, with no recorder
// behind it.
template <class TPage>
class PageInSheetTest : public ::testing::Test {
protected:
    void SetUp() override { MakeSheet(); }
    void TearDown() override { DestroySheet(); }

    void MakeSheet()
    {
        host = std::make_unique<CPageHost>();
        page = new TPage;
        pageObject.reset(page);
        sheet = std::make_unique<CPropertySheet>();
        sheet->AddPage(page);
        ASSERT_TRUE(sheet->Create(host.get(), WS_CHILD | WS_VISIBLE));
        PumpUntil([] { return false; }, 50);
        ASSERT_TRUE(page->m_hWnd);
    }
    void DestroySheet()
    {
        sheet.reset();
        pageObject.reset();
        host.reset();
    }

    std::unique_ptr<CPageHost> host;
    std::unique_ptr<CPropertySheet> sheet;
    std::unique_ptr<CPropertyPage> pageObject;
    TPage* page = nullptr;
};

// One page in a sheet of its own, logged in to the settings peer with the
// password "4321". ScriptRecorder runs before the sheet is made, so the
// page's first activation reads what it scripts.
template <class TPage>
class PageSheetTest : public PageInSheetTest<TPage> {
protected:
    static constexpr const char* kPagePassword = "4321";

    void SetUp() override
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        ASSERT_TRUE(peer.Start());
        std::memset(&g_SessionDevice, 0, sizeof(g_SessionDevice));
        g_SessionDevice.ip = 0x7F000001;
        g_SessionDevice.port3 = peer.Port();
        g_SessionDevice.listNo = kRecorderDeviceKind;
        g_SessionPassword = kPagePassword;
        g_CfgDeviceKind = kRecorderDeviceKind;
        g_CfgErrorPending = false;
        ScriptRecorder();
        if (this->HasFatalFailure())
            return;
        this->MakeSheet();
    }
    void TearDown() override
    {
        this->DestroySheet();
        peer.Stop();
        g_CfgDeviceKind = 0;
        g_CfgErrorPending = false;
    }
    virtual void ScriptRecorder() {}

    CCfgPeer peer{kDefaultCfgFixedUser, kPagePassword};
};
