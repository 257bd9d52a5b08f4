/*
 * Finds the day and hour boundaries of a time range and draws them as a labelled ruler. Ticks
 * chooses the label steps from the pixels available per hour and per day, then walks the pixel
 * columns; DrawRuler only turns its result into lines and text. Painting goes through an
 * off-screen bitmap, created on demand and discarded when the size changes or the window is
 * destroyed. A range whose end lies before its start, as Reset leaves it, shows the bare strip and
 * frame.
 */
#include "framework/Framework.h"

#include "moravel/windows/TimeRuler.h"

#include "moravel/media/DvrTime.h"
#include "moravel/windows/DibBitmap.h"
#include "resources/moravel/MoravelRes.h"

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kHour = 3600;
constexpr int kMinLabelGap = 50;

// The first multiple of step at or after v (v may be negative).
int64_t CeilTo(int64_t v, int64_t step)
{
    // Division cuts toward zero, so a negative v is already rounded up and only a positive
    // remainder needs the step. With a step of 86400, 90000 gives 172800 and -10 gives 0.
    int64_t q = v / step;
    if (q * step < v)
        ++q;
    return q * step;
}
int64_t FloorTo(int64_t v, int64_t step)
{
    // The mirror case: -10 divides to 0, which lies above it, so the result is -86400.
    int64_t q = v / step;
    if (q * step > v)
        --q;
    return q * step;
}

std::string Text(const char* format, int64_t t)
{
    char out[kDvrTimeTextSize];
    FormatDvrTimeIn(out, format, t);
    return out;
}

// The ruler's labels, in the recorder's local time.
std::string MonthDayText(int64_t t) { return Text("%m/%d", t); }
// A day's label: its month too on the first day of a month.
std::string RulerDayText(int64_t t)
{
    const std::string day = Text("%d", t);
    return day == "01" ? MonthDayText(t) : day;
}
std::string HourText(int64_t t) { return Text("%H", t); }

}  // namespace

void TileSkinStrip(CDC* pDC, int width, int y)
{
    CDibBitmap skin;
    if (!skin.LoadResource(IDB_PANEL_STRIP) || skin.Width() <= 0)
        return;
    const int w = skin.Width();
    int x = 0;
    // With a width of 250 and a skin of 100, copies go to 0 and 100, and the last one at 150
    // overlaps the second to end flush right.
    for (; x + w <= width; x += w)
        skin.Draw(pDC, x, y);
    skin.Draw(pDC, width - w, y);
}

