#include "moravel/media/AuthenticityCheck.h"

#include "moravel/media/DvrTime.h"

// The pickers hold PC time values whose PC-local fields are the
// recorder's wall clock. Both ways go through the time line's conversion
// (the recorder's reading t + bias(t) and its one inverse), and the PC's
// reading of a picker value likewise, so that a range taken on a
// daylight-saving change day lands where the time line shows it.
int64_t RecorderTimeToPicker(int64_t t, const tagCheckClock& clock)
{
    const int64_t wall = t + clock.recorderBias(t);
    return TimeOfClockReading(wall, clock.pcStandardOffset, clock.localUtcOffset);
}

int64_t PickerToRecorderTime(int64_t picker, const tagCheckClock& clock)
{
    const int64_t wall = picker + clock.localUtcOffset(picker);
    return TimeOfClockReading(wall, clock.recorderZoneBias, clock.recorderBias);
}

void ClampCheckRange(int64_t& from, int64_t& to, int64_t earliest, int64_t latest)
{
    if (from < earliest)
        from = earliest;
    else if (from > latest)
        from = latest - 1;
    if (to <= earliest)
        to = earliest + 1;
    else if (to > latest)
        to = latest;
    if (from >= to) {
        if (from >= latest)
            from = latest - 1;
        to = from + 1;
    }
}

tagCheckRangeUpdate TakeCheckRange(int64_t fromPicker, int64_t toPicker, int64_t earliest, int64_t latest,
                                   const tagCheckClock& clock)
{
    tagCheckRangeUpdate u;
    u.from = PickerToRecorderTime(fromPicker, clock);
    u.to = PickerToRecorderTime(toPicker, clock);
    ClampCheckRange(u.from, u.to, earliest, latest);
    u.fromPicker = RecorderTimeToPicker(u.from, clock);
    u.toPicker = RecorderTimeToPicker(u.to, clock);
    u.moveFrom = u.fromPicker != fromPicker;
    u.moveTo = u.toPicker != toPicker;
    return u;
}

bool CCheckProgress::Advance(double t, int64_t from, int64_t to, double& percent)
{
    if (to <= from)
        return false;
    double p = (t - static_cast<double>(from)) / static_cast<double>(to - from) * 100.0;
    if (p > 100)
        p = 100;
    if (p <= 0)
        return false;
    if (lastPercent >= 0 && p <= lastPercent)
        return false;
    lastPercent = p;
    percent = p;
    return true;
}

CCheckWatchdog::Tick CCheckWatchdog::OnTick()
{
    if (framesSinceTick != -1) {
        framesSinceTick = -1;
        return Tick::Running;
    }
    if (firstWait) {
        firstWait = false;
        return Tick::Lengthen;
    }
    return Tick::Stalled;
}

int64_t FrameWholeSeconds(uint32_t seconds, uint32_t milliseconds)
{
    return static_cast<int64_t>(static_cast<double>(seconds) + milliseconds * 0.001);
}
