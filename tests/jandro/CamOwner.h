// The owner side of a camera client in a test: a window that records what
// the client posts to it (and what it posts to this thread), with a copy
// of each lent frame slot's fields taken when it arrives. It pumps this
// thread's messages, where the client's hidden window may live too, until
// a condition holds.
#pragma once

#include "framework/Framework.h"

#include "jandro/CamProtocol.h"

#include <functional>
#include <vector>

struct tagCamEvent {
    UINT message;
    WPARAM w;
    LPARAM l;
    bool toThread;
    // WM_DVR_FRAME with a slot: its fields at arrival.
    uint16_t width, height;
    uint8_t sizeCode;
    uint32_t dataLength;
    uint8_t firstData;
    // WM_PTZ_INFO with a record: its counts (the record is released).
    uint32_t presets, entries;
};

class CCamOwner {
public:
    CCamOwner();
    ~CCamOwner();

    HWND Window() const { return m_hWnd; }
    // Called for each frame slot on arrival, after it was recorded.
    std::function<void(const jandro::tagOnLineFrame*)> onFrame;

    bool PumpUntil(const std::function<bool()>& done, DWORD guardMs = 20000);
    // Posts a marker and pumps until it arrives: what was posted before has
    // then been seen.
    void Drain();

    int Count(UINT message) const;
    int Count(UINT message, WPARAM w) const;
    std::vector<tagCamEvent> Events(UINT message) const;

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM w, LPARAM l);
    void Record(UINT message, WPARAM w, LPARAM l, bool toThread);

    HWND m_hWnd = nullptr;
    std::vector<tagCamEvent> m_events;
    bool m_bMarkerSeen = false;
};