BEGIN_MESSAGE_MAP(CTimeRuler, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CTimeRuler::CTimeRuler() = default;

CTimeRuler::~CTimeRuler() = default;

void CTimeRuler::Reset()
{
    rangeStart = 1;
    rangeEnd = 0;
    if (m_hWnd)
        Invalidate(FALSE);
}

// Each pixel column covers a span of seconds and gets at most one tick, for a midnight or else for
// an hour boundary within that span. An empty range or width gives no ticks.
std::vector<CTimeRuler::tagTick> CTimeRuler::Ticks(int width, int32_t start, int32_t end)
{
    std::vector<tagTick> ticks;
    if (end < start || width <= 0)
        return ticks;
    // Both ends count, hence the 1. The cast makes the subtraction 64-bit, as the difference of
    // two int32_t values can overflow.
    const int64_t n = static_cast<int64_t>(end) - start + 1;
    const double hours = n / 3600.0 + 0.5;
    // Pixels per hour and per day, rounded. One day on 800 pixels gives 24.5 hours, so ph is 33
    // and pd is 784.
    const int ph = static_cast<int>(width / hours + 0.5);
    const int pd = static_cast<int>(width / (hours / 24) + 0.5);

    // Day label step; with a day under half a pixel no step reaches the
    // gap and no day is labelled.
    int k = 1;
    if (width > 100) {
        if (pd <= 0)
            k = 0;
        else
            while (k * pd < kMinLabelGap)
                ++k;
    }
    // Hours between ticks, lowered to a divisor of 24 so that the ticks fall on the same hours
    // each day. A range of 60 hours gives 5, then 4.
    int s = static_cast<int>(hours / 12);
    if (s < 1)
        s = 1;
    while (24 % s)
        --s;
    int j = 1;
    if (ph >= 1 && width > 100) {
        // Hours between labels: the smallest divisor of 24 that spans the gap. At 33 pixels per
        // hour, 2 hours make 66 pixels and suffice.
        while (j < 24 && (j * ph < kMinLabelGap || 24 % j))
            ++j;
    }
    const bool monthEveryDay = n > 2592000;

    // The bias at the start serves the whole range. It is added to find local boundaries and
    // subtracted again for the tick's time.
    const int64_t b = GetDvrTimeBias(start);
    const int64_t perColumn = n / width;
    bool firstDayLabel = true;
    bool havePrevious = false;
    int64_t previous = 0;
    for (int x = 0; x < width; ++x) {
        const int64_t d = x * n / width + start + b;
        const int64_t e = d + perColumn;
        tagTick tick = {x, 0, kHourSmall, {}};
        const int64_t midnight = CeilTo(d, kDay);
        if (midnight <= e) {
            tick.time = midnight - b;
            // Labelled only if a multiple of k days falls in this column.
            const bool labelled = k > 0 && FloorTo(e, k * kDay) >= d;
            tick.kind = labelled ? kDayLabelled : kDaySmall;
        } else {
            const int64_t hour = CeilTo(d, s * kHour);
            if (hour > e)
                continue;
            tick.time = hour - b;
            tick.kind = FloorTo(e, j * kHour) >= d ? kHourLabelled : kHourSmall;
        }
        // Neighbouring columns can share a second, above all when the range has fewer seconds than
        // pixels, so a boundary found again is skipped.
        if (havePrevious && tick.time == previous)
            continue;
        havePrevious = true;
        previous = tick.time;
        if (tick.kind == kDayLabelled) {
            // The first day label names the month to anchor the plain day numbers after it; ranges
            // over 30 days name it on each label.
            tick.label = monthEveryDay || firstDayLabel ? MonthDayText(tick.time) : RulerDayText(tick.time);
            firstDayLabel = false;
        } else if (tick.kind == kHourLabelled) {
            tick.label = HourText(tick.time) + ":00";
        }
        ticks.push_back(tick);
    }
    return ticks;
}

void CTimeRuler::DrawRuler(CDC* pDC, const CRect& rect)
{
    TileSkinStrip(pDC, rect.Width(), 0);
    CBrush frame;
    frame.CreateSolidBrush(RGB(14, 14, 14));
    pDC->FrameRect(&rect, &frame);
    if (rangeEnd < rangeStart)
        return;
    CFont font;
    font.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    CFont* oldFont = pDC->SelectObject(&font);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(0, 0, 0));
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = pDC->SelectObject(&black);
    for (const tagTick& t : Ticks(rect.Width(), rangeStart, rangeEnd)) {
        // Indexed by TickKind, so the lengths must keep the order of that enum.
        static const int kLength[] = {12, 8, 8, 6};
        pDC->MoveTo(t.x, rect.top);
        pDC->LineTo(t.x, rect.top + kLength[t.kind]);
        if (t.label.empty())
            continue;
        const CSize size = pDC->GetTextExtent(t.label.c_str(), static_cast<int>(t.label.size()));
        const int y = t.kind == kDayLabelled ? 14 : 10;
        pDC->TextOut(t.x - size.cx / 2, y, t.label.c_str(), static_cast<int>(t.label.size()));
    }
    // The old pen and font go back before the local ones are destroyed, since GDI objects must not
    // be deleted while selected.
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldFont);
}

// Does nothing while a picture exists; a new size needs OnDestroy first.
void CTimeRuler::MakePicture()
{
    if (pictureDC.GetSafeHdc())
        return;
    CRect client;
    GetClientRect(&client);
    CClientDC dc(this);
    pictureDC.CreateCompatibleDC(&dc);
    // Made from the window's DC: a fresh memory DC would yield a monochrome bitmap.
    pictureBitmap.CreateCompatibleBitmap(&dc, client.Width() + 2, client.Height() + 2);
    oldBitmap = pictureDC.SelectObject(&pictureBitmap);
}

void CTimeRuler::OnPaint()
{
    CPaintDC dc(this);
    MakePicture();
    CRect client;
    GetClientRect(&client);
    DrawRuler(&pictureDC, client);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &pictureDC, 0, 0, SRCCOPY);
}

BOOL CTimeRuler::OnEraseBkgnd(CDC*)
{
    // Painting covers the whole client area, so erasing first would only flicker.
    return TRUE;
}

void CTimeRuler::OnSize(UINT nType, int cx, int cy)
{
    CStatic::OnSize(nType, cx, cy);
    // Called as plain clean-up, because the old bitmap has the old size.
    OnDestroy();
    if (cx > 0 && cy > 0) {
        MakePicture();
        CRect client(0, 0, cx, cy);
        DrawRuler(&pictureDC, client);
    }
}

void CTimeRuler::OnDestroy()
{
    if (pictureDC.GetSafeHdc()) {
        // The bitmap must leave the DC before it can be deleted.
        pictureDC.SelectObject(oldBitmap);
        pictureDC.DeleteDC();
    }
    pictureBitmap.DeleteObject();
    oldBitmap = nullptr;
}
