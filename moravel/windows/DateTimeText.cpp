/*
 * Turns UTC seconds into text by shifting them to local time and expanding a strftime-style
 * format. LocalSeconds makes the shift, and FormatUtc expands the format through a bounded writer;
 * the public text functions combine the two. The format tables, the half-day texts and the chosen
 * indexes are shared by the whole process, so SetupTimeFormats and SetDateTimeFormats affect every
 * later text except captions, which use a fixed format.
 */
#include "moravel/windows/DateTimeText.h"

#include <cstdio>
#include <cstring>

#include "moravel/windows/TimeZone.h"

namespace {

// Writable, because SetupTimeFormats fills the three empty entries at the end.
char g_DateFormats[kDateFormatCount][kFormatEntrySize] = {
    "%Y/%m/%d", "%m/%d/%Y", "%d/%m/%Y", "%Y-%m-%d", "%m-%d-%Y",
    "%d-%m-%Y", "%Y %b %d", "%b %d %Y", "%d %b %Y", "%Y %B %d",
    "%B %d %Y", "%d %B %Y", "", "", "",
};

// Each entry begins with a space, which separates the time from the date put before it.
char g_TimeFormats[kTimeFormatCount][kFormatEntrySize] = {
    " %H:%M:%S", " %I:%M:%S %p", " %p %I:%M:%S", "", "", "",
};

char g_szMorning[16] = "";
char g_szAfternoon[16] = "";

int g_nDateFormat = 0;
int g_nTimeFormat = 0;

// Code page 936 bytes of 年 月 日 時 分 秒 and 午前 午後.
#define CP936_YEAR "\xC4\xEA"
#define CP936_MONTH "\xD4\xC2"
#define CP936_DAY "\xC8\xD5"
#define CP936_HOUR "\x95\x72"
#define CP936_MINUTE "\xB7\xD6"
#define CP936_SECOND "\xC3\xEB"

const char* const kMonthShort[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthLong[12] = {"January", "February", "March",     "April",
                                    "May",     "June",     "July",      "August",
                                    "September", "October", "November", "December"};

// Appends to a fixed buffer and terminates it after each step; what doesn't fit is dropped. A size
// of 8 holds 7 characters and the zero, and with size 0 nothing is written.
class CTextOut {
public:
    CTextOut(char* out, size_t size) : m_pOut(out), m_nSize(size) { Terminate(); }
    void Put(const char* text)
    {
        // Adding 1 to the length, not taking 1 from the size, keeps a size of 0 from wrapping
        // round to a huge limit.
        while (*text && m_nLength + 1 < m_nSize)
            m_pOut[m_nLength++] = *text++;
        Terminate();
    }
    void PutChar(char c)
    {
        char text[2] = {c, '\0'};
        Put(text);
    }
    void PutNumber(int value, int width)
    {
        char text[16];
        snprintf(text, sizeof(text), "%0*d", width, value);
        Put(text);
    }
    size_t Length() const { return m_nLength; }

private:
    void Terminate()
    {
        if (m_nSize > 0)
            m_pOut[m_nLength] = '\0';
    }
    char* m_pOut;
    size_t m_nSize;
    size_t m_nLength = 0;
};

int HourOf(int64_t seconds)
{
    return static_cast<int>((seconds % 86400) / 3600);
}


const char kTimeError[] = "Time Error";

// Morning for hours 0 to 12 (12:30 too), afternoon for 13 to 23.
const char* HalfDayText(int64_t seconds)
{
    return HourOf(seconds) <= 12 ? g_szMorning : g_szAfternoon;
}

// Writes the date, the time and, when ms isn't null, a fraction. With both formats 0, t = 0, z =
// 480 and 5 ms the result is "1970/01/01 08:00:00.005".
void FormatTime(char out[kDateTextSize], int64_t t, const int* ms, int z, int dst)
{
    int64_t v = LocalSeconds(t, z, dst);
    if (v < 0) {
        snprintf(out, kDateTextSize, "%s", kTimeError);
        return;
    }
    size_t n = FormatUtc(out, kDateTextSize, g_DateFormats[g_nDateFormat], v);
    // Continues on the date's terminating zero. FormatUtc returns at most size - 1, so at least
    // one byte of room is left.
    CTextOut text(out + n, kDateTextSize - n);
    // Time entries 4 and 5 hold the same format; the index alone decides whether the half-day text
    // goes before the time or after it.
    if (g_nTimeFormat == 5)
        text.Put(HalfDayText(v));
    char time[kDateTextSize];
    FormatUtc(time, sizeof(time), g_TimeFormats[g_nTimeFormat], v);
    text.Put(time);
    if (ms != nullptr) {
        char fraction[16];
        snprintf(fraction, sizeof(fraction), ".%03d", *ms);
        text.Put(fraction);
    }
    if (g_nTimeFormat == 4)
        text.Put(HalfDayText(v));
}

}  // namespace

void SetupTimeFormats(int chinese)
{
    if (chinese != 1)
        return;
    // The entries contain percent signs, so they are passed as an argument to "%s"; used as the
    // format itself, snprintf would try to expand them.
    snprintf(g_DateFormats[12], kFormatEntrySize, "%s", "%Y" CP936_YEAR "%m" CP936_MONTH "%d" CP936_DAY);
    snprintf(g_DateFormats[13], kFormatEntrySize, "%s", "%m" CP936_MONTH "%d" CP936_DAY "%Y" CP936_YEAR);
    snprintf(g_DateFormats[14], kFormatEntrySize, "%s", "%d" CP936_DAY "%m" CP936_MONTH "%Y" CP936_YEAR);
    snprintf(g_TimeFormats[3], kFormatEntrySize, "%s", " %H" CP936_HOUR "%M" CP936_MINUTE "%S" CP936_SECOND);
    snprintf(g_TimeFormats[4], kFormatEntrySize, "%s", " %I" CP936_HOUR "%M" CP936_MINUTE "%S" CP936_SECOND);
    snprintf(g_TimeFormats[5], kFormatEntrySize, "%s", " %I" CP936_HOUR "%M" CP936_MINUTE "%S" CP936_SECOND);
    snprintf(g_szMorning, sizeof(g_szMorning), "%s", " \xCE\xE7\xC7\xB0");
    snprintf(g_szAfternoon, sizeof(g_szAfternoon), "%s", " \xCE\xE7\xE1\xE1");
}

const char* HalfDayTextAt(int hour)
{
    return hour <= 12 ? g_szMorning : g_szAfternoon;
}

void SetDateTimeFormats(int dateFormat, int timeFormat)
{
    // The formatting functions index the tables with these values unchecked, so this is where they
    // are kept in range.
    g_nDateFormat = (dateFormat >= 0 && dateFormat < kDateFormatCount) ? dateFormat : 0;
    g_nTimeFormat = (timeFormat >= 0 && timeFormat < kTimeFormatCount) ? timeFormat : 0;
}

int CurrentDateFormat()
{
    return g_nDateFormat;
}

int CurrentTimeFormat()
{
    return g_nTimeFormat;
}

const char* DateFormatEntry(int index)
{
    return (index >= 0 && index < kDateFormatCount) ? g_DateFormats[index] : "";
}

const char* TimeFormatEntry(int index)
{
    return (index >= 0 && index < kTimeFormatCount) ? g_TimeFormats[index] : "";
}

size_t FormatUtc(char* out, size_t size, const char* format, int64_t seconds)
{
    CTextOut text(out, size);
    // Times before 1970 are shown as 1970-01-01 00:00:00, which keeps the divisions and name
    // lookups below away from negative values.
    if (seconds < 0)
        seconds = 0;
    int year, month, day;
    // Whole days give the date and the remainder the time: 90061 seconds are day 1 and 3661
    // seconds, so 1970-01-02 01:01:01.
    CivilFromDays(seconds / 86400, year, month, day);
    int hour = HourOf(seconds);
    int minute = static_cast<int>((seconds % 3600) / 60);
    int second = static_cast<int>(seconds % 60);
    for (const char* p = format; *p; ++p) {
        // A percent sign at the very end is copied as it is, since stepping past it would skip the
        // terminating zero. Chinese characters pass through byte by byte, as no trail byte in code
        // page 936 equals a percent sign.
        if (*p != '%' || p[1] == '\0') {
            text.PutChar(*p);
            continue;
        }
        switch (*++p) {
        case 'Y': text.PutNumber(year, 4); break;
        case 'm': text.PutNumber(month, 2); break;
        case 'd': text.PutNumber(day, 2); break;
        case 'a': {
            static const char* const kWeekdayShort[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
            text.Put(kWeekdayShort[(seconds / 86400 + 4) % 7]);  // 1970-01-01 was a Thursday
            break;
        }
        case 'b': text.Put(kMonthShort[month - 1]); break;
        case 'B': text.Put(kMonthLong[month - 1]); break;
        case 'H': text.PutNumber(hour, 2); break;
        // Hours 0 and 12 both show as 12, and 13 shows as 01.
        case 'I': text.PutNumber(hour % 12 == 0 ? 12 : hour % 12, 2); break;
        case 'M': text.PutNumber(minute, 2); break;
        case 'S': text.PutNumber(second, 2); break;
        case 'p': text.Put(hour < 12 ? "AM" : "PM"); break;
        case '%': text.PutChar('%'); break;
        // An unknown specifier is kept in the text with its percent sign.
        default:
            text.PutChar('%');
            text.PutChar(*p);
            break;
        }
    }
    return text.Length();
}

void FormatDateText(char out[kDateTextSize], int64_t t, int z, int dst)
{
    int64_t v = LocalSeconds(t, z, dst);
    if (v < 0) {
        snprintf(out, kDateTextSize, "%s", kTimeError);
        return;
    }
    FormatUtc(out, kDateTextSize, g_DateFormats[g_nDateFormat], v);
}

void FormatTimeText(char out[kDateTextSize], int64_t t, int z, int dst)
{
    FormatTime(out, t, nullptr, z, dst);
}

void FormatTimeTextMs(char out[kDateTextSize], int64_t t, int ms, int z, int dst)
{
    FormatTime(out, t, &ms, z, dst);
}

int64_t LocalSeconds(int64_t t, int z, int dst)
{
    // The cast recovers the sign of an offset held as an unsigned 16-bit number: 65416 becomes
    // -120 minutes.
    int64_t v = t + static_cast<int64_t>(static_cast<int16_t>(z)) * 60;
    if (dst != 0)
        v += 3600;
    // All times before 1970 become -1, which callers test for. With t = 3600 and z = -120 the sum
    // is -3600, so -1; with dst set it is exactly 0 and valid.
    return v < 0 ? -1 : v;
}

std::string FormatCaptionTime(int64_t t, int z, int dst, char dateSeparator)
{
    const int64_t local = LocalSeconds(t, z, dst);
    // t is tested as well, because a positive offset could lift a negative time above zero: -60 at
    // 60 minutes would become 3540.
    if (t < 0 || local < 0)
        return kTimeError;
    // An array initialised from single characters gets no terminator of its own, so the zero is
    // listed.
    const char format[] = {'%', 'Y', dateSeparator, '%', 'm', dateSeparator, '%', 'd', ' ',
                           '%', 'H', ':', '%', 'M', ':', '%', 'S', '\0'};
    char text[kDateTextSize];
    FormatUtc(text, sizeof(text), format, local);
    std::string caption = text;
    if (dst != 0)
        caption += " DST";
    return caption;
}
