// The ruler under the media range panel's scroll bar: the whole recorded
// range with day and hour ticks of the recorder's local time, labelled at
// least 50 pixels apart.
#pragma once

#include "framework/Framework.h"

#include <cstdint>
#include <string>
#include <vector>

class CTimeRuler : public CStatic {
public:
    enum TickKind { kDayLabelled, kDaySmall, kHourLabelled, kHourSmall };
    struct tagTick {
        int x;
        int64_t time;  // recorder time of the boundary
        TickKind kind;
        std::string label;  // empty for small ticks
    };

    CTimeRuler();
    ~CTimeRuler() override;

    void Reset();
    // The ticks of a ruler width pixels wide over [start, end].
    static std::vector<tagTick> Ticks(int width, int32_t start, int32_t end);

    int32_t rangeStart = 1;
    int32_t rangeEnd = 0;

protected:
    void DrawRuler(CDC* pDC, const CRect& rect);
    void MakePicture();

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();

    CDC pictureDC;
    CBitmap pictureBitmap;
    CBitmap* oldBitmap = nullptr;

    DECLARE_MESSAGE_MAP()
};

// Tiles skin bitmap 319 across a rectangle's width at y (from the left
// while a copy fits, then once flush right), as the panel strips do.
void TileSkinStrip(CDC* pDC, int width, int y);
