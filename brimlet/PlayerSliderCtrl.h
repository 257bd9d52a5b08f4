// The archive player's form of the skinned slider: the same colours and
// drawing, with its own mouse handling. A press in the track band and a
// drag move the thumb straight to the mouse; the volume slider makes every
// position the playback volume, and the time slider, once the recorded
// range is known, sends the playback to the released position.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/SkinSliderCtrl.h"

#include <cstdint>
#include <functional>

class CPlayerSliderCtrl : public CSkinSliderCtrl {
public:
    // Where a released, seek-armed slider sends the playback (seconds):
    // the playback thread's Locate unless another handler is set.
    using LocateHandler = std::function<void(int32_t seconds)>;

    CPlayerSliderCtrl();

    void SetVolumeSlider(bool volume) { m_bVolume = volume; }
    void SetSeekArmed(bool armed) { m_bSeekArmed = armed; }
    bool IsSeekArmed() const { return m_bSeekArmed; }
    bool IsDragging() const { return m_bDragging; }
    void SetLocateHandler(LocateHandler handler) { m_locate = std::move(handler); }

    // Sets the position the point x stands for on the track (the client
    // area less 2 pixels on the left and 3 on the right), with a redraw,
    // and returns it unrounded, kept inside the range. The volume slider
    // also makes it the playback volume.
    double PositionFromX(int x);

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    int m_nMin = 0;
    int m_nMax = 0;
    bool m_bDragging = false;
    CRect m_trackRect;
    bool m_bSeekArmed = false;
    bool m_bVolume = false;
    LocateHandler m_locate;
};
