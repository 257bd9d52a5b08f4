// The printed page of a still picture: a dated form with the picture
// enlarged into a 140.8 x 96 mm box, the channel, recording date and event
// rows, and the memo below them. Composed on any device context (the
// printer's, or a memory or metafile context), in 0.1 mm units.
#pragma once

#include "framework/Framework.h"

struct tagPrintPage {
    const void* picture = nullptr;     // bottom-up rows, as the header says
    BITMAPINFOHEADER header = {};
    int channel = 0;
    CString timeText;
    CString eventText;                 // empty: no event
    CString memo;                      // lines end in CR LF
    int month = 1;                     // the printing date
    int day = 1;
    int year = 0;                      // two digits
    // Window texts of the form.
    CString dateLabel;                 // "Printing Date : "
    CString channelLabel;              // "Channel"
    CString recordingLabel;            // "Recording Date"
    CString eventLabel;                // "Event "
    CString memoLabel;                 // "Memo"
};

// Layout of the form in 0.1 mm, y growing upward, relative to a corner
// 25 mm right of and 40 mm below the printable area's corner.
struct tagPrintLayout {
    static constexpr int kOriginX = -250;
    static constexpr int kOriginY = 400;
    static constexpr int kFontHeight = 36;
    static constexpr int kDateRight = 1490;
    static constexpr int kFrameLeft = 0;
    static constexpr int kFrameTop = -100;
    static constexpr int kFrameRight = 1550;
    static constexpr int kFrameBottom = -1650;
    static constexpr int kPictureX = 71;
    static constexpr int kPictureY = -120;
    static constexpr int kPictureWidth = 1408;
    static constexpr int kPictureHeight = -960;
    static constexpr int kRowsX = 10;
    static constexpr int kValuesX = 385;
    static constexpr int kMemoX = 20;
    static constexpr int kMemoRuleY = -1295;
    static constexpr int kMemoLineStep = 50;
};

// Draws the page; the device context's state is restored afterwards.
void ComposePrintPage(CDC* dc, const tagPrintPage& page);

// One document "Brimlet Image Print" of one page on the printer. False when
// the document could not be started or the page failed (the document is
// then aborted).
bool PrintPicturePage(CDC* printer, const tagPrintPage& page);
