// A second process that stands for another program of the suite: a
// top-level window with a given title that writes every WM_COPYDATA it
// receives to a file, so a test sees exactly what crossed the process line.
// Its window is of the suite's frame class, as the programs' frames are, or
// of a class of its own, as any other program could make one.
#pragma once

#include "framework/Framework.h"

#include <string>
#include <vector>

extern const char kNoticePeerSwitch[];

// In the peer process: "--notice-peer title folder id ready-event class".
int RunNoticePeer(int argc, char** argv);

// In the test: starts a peer and waits until its window exists.
class CNoticePeer {
public:
    enum class Kind { kSuiteFrame, kForeign };
    CNoticePeer(const std::string& title, const std::string& folder, const std::string& id,
                Kind kind = Kind::kSuiteFrame);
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
    std::string m_strFolder, m_strId, m_strClass;
    PROCESS_INFORMATION m_Process = {};
    HWND m_hWnd = nullptr;
};

// The peers' shared log: one line per message, the id of the receiver.
std::vector<std::string> ReadPeerLog(const std::string& folder);
