/*
 * Checks a typed port, grades a recorder by its software version, copies a selection into the
 * session and forms address, MAC and status texts. The functions keep no state of their own and
 * can be called in any order; CopySelection relies on FormatMacText for a dial-out record that
 * comes from the site file.
 */
#include "tessaly/shell/SessionRules.h"

#include "protocol/CfgProtocol.h"

#include <cstdio>
#include <cstring>

namespace {

// Copies a fixed field of the record; the record's fields are arrays of
// the same size in both records.
template <size_t N>
void CopyField(char (&to)[N], const char (&from)[N])
{
    std::memcpy(to, from, N);
}

}  // namespace

// *port is left alone on failure. Leading zeros pass, so "0080" gives 80.
bool ParseLoginPort(const char* text, uint32_t* port)
{
    uint32_t value = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + static_cast<uint32_t>(*p - '0');
        if (value > 65535)  // also keeps a long run of digits from wrapping
            return false;
    }
    // An empty or null text ends here with value 0 and is refused like "0".
    if (value < 1)
        return false;
    *port = value;
    return true;
}

int ParseVersionLevel(const char* swVersion, uint32_t listNo, int current)
{
    int numbers[3] = {0, 0, 0};
    const char* p = swVersion ? swVersion : "";
    for (int i = 0; i < 3 && *p; ++i) {
        unsigned value = 0;
        while (*p >= '0' && *p <= '9')
            value = value * 10 + static_cast<unsigned>(*p++ - '0');
        // Larger numbers keep their low byte: "2.256.3" is read as 2, 0, 3.
        numbers[i] = static_cast<uint8_t>(value);  // each number is a byte
        // Anything after the digits is skipped up to the next dot: "2.1b.4" is read as 2, 1, 4.
        while (*p && *p != '.')
            ++p;
        if (*p == '.')
            ++p;
    }
    const int major = numbers[0], minor = numbers[1], patch = numbers[2];
    switch (listNo) {
    case 0:
    case 1:
    case 3:
        if (major < 2)
            return 3;
        // "2.3.0" gives 5, "2.1.0" gives 4, "2.0.3" gives 4 and "2.0.2" gives 3.
        if (minor != 0)
            return minor >= 3 ? 5 : 4;
        return patch >= 3 ? 4 : 3;
    case 2:
        if (major == 0)
            return 0;
        // From here major no longer matters: "1.0.4" and "5.0.4" both give 1, and "1.1.1" gives 2.
        if (minor == 0)
            return patch >= 4 ? 1 : 0;
        if (minor == 1)
            return patch == 0 ? 1 : 2;
        return 2;
    case 4:
        return 0;
    default:
        return current;
    }
}

void CopySelection(DVR_SELECT_INFO& session, const DVR_SELECT_INFO& record)
{
    CopyField(session.name, record.name);
    CopyField(session.model, record.model);
    CopyField(session.hwVersion, record.hwVersion);
    CopyField(session.swVersion, record.swVersion);
    CopyField(session.serial, record.serial);
    session.ip = record.ip;
    std::memcpy(session.mac, record.mac, sizeof(session.mac));
    CopyField(session.description, record.description);
    CopyField(session.savedPassword, record.savedPassword);
    session.savedPasswordFlag = record.savedPasswordFlag;
    session.port2 = record.port2;
    session.port1 = record.port1;
    session.port3 = record.port3;
    session.fromFile = record.fromFile;
    session.dialOut = record.dialOut;
    session.listNo = record.listNo;
    if (record.dialOut) {
        CopyField(session.phone, record.phone);
        CopyField(session.dialIn, record.dialIn);
        CopyField(session.address, record.address);
        if (record.fromFile)
            FormatMacText(record.mac, session.macText, sizeof(session.macText));
        else
            CopyField(session.macText, record.macText);
    }
}

void FormatDottedAddress(uint32_t address, char* out, size_t size)
{
    std::snprintf(out, size, "%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                  address & 0xFF);
}

// The whole text takes 18 bytes with its null; a smaller buffer gets a cut but terminated text.
void FormatMacText(const uint8_t mac[6], char* out, size_t size)
{
    std::snprintf(out, size, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

unsigned CfgStatusStringId(uint16_t status, bool pagesBuilt)
{
    // Tested before the table, so a network error during login gives 0 even if the table has a
    // text for it.
    if (status == ERR_NETWORK && !pagesBuilt)
        return 0;
    const tagCfgStatusText* entry = FindCfgStatusText(status);
    return entry ? entry->stringId : 0;
}
