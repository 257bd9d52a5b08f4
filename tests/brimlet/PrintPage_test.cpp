/*
 * Tests the printed page at three depths: the GDI calls it makes, the pixels those calls leave on
 * a bitmap, and the sheet a PostScript printer yields. BandedPicture and Page build the input;
 * RecordPage plays ComposePrintPage into a metafile, whose records Collect gathers into a
 * tagRecorded. CPageImage runs the same function on a memory bitmap, and the last test sends a
 * whole job through PrintPicturePage. Positions are tenths of a millimetre, with y negative going
 * down the page.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "moravel/windows/PrintPage.h"
#include "support/TestPrinter.h"
#include "tests/moravel/media/MediaTestSupport.h"

#include <cstdio>
#include <cstdlib>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Each band is led by a different colour channel, so a picture printed upside down, or with red
// and blue swapped, shows a wrong colour in the top band.
constexpr COLORREF kTop = RGB(220, 30, 30);
constexpr COLORREF kMiddle = RGB(30, 200, 40);
constexpr COLORREF kBottom = RGB(20, 40, 210);

// A print-buffer picture of 1408 x height in three bands, as a bottom-up
// 32-bit DIB holds it.
std::vector<uint32_t> BandedPicture(int height)
{
    // Row 0 in memory is the bottom row of the picture, so the band is chosen by the distance from
    // the top. With height 960, row 959 has fromTop 0 and is kTop, rows 320 to 639 are kMiddle,
    // and row 0 has fromTop 959 and is kBottom.
    std::vector<uint32_t> bits(static_cast<size_t>(1408) * height);
    for (int row = 0; row < height; ++row) {
        const int fromTop = height - 1 - row;
        const COLORREF c = fromTop < height / 3 ? kTop : fromTop < 2 * height / 3 ? kMiddle : kBottom;
        // A DIB pixel is 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so the channels are repacked:
        // kTop becomes 0x00DC1E1E. CPageImage::At undoes this when it reads a pixel back.
        const uint32_t px = GetBValue(c) | (GetGValue(c) << 8) | (static_cast<uint32_t>(GetRValue(c)) << 16);
        std::fill(bits.begin() + static_cast<long>(row) * 1408, bits.begin() + static_cast<long>(row + 1) * 1408, px);
    }
    return bits;
}

// The page keeps only a pointer to the picture's pixels, so the vector must outlive every use of
// the page. The tests hold it in a named local for that reason; a temporary would leave the
// pointer dangling.
tagPrintPage Page(const std::vector<uint32_t>& picture, int height)
{
    tagPrintPage page;
    page.picture = picture.data();
    page.header.biSize = sizeof(BITMAPINFOHEADER);
    page.header.biWidth = 1408;
    page.header.biHeight = height;
    page.header.biPlanes = 1;
    page.header.biBitCount = 32;
    page.header.biCompression = BI_RGB;
    page.channel = 3;
    page.timeText = "2005/06/07 08:09:10";
    page.eventText = "Motion , Input Alarm 1";
    page.memo = "gate 4\r\nvan at the door\r\nthird";
    // Day 7 has one digit to show the zero padding: the date is expected as 12/07/26.
    page.month = 12;
    page.day = 7;
    page.year = 26;
    page.dateLabel = "Printing Date : ";
    page.channelLabel = "Channel";
    page.recordingLabel = "Recording Date";
    page.eventLabel = "Event ";
    page.memoLabel = "Memo";
    return page;
}

// What the page asks of a device, as an enhanced metafile records it.
struct tagRecorded {
    // For the single-valued fields a later record overwrites an earlier one. Texts are appended,
    // so their drawing order is part of what is compared; lines go into a set, so their order and
    // repeats are not.
    int mapMode = 0;
    POINT windowOrigin = {};
    std::string fontFace;
    int fontHeight = 0;
    int penWidth = 0;
    UINT align = 0;
    std::vector<std::tuple<std::string, int, int, UINT>> texts;  // text, x, y, alignment
    std::set<std::tuple<int, int, int, int>> lines;
    POINT at = {};
    RECTL pictureDest = {};  // x, y, width, height
    SIZE pictureSource = {};
};

// Characters outside ASCII become a question mark, which lets the tests compare plain strings. The
// length is passed in because the text in a metafile record need not end in a null.
std::string Narrow(const WCHAR* s, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += static_cast<char>(s[i] < 128 ? s[i] : '?');
    return out;
}

// Called by EnumEnhMetaFile for each record in the order it was drawn. Alignment and pen position
// are state set by earlier records, so they are kept in the tagRecorded and applied to the texts
// and lines that follow.
int CALLBACK Collect(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data)
{
    auto& r = *reinterpret_cast<tagRecorded*>(data);
    const auto* bytes = reinterpret_cast<const BYTE*>(record);
    switch (record->iType) {
    case EMR_SETMAPMODE:
        r.mapMode = static_cast<int>(reinterpret_cast<const EMRSETMAPMODE*>(record)->iMode);
        break;
    case EMR_SETWINDOWORGEX: {
        const POINTL& p = reinterpret_cast<const EMRSETWINDOWORGEX*>(record)->ptlOrigin;
        r.windowOrigin = {p.x, p.y};
        break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        const LOGFONTW& f = reinterpret_cast<const EMREXTCREATEFONTINDIRECTW*>(record)->elfw.elfLogFont;
        // A face name may fill the whole array without a terminator, so the scan is bounded by
        // LF_FACESIZE as well.
        size_t n = 0;
        while (n < LF_FACESIZE && f.lfFaceName[n])
            ++n;
        r.fontFace = Narrow(f.lfFaceName, n);
        r.fontHeight = f.lfHeight;
        break;
    }
    case EMR_CREATEPEN:
        r.penWidth = reinterpret_cast<const EMRCREATEPEN*>(record)->lopn.lopnWidth.x;
        break;
    case EMR_SETTEXTALIGN:
        r.align = reinterpret_cast<const EMRSETTEXTALIGN*>(record)->iMode;
        break;
    case EMR_EXTTEXTOUTW: {
        const EMRTEXT& t = reinterpret_cast<const EMREXTTEXTOUTW*>(record)->emrtext;
        // offString counts from the start of the whole record, not from the EMRTEXT inside it,
        // hence the byte pointer to the record.
        std::string text = Narrow(reinterpret_cast<const WCHAR*>(bytes + t.offString), t.nChars);
        if (!text.empty())
            r.texts.emplace_back(text, t.ptlReference.x, t.ptlReference.y, r.align);
        break;
    }
    case EMR_EXTTEXTOUTA: {
        const EMRTEXT& t = reinterpret_cast<const EMREXTTEXTOUTA*>(record)->emrtext;
        std::string text(reinterpret_cast<const char*>(bytes + t.offString), t.nChars);
        if (!text.empty())
            r.texts.emplace_back(text, t.ptlReference.x, t.ptlReference.y, r.align);
        break;
    }
    case EMR_MOVETOEX: {
        const POINTL& p = reinterpret_cast<const EMRMOVETOEX*>(record)->ptl;
        r.at = {p.x, p.y};
        break;
    }
    case EMR_LINETO: {
        const POINTL& p = reinterpret_cast<const EMRLINETO*>(record)->ptl;
        // Each segment with its ends in order, whichever way it was drawn.
        auto a = std::make_pair(static_cast<int>(r.at.x), static_cast<int>(r.at.y));
        auto b = std::make_pair(static_cast<int>(p.x), static_cast<int>(p.y));
        // Pairs compare by x first, then y. The right edge, drawn from (1550,-100) to (1550,-1650)
        // or back, is stored as (1550,-1650,1550,-100) either way.
        if (b < a)
            std::swap(a, b);
        r.lines.emplace(a.first, a.second, b.first, b.second);
        // LineTo moves the current position to its end, so a chain of LineTo calls without MoveTo
        // still gives the right start for each segment.
        r.at = {p.x, p.y};
        break;
    }
    case EMR_STRETCHDIBITS: {
        const auto* s = reinterpret_cast<const EMRSTRETCHDIBITS*>(record);
        r.pictureDest = {s->xDest, s->yDest, s->cxDest, s->cyDest};
        r.pictureSource = {s->cxSrc, s->cySrc};
        break;
    }
    default:
        break;
    }
    // A non-zero result keeps the enumeration going; zero would stop it at this record.
    return 1;
}

tagRecorded RecordPage(const tagPrintPage& page)
{
    HDC screen = GetDC(nullptr);
    HDC emf = CreateEnhMetaFileA(screen, nullptr, nullptr, nullptr);
    ReleaseDC(nullptr, screen);
    // A fatal assertion can't be used in a function that returns a value, so a failure is noted
    // here and an empty recording is returned.
    EXPECT_NE(emf, nullptr);
    tagRecorded recorded;
    if (!emf)
        return recorded;
    CDC dc;
    dc.Attach(emf);
    ComposePrintPage(&dc, page);
    // The handle is taken back from the CDC before CloseEnhMetaFile, which ends the life of that
    // device context and yields the file to read.
    dc.Detach();
    HENHMETAFILE file = CloseEnhMetaFile(emf);
    // No device context is needed, since the callback only reads the records and doesn't play
    // them.
    EnumEnhMetaFile(nullptr, file, Collect, &recorded, nullptr);
    DeleteEnhMetaFile(file);
    return recorded;
}

TEST(PrintPage, FormInTenthsOfAMillimetreWithItsTextsInPlace)
{
    auto picture = BandedPicture(960);
    tagRecorded r = RecordPage(Page(picture, 960));
    EXPECT_EQ(r.mapMode, MM_LOMETRIC);
    // This origin puts the page's point (0,0) 25 mm from the left and 40 mm from the top of the
    // device area.
    EXPECT_EQ(r.windowOrigin.x, -250);
    EXPECT_EQ(r.windowOrigin.y, 400);
    EXPECT_EQ(r.fontFace, "Arial");
    EXPECT_EQ(r.fontHeight, 36);
    EXPECT_EQ(r.penWidth, 2);

    using Text = std::tuple<std::string, int, int, UINT>;
    // The label already ends in a colon and another is written before the date, so two are
    // expected. Memo lines step down by 50 from the dashes at -1295: -1345, -1395, -1445.
    const std::vector<Text> expected = {
        Text{"Printing Date :  : 12/07/26", 1490, 0, TA_RIGHT | TA_TOP},
        Text{"Channel", 10, -1105, TA_LEFT | TA_TOP},
        Text{"3", 385, -1105, TA_LEFT | TA_TOP},
        Text{"Recording Date", 10, -1155, TA_LEFT | TA_TOP},
        Text{"2005/06/07 08:09:10", 385, -1155, TA_LEFT | TA_TOP},
        Text{"Event ", 10, -1205, TA_LEFT | TA_TOP},
        Text{"Motion , Input Alarm 1", 385, -1205, TA_LEFT | TA_TOP},
        Text{"Memo", 10, -1265, TA_LEFT | TA_TOP},
        Text{"--------", 10, -1295, TA_LEFT | TA_TOP},
        Text{"gate 4", 20, -1345, TA_LEFT | TA_TOP},
        Text{"van at the door", 20, -1395, TA_LEFT | TA_TOP},
        Text{"third", 20, -1445, TA_LEFT | TA_TOP},
    };
    EXPECT_EQ(r.texts, expected);

    // The outer frame, the four row lines under the picture, and the divider at 375, which spans
    // only the rows from -1100 to -1250.
    const std::set<std::tuple<int, int, int, int>> lines = {
        {0, -100, 1550, -100},   {1550, -1650, 1550, -100}, {0, -1650, 1550, -1650}, {0, -1650, 0, -100},
        {0, -1100, 1550, -1100}, {0, -1150, 1550, -1150},   {0, -1200, 1550, -1200}, {0, -1250, 1550, -1250},
        {375, -1250, 375, -1100},
    };
    EXPECT_EQ(r.lines, lines);
}

TEST(PrintPage, PictureIsStretchedIntoItsBoxWhateverItsHeight)
{
    for (int height : {960, 1152}) {
        SCOPED_TRACE(height);
        auto picture = BandedPicture(height);
        tagRecorded r = RecordPage(Page(picture, height));
        // The box is centred in the 1550 wide frame: 71 + 1408 = 1479, which leaves 71 on the
        // right too. A picture 1152 high is squeezed into the same 960 units.
        EXPECT_EQ(r.pictureDest.left, 71);
        EXPECT_EQ(r.pictureDest.top, -120);
        EXPECT_EQ(r.pictureDest.right, 1408);    // width
        EXPECT_EQ(r.pictureDest.bottom, -960);   // height: 96 mm downwards
        EXPECT_EQ(r.pictureSource.cx, 1408);
        EXPECT_EQ(r.pictureSource.cy, height);
    }
}

TEST(PrintPage, WithoutEventOrMemoOnlyTheFormRowsAreWritten)
{
    auto picture = BandedPicture(960);
    tagPrintPage page = Page(picture, 960);
    page.eventText.Empty();
    page.memo = "only line\r\n";
    tagRecorded r = RecordPage(page);
    // The strict comparison leaves out the dashes at -1295 and keeps only the memo lines. Collect
    // drops empty texts, so an empty line after the final line break would not appear here.
    std::vector<std::string> below;
    for (const auto& t : r.texts)
        if (std::get<2>(t) < -1295)
            below.push_back(std::get<0>(t));
    EXPECT_EQ(below, std::vector<std::string>{"only line"});
    // No text may stand in the event's value cell at (385,-1205); its label at x 10 is not looked
    // at.
    for (const auto& t : r.texts)
        EXPECT_FALSE(std::get<1>(t) == 385 && std::get<2>(t) == -1205) << std::get<0>(t);
}

// The page drawn on a white memory bitmap at the screen's resolution: the
// picture's colours fill the box the right way up, nothing spills out of
// it, and the memo lines are ink where the form puts them.
class CPageImage {
public:
    explicit CPageImage(const tagPrintPage& page)
    {
        HDC screen = GetDC(nullptr);
        m_dc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kSize;
        // A negative height makes the bitmap top-down, so device row y starts at index y * kSize.
        info.bmiHeader.biHeight = -kSize;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<const uint32_t*>(bits);
        m_old = SelectObject(m_dc, m_bitmap);
        // The paper is made white before composing, because a new DIB section is filled with
        // zeros, which is black.
        PatBlt(m_dc, 0, 0, kSize, kSize, WHITENESS);
        CDC dc;
        dc.Attach(m_dc);
        ComposePrintPage(&dc, page);
        dc.Detach();
        // GDI may batch its drawing, so it is flushed before the pixels are read directly from
        // memory.
        GdiFlush();
        // The same mapping, to find the page's points on the bitmap.
        SetMapMode(m_dc, MM_LOMETRIC);
        SetWindowOrgEx(m_dc, -250, 400, nullptr);
    }
    ~CPageImage()
    {
        // The bitmap must leave the device context first, because a bitmap that is still selected
        // can't be deleted.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    // At and Ink read through m_bits without testing it, so a test must check this first.
    bool ok() const { return m_bits != nullptr; }
    POINT Device(int x, int y) const
    {
        POINT p = {x, y};
        LPtoDP(m_dc, &p, 1);
        return p;
    }
    // A point off the bitmap gives CLR_INVALID, which equals no real colour, so the comparison
    // fails instead of reading outside the pixels.
    COLORREF At(int x, int y) const
    {
        POINT p = Device(x, y);
        if (p.x < 0 || p.y < 0 || p.x >= kSize || p.y >= kSize)
            return CLR_INVALID;
        uint32_t v = m_bits[static_cast<size_t>(p.y) * kSize + p.x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    // Dark pixels between two page heights (y1 above y2), across x1..x2.
    int Ink(int x1, int x2, int y1, int y2) const
    {
        // Page y grows upwards and device y downwards, so the higher page value y1 gives the
        // smaller row and the loops run from a to b, both included. Only the blue byte is tested,
        // which tells black ink from white paper but would also count the red and green bands.
        POINT a = Device(x1, y1), b = Device(x2, y2);
        int n = 0;
        for (int y = std::max(0L, static_cast<long>(a.y)); y <= b.y && y < kSize; ++y)
            for (int x = std::max(0L, static_cast<long>(a.x)); x <= b.x && x < kSize; ++x)
                n += (m_bits[static_cast<size_t>(y) * kSize + x] & 0xFF) < 128;
        return n;
    }

private:
    // Must hold the whole form. At 96 pixels to the inch, for example, its far corner (1550,-1650)
    // falls near pixel (680,775).
    static constexpr int kSize = 1000;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    const uint32_t* m_bits = nullptr;
};

TEST(PrintPage, PictureFillsItsBoxTheRightWayUp)
{
    for (int height : {960, 1152}) {
        SCOPED_TRACE(height);
        auto picture = BandedPicture(height);
        CPageImage image(Page(picture, height));
        ASSERT_TRUE(image.ok());
        // The box is 71..1479 across and -120..-1080 down.
        EXPECT_EQ(image.At(100, -140), kTop);
        EXPECT_EQ(image.At(1450, -140), kTop);
        EXPECT_EQ(image.At(775, -600), kMiddle);
        EXPECT_EQ(image.At(100, -1060), kBottom);
        EXPECT_EQ(image.At(1450, -1060), kBottom);
        // White paper around it, inside the frame.
        EXPECT_EQ(image.At(775, -1092), RGB(255, 255, 255));
        EXPECT_EQ(image.At(775, -108), RGB(255, 255, 255));
        EXPECT_EQ(image.At(50, -600), RGB(255, 255, 255));
        EXPECT_EQ(image.At(1510, -600), RGB(255, 255, 255));
    }
}

TEST(PrintPage, MemoLinesAreInkOnTheirOwnRows)
{
    auto picture = BandedPicture(960);
    CPageImage image(Page(picture, 960));
    ASSERT_TRUE(image.ok());
    // Three lines of the memo: rows 1 to 3 carry ink, rows 4 and 5 none.
    for (int k = 1; k <= 5; ++k) {
        // Text starts at row top and is 36 high, so the strip from 4 to 30 below it stays inside
        // one line. For k = 1 that is -1349 to -1375; for k = 4 it starts at -1499, below the
        // third line's end at -1481.
        const int top = -1295 - 50 * k;
        const int ink = image.Ink(20, 700, top - 4, top - 30);
        if (k <= 3)
            EXPECT_GT(ink, 10) << "memo line " << k;
        else
            EXPECT_EQ(ink, 0) << "memo line " << k;
    }
}

// The page as a real printer driver makes it: Wine's PostScript driver
// spools the job into a file, ghostscript renders the page, and the
// picture's bands stand where the form puts its box.
std::vector<int> PagePixel(const std::string& png, POINT p)
{
    std::string out = CScratchFolder::Run("convert '" + png + "' -crop 1x1+" + std::to_string(p.x) + "+" +
                                          std::to_string(p.y) +
                                          " +repage -format '%[fx:int(255*r+.5)] %[fx:int(255*g+.5)] %[fx:int(255*b+.5)]' info:");
    // A channel that convert doesn't report stays at -1, which no real pixel has.
    std::vector<int> rgb(3, -1);
    std::sscanf(out.c_str(), "%d %d %d", &rgb[0], &rgb[1], &rgb[2]);
    return rgb;
}

bool Near(const std::vector<int>& rgb, COLORREF c, int tolerance)
{
    return std::abs(rgb[0] - GetRValue(c)) <= tolerance && std::abs(rgb[1] - GetGValue(c)) <= tolerance &&
           std::abs(rgb[2] - GetBValue(c)) <= tolerance;
}

std::string Show(const std::vector<int>& rgb)
{
    return std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]);
}

TEST(PrintPage, OnAPostScriptPrinterThePictureFillsItsBoxOnOnePage)
{
    CScratchFolder folder;
    ASSERT_TRUE(folder.ok());
    for (int height : {960, 1152}) {
        SCOPED_TRACE(height);
        const std::string ps = folder.Unix("page" + std::to_string(height) + ".ps");
        const std::string png = folder.Unix("page" + std::to_string(height) + ".png");
        {
            // The scope ends the job, deletes the device context and destroys the printer object
            // before the spooled file is read below.
            CTestPrinter printer(ps);
            ASSERT_TRUE(printer.ok());
            HDC handle = CreateDCA("WINSPOOL", CTestPrinter::kName, nullptr, nullptr);
            ASSERT_NE(handle, nullptr);
            CDC dc;
            dc.Attach(handle);
            auto picture = BandedPicture(height);
            EXPECT_TRUE(PrintPicturePage(&dc, Page(picture, height)));
            dc.Detach();
            DeleteDC(handle);
        }
        std::string job = CScratchFolder::Run("cat '" + ps + "'");
        EXPECT_NE(job.find("%%Title: Brimlet Image Print"), std::string::npos);
        size_t pages = 0;
        // The line break and the space after the colon keep the %%Pages: comment and text within a
        // line from being counted as a page.
        for (size_t at = job.find("\n%%Page: "); at != std::string::npos; at = job.find("\n%%Page: ", at + 1))
            ++pages;
        EXPECT_EQ(pages, 1u);
        int status = -1;
        // The resolution given here must agree with the 72 passed to PaperPixel below. One pixel
        // is then about 3.5 page units.
        std::string out = CScratchFolder::Run("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r72 -sOutputFile='" + png +
                                                  "' '" + ps + "'",
                                              &status);
        ASSERT_EQ(status, 0) << out;
        const struct {
            int x, y;
            COLORREF color;
        } points[] = {
            {100, -150, kTop},     {1450, -150, kTop},    {775, -600, kMiddle}, {100, -1050, kBottom},
            {1450, -1050, kBottom}, {775, -1092, RGB(255, 255, 255)}, {40, -600, RGB(255, 255, 255)},
            {1520, -600, RGB(255, 255, 255)}, {775, -1500, RGB(255, 255, 255)},
        };
        // The tolerance of 12 per channel allows for small colour shifts on the way through
        // PostScript and the renderer.
        for (const auto& p : points) {
            std::vector<int> rgb = PagePixel(png, PaperPixel(p.x, p.y, 72));
            EXPECT_TRUE(Near(rgb, p.color, 12)) << p.x << "," << p.y << ": " << Show(rgb);
        }
        // The frame's left edge is ink (within a pixel of where it belongs).
        POINT edge = PaperPixel(0, -600, 72);
        // Starts at white. The pen is 2 units wide, little more than half a pixel at this
        // resolution, so the line may land in a neighbouring column or come out grey; the darkest
        // of three columns is therefore held to a limit of 480 out of 765.
        int darkest = 3 * 255;
        for (int dx = -1; dx <= 1; ++dx) {
            std::vector<int> rgb = PagePixel(png, {edge.x + dx, edge.y});
            darkest = std::min(darkest, rgb[0] + rgb[1] + rgb[2]);
        }
        EXPECT_LT(darkest, 3 * 160);
    }
}

}  // namespace
