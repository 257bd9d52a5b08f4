// Helpers of the tests that host one settings page in a sheet of its own
// and talk to the settings peer on loopback: scripted replies, the
// requests since a mark, a tab's caption, the operator's list choice.
#pragma once

#include "framework/Framework.h"

#include "peers/CfgPeer.h"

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
