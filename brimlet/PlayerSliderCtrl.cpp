/*
 * Turns mouse presses and drags on the track into slider positions. A press captures the mouse,
 * moves follow it, and the release sets the last position and, when seeking is armed, hands a time
 * in seconds to the locate handler. Without a main window the mouse handlers do nothing.
 */
#include "framework/Framework.h"

#include "brimlet/PlayerSliderCtrl.h"

#include "brimlet/PBNetCtrl.h"
#include "brimlet/PlayerWnd.h"
#include "moravel/windows/SkinMetrics.h"

#include <algorithm>
#include <cmath>

namespace {

void LocatePlayback(int32_t seconds)
{
    if (g_pPlayerWnd)
        g_pPlayerWnd->Locate(seconds);
}

}  // namespace

BEGIN_MESSAGE_MAP(CPlayerSliderCtrl, CSkinSliderCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CPlayerSliderCtrl::CPlayerSliderCtrl() : m_locate(LocatePlayback) {}

double CPlayerSliderCtrl::PositionFromX(int x)
{
    GetClientRect(&m_trackRect);
    m_trackRect.left += 2;
    m_trackRect.right -= 3;
    m_nMin = GetRangeMin();
    m_nMax = GetRangeMax();
    const int span = std::max(1, m_trackRect.right - m_trackRect.left);
    // The added 0.5 makes the cast below round to the nearest step. On a 100 pixel track with
    // range 0 to 200, 50 pixels in gives 100.5 and the slider is set to 100.
    double v = static_cast<double>(x - m_trackRect.left) / span * (m_nMax - m_nMin) + 0.5 + m_nMin;
    // A point past either end of the track stands for that end: the thumb
    // stops there, and so do the volume and the seek.
    v = std::min(std::max(v, static_cast<double>(m_nMin)), static_cast<double>(m_nMax));
    SetPos(static_cast<int>(v));
    if (m_bVolume)
        brimlet::g_nPlaybackVolume = static_cast<int>(v);
    return v;
}

void CPlayerSliderCtrl::OnLButtonDown(UINT, CPoint point)
{
    if (!g_pPlayerWnd || !SliderMetrics::InClickBand(point.y))
        return;
    m_bDragging = true;
    SetCapture();
    PositionFromX(point.x);
}

void CPlayerSliderCtrl::OnMouseMove(UINT, CPoint point)
{
    if (!g_pPlayerWnd || !m_bDragging || !SliderMetrics::InClickBand(point.y))
        return;
    PositionFromX(point.x);
}

void CPlayerSliderCtrl::OnLButtonUp(UINT, CPoint point)
{
    if (!g_pPlayerWnd || !m_bDragging)
        return;
    m_bDragging = false;
    ReleaseCapture();
    double v = PositionFromX(point.x);
    // The slider counts hundredths of a second from the first recorded time: 1250 on a range
    // starting at 1000 gives 1012.5, cut to second 1012.
    if (m_bSeekArmed && m_locate)
        m_locate(static_cast<int32_t>(std::floor(brimlet::g_ArchiveRange.FirstTime()) + v * 0.01));
}
