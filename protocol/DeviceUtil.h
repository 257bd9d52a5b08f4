// Small device helpers that the device lists, the login and the settings
// pages share: model-name keys, the channel class of a recorder model,
// dotted addresses, the account-field scrambler, the fixed user name and
// the conversion of a calendar date-time into a time value.
#pragma once

#include <cstdint>
#include <ctime>

// Model-name keys, looked for as substrings of a lower-cased model text.
extern const char* const kModuleFamilyKeys[1];
extern const char* const kCameraServerFamilyKeys[6];  // the tests use the first five
extern const char* const kVideoServerFamilyKeys[3];
extern const char* const kRecorderModelKeys[8];

// Channel class of a recorder model, compared exactly with the lower-cased
// text: 0 four channels, 1 eight, 2 sixteen, 3 sixteen of the fastest
// class, -1 unknown.
int GetChannelClass(const char* model);

// True when the text holds an alphabetic character; false for null or "".
bool ContainsLetter(const char* text);

// Reads up to four decimal numbers separated by "." (a part without digits
// counts as 0, missing parts as 0, further parts are ignored) into a u32,
// the first number most significant. Name resolution is ParseDottedAddress
// (beside the settings client).
uint32_t ParseDottedNumbers(const char* text);

// The user name under which the configuration program works on a
// recorder: one program-wide setting, "admin" unless a deployment says
// otherwise. Every request the program builds itself carries it.
constexpr char kDefaultCfgFixedUser[] = "admin";
const char* CfgFixedUser();
void SetCfgFixedUser(const char* user);  // at most 15 characters are kept
#define CFG_FIXED_USER (CfgFixedUser())

// The account-field scrambler: per byte add the addend (mod 256), then
// rotate left by the rotation count; the recorder applies the inverse.
// Both values must match the recorders', so they are one setting shared
// by every deliverable, with these defaults.
struct tagFieldScrambleKey {
    uint8_t addend;
    uint8_t rotation;  // 0 to 7
};
constexpr tagFieldScrambleKey kDefaultFieldScrambleKey = {0x35, 1};
tagFieldScrambleKey FieldScrambleKey();
void SetFieldScrambleKey(tagFieldScrambleKey key);

void ScrambleField16(char field[16]);
void UnscrambleField16(char field[16]);

// The broken-down fields of a date through mktime, the daylight-saving
// flag left to the library; -1 when the date cannot be converted.
time_t DateFieldsToTime(int year, int month, int day, int hour, int minute, int second, int dayOfWeek,
                        int dayOfYear);

// Any date class with the usual accessors (GetYear ... GetDayOfYear, the
// day of week counted from 1 = Sunday).
template <class TDate>
time_t OleDateToTime(const TDate& date)
{
    return DateFieldsToTime(date.GetYear(), date.GetMonth(), date.GetDay(), date.GetHour(), date.GetMinute(),
                            date.GetSecond(), date.GetDayOfWeek() - 1, date.GetDayOfYear() - 1);
}

// Calendar arithmetic (proleptic Gregorian, UTC), shared by the programs
// that break recorder clocks down. Fields are 64-bit, so that no value a
// rule or a caller holds overflows the sums.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);
void CivilFromDays(int64_t days, int& year, int& month, int& day);
// Seconds since 1970-01-01 00:00 of calendar fields, no zone or daylight
// saving applied (a wall clock read as UTC).
int64_t TimeFromUtcFields(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second);
