/*
 * Draws a form with GDI and sends it to a printer as a one-page document. PrintPicturePage opens
 * the document and the page, has ComposePrintPage draw on the printer's context, then ends or
 * aborts the job. Going down the page means more negative y. The number of table rows decides
 * where the memo starts, while the text input hangs at a fixed place below the frame.
 */
#include "framework/Framework.h"

#include "moravel/windows/PrintPage.h"

#include "moravel/media/MemoRule.h"

#include <string>

namespace {

void Text(CDC* dc, int x, int y, const CString& text)
{
    dc->TextOut(x, y, text, text.GetLength());
}

void Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

}  // namespace

void ComposePrintPage(CDC* dc, const tagPrintPage& page)
{
    using L = tagPrintLayout;
    const bool withText = !page.text.IsEmpty();
    const int saved = dc->SaveDC();
    dc->SetMapMode(MM_LOMETRIC);
    dc->SetWindowOrg(L::kOriginX, withText ? L::kTextOriginY : L::kOriginY);

    CFont font;
    font.CreateFont(L::kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
    CFont* oldFont = dc->SelectObject(&font);
    dc->SetTextColor(RGB(0, 0, 0));

    dc->SetTextAlign(TA_LEFT | TA_TOP);
    if (!page.userLine.IsEmpty())
        Text(dc, 0, 0, page.userLine);
    CString date = page.dateLine;
    if (date.IsEmpty())
        date.Format("%s : %02d/%02d/%02d", static_cast<LPCSTR>(page.dateLabel), page.month, page.day, page.year);
    // Right alignment makes the date end at 1490 whatever its length. Left alignment must come
    // back, as the later texts are placed by their left edge.
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    Text(dc, L::kDateRight, 0, date);
    dc->SetTextAlign(TA_LEFT | TA_TOP);

    // The rows of the table: the recorder's when it is named, then the
    // channel, the recording date and the events.
    CString channel = page.channelText;
    if (channel.IsEmpty())
        channel.Format("%d", page.channel);
    struct Row {
        const CString* label;
        const CString* value;
    };
    // Four is the most that can be filled: the optional recorder row and the three fixed ones. The
    // rows only point at their strings, so channel has to outlive them.
    Row rows[4];
    int count = 0;
    if (!page.dvrLabel.IsEmpty())
        rows[count++] = {&page.dvrLabel, &page.dvrName};
    rows[count++] = {&page.channelLabel, &channel};
    rows[count++] = {&page.recordingLabel, &page.timeText};
    rows[count++] = {&page.eventLabel, &page.eventText};
    // Three rows give -1100 - 150 = -1250, four give -1300; the row rules, the divider and the
    // memo follow from it.
    const int rowsBottom = L::kRowsTop - L::kRowHeight * count;

    CPen pen(PS_SOLID, 2, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    Line(dc, L::kFrameLeft, L::kFrameTop, L::kFrameRight, L::kFrameTop);
    Line(dc, L::kFrameRight, L::kFrameTop, L::kFrameRight, L::kFrameBottom);
    Line(dc, L::kFrameRight, L::kFrameBottom, L::kFrameLeft, L::kFrameBottom);
    Line(dc, L::kFrameLeft, L::kFrameBottom, L::kFrameLeft, L::kFrameTop);
    for (int y = L::kRowsTop; y >= rowsBottom; y -= L::kRowHeight)
        Line(dc, L::kFrameLeft, y, L::kFrameRight, y);
    Line(dc, 375, L::kRowsTop, 375, rowsBottom);

    if (page.picture && page.header.biWidth > 0 && page.header.biHeight != 0) {
        BITMAPINFO info = {};
        info.bmiHeader = page.header;
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        // A negative height marks top-down rows. The header keeps the sign and the source extent
        // takes the size, so -480 is read as 480 rows.
        const int height = page.header.biHeight < 0 ? -page.header.biHeight : page.header.biHeight;
        dc->SetStretchBltMode(COLORONCOLOR);
        // The negative destination height runs down the page, from -120 to -1080, which ends 20
        // units above the table.
        dc->StretchDIBits(L::kPictureX, L::kPictureY, L::kPictureWidth, L::kPictureHeight, 0, 0,
                          page.header.biWidth, height, page.picture, &info, DIB_RGB_COLORS, SRCCOPY);
    }

    for (int i = 0; i < count; ++i) {
        const int y = L::kRowsTop - 5 - L::kRowHeight * i;
        Text(dc, L::kRowsX, y, *rows[i].label);
        Text(dc, L::kValuesX, y, *rows[i].value);
    }
    // With three rows the label is at -1265 and the dashes at -1295, so the first memo line, k =
    // 1, comes at -1345.
    const int memoLabelY = rowsBottom - 15;
    const int memoRuleY = memoLabelY - 30;
    Text(dc, L::kRowsX, memoLabelY, page.memoLabel);
    Text(dc, L::kRowsX, memoRuleY, CString("--------"));

    const std::vector<std::string> lines = SplitMemoLines(std::string(static_cast<LPCSTR>(page.memo)));
    for (size_t k = 1; k <= lines.size(); ++k)
        Text(dc, L::kMemoX, memoRuleY - L::kMemoLineStep * static_cast<int>(k), CString(lines[k - 1].c_str()));

    if (withText) {
        // The text input below the form, in a box that continues its frame.
        Text(dc, L::kRowsX, L::kTextLabelY, page.textLabel);
        Text(dc, L::kRowsX, L::kTextLabelY - 30, CString("------"));
        int y = L::kTextLabelY - 80;
        int last = y;
        const std::string text(static_cast<LPCSTR>(page.text));
        size_t start = 0;
        // The <= lets a text that ends in LF yield one last empty line: "a" and LF draw "a" at
        // -1755 and an empty line at -1805, so the box ends at -1865.
        while (start <= text.size()) {
            size_t feed = text.find('\n', start);
            const std::string line = text.substr(start, feed == std::string::npos ? std::string::npos : feed - start);
            Text(dc, L::kMemoX, y, CString(line.c_str()));
            last = y;
            y -= L::kMemoLineStep;
            if (feed == std::string::npos)
                break;
            start = feed + 1;
        }
        const int bottom = last - 60;
        Line(dc, L::kFrameLeft, L::kFrameBottom, L::kFrameLeft, bottom);
        Line(dc, L::kFrameLeft, bottom, L::kFrameRight, bottom);
        Line(dc, L::kFrameRight, bottom, L::kFrameRight, L::kFrameBottom);
    }

    // Pen and font leave the context before their objects are destroyed at the end of the
    // function. RestoreDC then brings back the mapping mode, origin, alignment and colours.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldFont);
    dc->RestoreDC(saved);
}

bool PrintPicturePage(CDC* printer, const tagPrintPage& page, const char* document)
{
    DOCINFOA doc = {};
    doc.cbSize = sizeof(doc);
    doc.lpszDocName = document;
    if (printer->StartDoc(&doc) <= 0)
        return false;
    // From here on a failure must abort the job, since StartDoc has opened it.
    if (printer->StartPage() <= 0) {
        printer->AbortDoc();
        return false;
    }
    ComposePrintPage(printer, page);
    if (printer->EndPage() <= 0) {
        printer->AbortDoc();
        return false;
    }
    printer->EndDoc();
    return true;
}
