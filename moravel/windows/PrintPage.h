// The printed page of a still picture: a dated form with the picture
// enlarged into a 140.8 x 96 mm box, the recorder (when named), channel,
// recording date and event rows, the memo below them and, when the picture
// was recorded with text input, that text in a box of its own. Composed on any device context (the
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
    // The playback program's additions; each left empty is not printed.
    CString userLine;                  // "User Name : " and the name, top left
    CString dateLine;                  // the whole date text, instead of the label and m/d/y
    CString dvrLabel;                  // "DVR Name": a row before the channel's
    CString dvrName;
    CString channelText;               // the channel's name, instead of its number
    CString textLabel;                 // "Text"
    CString text;                      // text input, lines end in LF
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
    static constexpr int kMemoRuleY = -1295;  // with the three rows of the archive player
    static constexpr int kMemoLineStep = 50;
    static constexpr int kRowsTop = -1100;
    static constexpr int kRowHeight = 50;
    static constexpr int kTextOriginY = 200;  // a page with text starts 20 mm higher
    static constexpr int kTextLabelY = -1675;
};

// Draws the page; the device context's state is restored afterwards.
void ComposePrintPage(CDC* dc, const tagPrintPage& page);

// One document of one page on the printer, named `document`. False when
// the document could not be started or the page failed (the document is
// then aborted).
bool PrintPicturePage(CDC* printer, const tagPrintPage& page, const char* document = "Brimlet Image Print");
