// The strip chart at the top of the media range panel: a time scale and,
// per channel row, where the recorder recorded in the view (blue, red after
// an input alarm, amber after motion), worked out from the event log; a
// play mark the operator drags and releases to jump there.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/EventList.h"
#include "moravel/windows/TraceFile.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class CMediaRangeDlg;

class CEventTimeline : public CStatic {
public:
    static constexpr int kRows = 4;
    static constexpr int kScaleHeight = 30;
    static constexpr COLORREF kColours[3] = {RGB(15, 56, 164), RGB(255, 15, 56), RGB(255, 213, 75)};
    static constexpr COLORREF kPlayMarkColour = RGB(53, 12, 25);
    static constexpr COLORREF kFrameColour = RGB(6, 17, 40);

    // Per column and row: what was found and drawn.
    struct tagCell {
        uint8_t event[kRows];  // 0 nothing, 1 input alarm, 2 motion; once drawn the colour index
        uint8_t level[kRows];  // 0 not recorded, 1..7 recorded
    };
    // One tick of the time scale.
    struct tagScaleTick {
        int64_t time;
        int x;
        int length;
        std::string label;  // empty: no label
        int labelY;
        bool clampLeft;     // a label that would start at or left of 0 starts at 2
    };

    CEventTimeline();
    ~CEventTimeline() override;

    void Redraw(bool logUpdate, uint32_t span);
    void SetPlayTime(int32_t time);
    void SetChannels(int count, const uint8_t* list);
    void Reset();

    // The ticks of a scale width pixels wide for the view.
    static std::vector<tagScaleTick> ScaleTicks(int width, int32_t viewStart, uint32_t span);
    static uint8_t LevelByte(int value);
    // The column of a time (clipped to 0..width).
    int ColumnOf(double t) const;
    // What the composed picture shows at a point of the client area.
    COLORREF PictureAt(int x, int y);
    // The y of channel row k's first drawn line in the client area.
    static int RowTop(int k) { return kScaleHeight + 4 + 15 * k; }

    // The view, read and written by the media range panel.
    int32_t viewStart = 1;
    int32_t viewEnd = 0;
    int32_t cursor = 0;
    int width = 0;
    std::vector<tagCell> cells;
    uint32_t span = 0;
    int channelCount = kRows;
    uint8_t channels[kRows] = {1, 2, 3, 4};
    bool dragging = false;
    CMediaRangeDlg* owner = nullptr;
    // Held while the view or the cells change or are read from the
    // network thread (a redraw frees and remakes the cells).
    std::recursive_mutex viewLock;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);

    void MakePictures();
    void FreePictures();
    void DrawScale(CDC* pDC, int clientWidth);
    bool ScanLog(CEventList::Position first, int alarm[kRows]);
    void EventPass(CEventList::Position first, bool stopPeriod, int alarm[kRows]);
    void MarkRecorded(double from, double to, int row, int level);
    void DrawStrip(double from, double to, int row, int alarm);
    void DrawEventMark(double time, int row, int kind);
    void DrawColumn(int column, int row, int colourIndex);
    void DrawPlayMark(int x);
    int RowOf(uint8_t channel) const;
    void Trace(const tagEVENTITEM& item);

    CDC pictureDC;
    CBitmap pictureBitmap;
    CBitmap* oldPicture = nullptr;
    CDC markDC;
    CBitmap markBitmap;
    CBitmap* oldMark = nullptr;
    CDC* area = nullptr;  // the channel area while a redraw draws into it
    CTraceFile trace{"log_trace.txt"};  // open while a redraw scans the log

    DECLARE_MESSAGE_MAP()
};

// The trace's name for an event code.
const char* EventName(uint32_t code);
