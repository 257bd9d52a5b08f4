/*
 * Classifies recorder models, parses dotted numbers, scrambles account fields and converts
 * calendar dates. The fixed user name and the scramble key are program-wide state; no lock guards
 * them, so set them before other threads use them. The remaining functions keep nothing between
 * calls. Dates take two routes: DateFieldsToTime goes through the local time zone, while
 * TimeFromUtcFields builds on the pure day arithmetic of DaysFromCivil, which CivilFromDays
 * inverts.
 */
#include "protocol/DeviceUtil.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

const char* const kModuleFamilyKeys[1] = {"ovk"};
const char* const kCameraServerFamilyKeys[6] = {"zorq", "vukt", "r7tun", "wendrix_f", "wendrix_m", "zorq58"};
const char* const kVideoServerFamilyKeys[3] = {"y731", "quibel", "pym-7130"};
const char* const kRecorderModelKeys[8] = {"ulmo",     "qy350",    "qy7700",   "qy7700T",
                                           "qy7700W",  "ez-5092c", "ez-5092v", "ez-5092j"};

namespace {

struct tagChannelClassRow {
    int channelClass;
    const char* model;
};

// Searched in order: the first row that matches decides.
const tagChannelClassRow kChannelClasses[] = {
    {0, "ulmo"},          {0, "tu-ow263"},      {0, "4ch dvr"},       {0, "telva"},    {0, "morrix"},
    {1, "qy350"},         {1, "tu-ow590"},      {1, "8ch dvr"},       {2, "qy7700"},   {2, "qy7700t"},
    {2, "qy7700n"},       {2, "ez-5092v"},      {2, "ez-5092j"},      {2, "16ch dvr(60)"},
    {2, "16ch dvr(120)"}, {3, "qy7700w"},       {3, "16ch dvr(240)"}, {3, "pym-853c"}, {3, "nuq-2871"},
};

constexpr int kFieldSize = 16;
char g_FixedUser[kFieldSize] = "admin";
tagFieldScrambleKey g_ScrambleKey = kDefaultFieldScrambleKey;

uint8_t RotateLeft(uint8_t v, int n)
{
    // Counts are taken modulo 8, and the cast drops the bits shifted above the byte: 0x81 rotated
    // by 1 is 0x102 | 0x01, kept as 0x03.
    n &= 7;
    return n ? static_cast<uint8_t>((v << n) | (v >> (8 - n))) : v;
}

uint8_t RotateRight(uint8_t v, int n)
{
    n &= 7;
    return n ? static_cast<uint8_t>((v >> n) | (v << (8 - n))) : v;
}

}  // namespace

int GetChannelClass(const char* model)
{
    if (!model)
        return -1;
    std::string lower(model);
    // Only the input is lowered, so a row of the table must itself be in lower case to match.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const tagChannelClassRow& row : kChannelClasses)
        if (lower == row.model)
            return row.channelClass;
    return -1;
}

bool ContainsLetter(const char* text)
{
    if (!text)
        return false;
    for (; *text; ++text)
        if (std::isalpha(static_cast<unsigned char>(*text)))
            return true;
    return false;
}

uint32_t ParseDottedNumbers(const char* text)
{
    uint32_t value = 0;
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        // atoi stops at the dot by itself. Once no dot is left, p is null and the remaining rounds
        // shift in zeros: "1.2" becomes 0x01020000. Only the low 8 bits of a part count, so 256
        // reads as 0.
        const int n = p ? std::atoi(p) : 0;
        value = (value << 8) | (static_cast<uint32_t>(n) & 0xFF);
        if (p) {
            p = std::strchr(p, '.');
            if (p)
                ++p;
        }
    }
    return value;
}

// The pointer leads to the shared buffer, so a later SetCfgFixedUser changes the text behind it.
const char* CfgFixedUser() { return g_FixedUser; }

void SetCfgFixedUser(const char* user)
{
    // Clearing all 16 bytes and copying at most 15 keeps the name terminated; null leaves it
    // empty. The argument must not be the pointer from CfgFixedUser, since its text is erased here
    // first.
    std::memset(g_FixedUser, 0, sizeof(g_FixedUser));
    if (user)
        std::strncpy(g_FixedUser, user, kFieldSize - 1);
}

tagFieldScrambleKey FieldScrambleKey() { return g_ScrambleKey; }

void SetFieldScrambleKey(tagFieldScrambleKey key) { g_ScrambleKey = key; }

// All 16 bytes change, zero padding included, so the result is raw bytes and not a C string. With
// addend 1 and rotation 1, 0x80 becomes 0x81 and then 0x03.
void ScrambleField16(char field[16])
{
    for (int i = 0; i < kFieldSize; ++i) {
        const uint8_t v = static_cast<uint8_t>(static_cast<uint8_t>(field[i]) + g_ScrambleKey.addend);
        field[i] = static_cast<char>(RotateLeft(v, g_ScrambleKey.rotation));
    }
}

void UnscrambleField16(char field[16])
{
    // The steps run in reverse order, rotation first and then subtraction; the key must be the one
    // in force when the field was scrambled.
    for (int i = 0; i < kFieldSize; ++i) {
        const uint8_t v = RotateRight(static_cast<uint8_t>(field[i]), g_ScrambleKey.rotation);
        field[i] = static_cast<char>(static_cast<uint8_t>(v - g_ScrambleKey.addend));
    }
}

time_t DateFieldsToTime(int year, int month, int day, int hour, int minute, int second, int dayOfWeek,
                        int dayOfYear)
{
    if (year < 0 || month < 1 || day < 1 || hour < 0 || minute < 0 || second < 0)
        return -1;  // a date class reports the parts of an invalid date as -1
    std::tm t = {};
    t.tm_sec = second;
    t.tm_min = minute;
    t.tm_hour = hour;
    t.tm_mday = day;
    // tm counts months from 0 and years from 1900. Values beyond a field's upper end are not
    // rejected above: mktime carries them over, and it ignores the weekday and day of year passed
    // in.
    t.tm_mon = month - 1;
    t.tm_year = year - 1900;
    t.tm_wday = dayOfWeek;
    t.tm_yday = dayOfYear;
    t.tm_isdst = -1;  // let the library decide
    return std::mktime(&t);
}

int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // Days since 1970-01-01 of a proleptic Gregorian date; a day beyond the
    // month's end runs on into the next month.
    int64_t y = year - (month <= 2 ? 1 : 0);
    // Years start in March here, which puts the leap day last. An era is 400 years or 146097 days,
    // and the - 399 makes the division round down for negative years.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t mp = (month + 9) % 12;
    // (153 * mp + 2) / 5 is the number of days before month mp, with March as 0: 0, 31, 61 and so
    // on. The month must be 1 to 12, as no carry into the year is made.
    int64_t doy = (153 * mp + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day)
{
    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Taking the leap days out first lets a plain division by 365 find the year. For day 0, doe is
    // 135080 and yoe 134991 / 365 = 369, which with era 4 and month 1 ends as 1970.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

int64_t TimeFromUtcFields(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second)
{
    // Fields are summed unchecked, so hour 24 simply lands on the next day.
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}
