// What the configuration view and the frame need of the left pane, the
// device-family pane: the view calls it for the selected device's node,
// the address change and the discovery pass; the frame hands it the
// site-change notices. The pane (CCamSelView) implements it; tests put a
// scripted pane in its place.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/SiteInfo.h"
#include "protocol/DiscoveryRecords.h"

#include <cstdint>

class CConfigView;
class CMsgSocket;

class CCamSelPane {
public:
    virtual ~CCamSelPane() = default;

    // The pane's discovery socket: the address change probes and asks
    // through it. Null while the pane has none.
    virtual CMsgSocket* GetMsgSocket() = 0;
    // A device node of the current list that answered discovery and is
    // connected has this address.
    virtual bool IsIpInUse(uint32_t address) = 0;
    // Report the next discovery answer from `address` to
    // view->OnAddressChanged (clearing the watch before the call); a null
    // view clears the watch.
    virtual void WatchAddress(CConfigView* view, uint32_t address) = 0;
    // Records `address` as the awaited address of the current list and,
    // with broadcast, sends a discovery request so the recorder is found
    // again there.
    virtual void ExpectNewAddress(uint32_t address, bool broadcast) = 0;
    // A discovery pass of the current list, unless a dial-up line is up.
    virtual void RefreshDiscovery() = 0;

    // The selected node: its login of `slot` (the fixed user with the
    // password; kept in the site file only with save), its ports (and
    // site-file record), its connected state and its device name.
    virtual void SavePassword(int slot, const char* password, bool save) = 0;
    virtual void SetSelectedPorts(int playbackPort, int livePort, int settingsPort) = 0;
    virtual void SetSelectedConnected(bool connected) = 0;
    virtual void SetSelectedName(const char name[32]) = 0;
    // The last device of `slot` in the site file's header.
    virtual void SetLastCam(int slot, const char serial[24], const uint8_t mac[6]) = 0;
    // Clears the current list's mark that a last device is still to be
    // selected.
    virtual void ClearLastCamPending() = 0;

    // A site-change notice of another program: the old record, then the new.
    virtual void OnCopyDataSite(const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo) = 0;
};
