/*
 * Composes the form for a printed still picture and sends it to a printer as a one-page document.
 * PrintPicturePage opens the document and the page, lets ComposePrintPage draw on the context,
 * then closes both, aborting the job if the page cannot start or end. ComposePrintPage handles no
 * part of the job itself, so it needs only a context to draw on.
 */
#include "framework/Framework.h"

#include "brimlet/PrintPage.h"

#include "brimlet/MemoRule.h"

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
    // Saved before the first change, so that the one RestoreDC at the end undoes the mapping mode,
    // origin, text and stretch settings together.
    const int saved = dc->SaveDC();
    dc->SetMapMode(MM_LOMETRIC);
    dc->SetWindowOrg(L::kOriginX, L::kOriginY);

    CFont font;
    font.CreateFont(L::kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
    CFont* oldFont = dc->SelectObject(&font);
    dc->SetTextColor(RGB(0, 0, 0));

    CString date;
    date.Format("%s : %02d/%02d/%02d", static_cast<LPCSTR>(page.dateLabel), page.month, page.day, page.year);
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    Text(dc, L::kDateRight, 0, date);
    dc->SetTextAlign(TA_LEFT | TA_TOP);

    CPen pen(PS_SOLID, 2, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    Line(dc, L::kFrameLeft, L::kFrameTop, L::kFrameRight, L::kFrameTop);
    Line(dc, L::kFrameRight, L::kFrameTop, L::kFrameRight, L::kFrameBottom);
    Line(dc, L::kFrameRight, L::kFrameBottom, L::kFrameLeft, L::kFrameBottom);
    Line(dc, L::kFrameLeft, L::kFrameBottom, L::kFrameLeft, L::kFrameTop);
    for (int y : {-1100, -1150, -1200, -1250})
        Line(dc, L::kFrameLeft, y, L::kFrameRight, y);
    Line(dc, 375, -1100, 375, -1250);

    // Without a usable picture the frame, rows and memo are still drawn.
    if (page.picture && page.header.biWidth > 0 && page.header.biHeight != 0) {
        BITMAPINFO info = {};
        info.bmiHeader = page.header;
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        // The row count is passed as a positive number, while the sign left in the header tells
        // GDI the row order.
        const int height = page.header.biHeight < 0 ? -page.header.biHeight : page.header.biHeight;
        dc->SetStretchBltMode(COLORONCOLOR);
        // The target height is negative because y grows upward: from -120 the picture reaches down
        // to -1080, just above the rule at -1100.
        dc->StretchDIBits(L::kPictureX, L::kPictureY, L::kPictureWidth, L::kPictureHeight, 0, 0,
                          page.header.biWidth, height, page.picture, &info, DIB_RGB_COLORS, SRCCOPY);
    }

    CString channel;
    channel.Format("%d", page.channel);
    Text(dc, L::kRowsX, -1105, page.channelLabel);
    Text(dc, L::kValuesX, -1105, channel);
    Text(dc, L::kRowsX, -1155, page.recordingLabel);
    Text(dc, L::kValuesX, -1155, page.timeText);
    Text(dc, L::kRowsX, -1205, page.eventLabel);
    Text(dc, L::kValuesX, -1205, page.eventText);
    Text(dc, L::kRowsX, -1265, page.memoLabel);
    Text(dc, L::kRowsX, L::kMemoRuleY, CString("--------"));

    const std::vector<std::string> lines = SplitMemoLines(std::string(static_cast<LPCSTR>(page.memo)));
    // Counting from 1 puts the first memo line one step below the dashes, at -1295 - 50 = -1345,
    // and the second at -1395.
    for (size_t k = 1; k <= lines.size(); ++k)
        Text(dc, L::kMemoX, L::kMemoRuleY - L::kMemoLineStep * static_cast<int>(k), CString(lines[k - 1].c_str()));

    // The pen and font leave the context before their objects are destroyed, since GDI does not
    // delete a selected pen or font properly.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldFont);
    dc->RestoreDC(saved);
}

bool PrintPicturePage(CDC* printer, const tagPrintPage& page)
{
    DOCINFOA doc = {};
    doc.cbSize = sizeof(doc);
    doc.lpszDocName = "Brimlet Image Print";
    if (printer->StartDoc(&doc) <= 0)
        return false;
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
