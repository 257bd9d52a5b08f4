// Date and time texts in the operator's chosen formats, for recorder times
// shown in the recorder's local time. The formats are strftime-style
// entries of two tables that the registry values "DateFormat" (0..14) and
// "TimeFormat" (0..5) select; the Chinese entries stay empty until
// SetupTimeFormats(1) fills them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kDateFormatCount = 15;
constexpr int kTimeFormatCount = 6;
constexpr size_t kFormatEntrySize = 32;
constexpr size_t kDateTextSize = 128;  // room of every text below, zero included

// The Chinese entries and the morning and afternoon texts (code page 936).
// 1 fills them; any other value changes nothing.
void SetupTimeFormats(int chinese);

// Chooses the entries. A value outside its table (a hand-edited registry)
// takes entry 0 rather than reading past the table.
void SetDateTimeFormats(int dateFormat, int timeFormat);
int CurrentDateFormat();
int CurrentTimeFormat();

// The morning text for hours 0 to 12, the afternoon text for 13 to 23 (both
// empty unless SetupTimeFormats(1) filled them).
const char* HalfDayTextAt(int hour);
// The entries themselves, for the options dialog's examples; "" outside.
const char* DateFormatEntry(int index);
const char* TimeFormatEntry(int index);

// Recorder time t (UTC seconds) shown at zone offset z minutes (a signed
// 16-bit number) plus an hour when dst is nonzero. A local time before 1970
// gives "Time Error".
void FormatDateText(char out[kDateTextSize], int64_t t, int z, int dst);
// The date, then the time (with the morning or afternoon text for the
// Chinese 12-hour forms).
void FormatTimeText(char out[kDateTextSize], int64_t t, int z, int dst);
// As FormatTimeText with ".mmm" milliseconds right after the seconds.
void FormatTimeTextMs(char out[kDateTextSize], int64_t t, int ms, int z, int dst);

// The shift the texts above make: t plus z minutes plus an hour when dst is
// nonzero; -1 when that falls before 1970.
int64_t LocalSeconds(int64_t t, int z, int dst);

// A frame's time in the fixed form its captions use, whatever the chosen
// formats: shifted as above, "%Y<s>%m<s>%d %H:%M:%S" with the date
// separator s, " DST" after it when dst is nonzero; "Time Error" when t or
// the shifted time is negative. The picture's caption separates with '/';
// the AVI captions and the "Corrupted" screen with '.'.
std::string FormatCaptionTime(int64_t t, int z, int dst, char dateSeparator);

// strftime over a broken-down UTC time of seconds since 1970 (not negative),
// with the C locale's names and no dependence on the C library's zone;
// understands %Y %m %d %a %b %B %H %I %M %S %p and %%. Returns the length
// written, never more than size - 1.
size_t FormatUtc(char* out, size_t size, const char* format, int64_t seconds);
