// The arithmetic of an authenticity check: how the range pickers' values
// relate to recorder times, the range kept inside the recorded data, the
// progress through the range that never goes back, and the silence
// watchdog of a running check. The check dialogs of the playback and the
// archive playback programs share it.
#pragma once

#include <cstdint>
#include <functional>

// The pickers show the recorder's local wall-clock time as PC-local time
// values, so the operator sees recorder time whatever the PC's zone is.
struct tagCheckClock {
    std::function<int(int64_t)> recorderBias;    // seconds to add to a recorder time for its local time
    int recorderZoneBias = 0;                     // the recorder's zone in seconds, without daylight saving
    std::function<int(int64_t)> localUtcOffset;  // the PC's local time minus UTC at a time
    int pcStandardOffset = 0;                     // the PC's zone in seconds, without daylight saving
};

int64_t RecorderTimeToPicker(int64_t t, const tagCheckClock& clock);
int64_t PickerToRecorderTime(int64_t picker, const tagCheckClock& clock);

// Keeps [from, to] inside the recorded data [earliest, latest], with to
// after from. Expects earliest < latest.
void ClampCheckRange(int64_t& from, int64_t& to, int64_t earliest, int64_t latest);

struct tagCheckRangeUpdate {
    int64_t from = 0;         // recorder times
    int64_t to = 0;
    int64_t fromPicker = 0;   // their picker values
    int64_t toPicker = 0;
    bool moveFrom = false;    // the pickers of that end must be rewritten
    bool moveTo = false;
};

// The range the pickers ask for, clamped; an end whose clamped value shows
// differently from what its pickers hold is marked to be rewritten.
tagCheckRangeUpdate TakeCheckRange(int64_t fromPicker, int64_t toPicker, int64_t earliest, int64_t latest,
                                   const tagCheckClock& clock);

// Progress of a check through [from, to] as a percentage.
class CCheckProgress {
public:
    void Reset() { lastPercent = -1; }
    // True, with the percentage (at most 100), when time t lies further
    // into the range than anything shown since the reset; a time at or
    // before from, or an empty range, shows nothing.
    bool Advance(double t, int64_t from, int64_t to, double& percent);
    double Best() const { return lastPercent; }

private:
    double lastPercent = -1;
};

// Notices a check that no longer receives anything. The first silent
// period lengthens the wait once; a second silent period means stalled.
class CCheckWatchdog {
public:
    enum class Tick { Running, Lengthen, Stalled };

    void Start()
    {
        firstWait = true;
        framesSinceTick = -1;
    }
    void OnBlock() { ++framesSinceTick; }
    Tick OnTick();
    bool FirstWait() const { return firstWait; }

private:
    bool firstWait = true;
    int framesSinceTick = -1;  // -1: nothing since the last tick
};

// A frame's time in whole seconds.
int64_t FrameWholeSeconds(uint32_t seconds, uint32_t milliseconds);
