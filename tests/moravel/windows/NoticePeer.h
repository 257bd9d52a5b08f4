// A second process that stands for another program of the suite: a
// top-level window with a given title that writes every WM_COPYDATA it
// receives to a file, so a test sees exactly what crossed the process line.
#pragma once

#include "framework/Framework.h"

#include <string>
#include <vector>

extern const char kNoticePeerSwitch[];

// In the peer process: "--notice-peer title folder id ready-event".
int RunNoticePeer(int argc, char** argv);

// In the test: starts a peer and waits until its window exists.
class CNoticePeer {
public:
    CNoticePeer(const std::string& title, const std::string& folder, const std::string& id);
    ~CNoticePeer();
    bool Started() const { return m_hWnd != nullptr; }
    HWND Window() const { return m_hWnd; }
    // Closes the window and waits for the process to end.
    void Stop();
    // What the peer received: dwData, then the bytes, per message.
    struct Received {
        ULONG_PTR dwData;
        std::vector<uint8_t> bytes;
    };
    std::vector<Received> ReadReceived() const;

private:
    std::string m_strFolder, m_strId;
    PROCESS_INFORMATION m_Process = {};
    HWND m_hWnd = nullptr;
};

// The peers' shared log: one line per message, the id of the receiver.
std::vector<std::string> ReadPeerLog(const std::string& folder);
