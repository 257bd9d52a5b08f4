/*
 * Builds the login and move requests of a pan-tilt-zoom connection and names the statuses that end
 * it. Each encoder keeps the offset where its message starts, since EndMessage needs it after the
 * fields have moved offset on.
 */
#include "solvik/shared/PtzWire.h"

#include "solvik/shared/NetCodes.h"
#include "protocol/Md4.h"
#include "protocol/WireFormat.h"

#include <cstring>
#include <mutex>

void PutFieldDigests(uint8_t* buffer, int& offset, const char first[16], const char second[16])
{
    uint8_t firstDigest[kDigestSize];
    uint8_t secondDigest[kDigestSize];
    // One byte longer than a field and zeroed, so that a text filling the whole field still ends
    // in a zero; the second copy leaves that last byte alone.
    char field[kDigestFieldSize + 1] = {};
    {
        std::lock_guard<std::mutex> lock(DigestLock());
        std::memcpy(field, first, kDigestFieldSize);
        DigestField(field, firstDigest);
        std::memcpy(field, second, kDigestFieldSize);
        DigestField(field, secondDigest);
    }
    // The copy may hold a password.
    volatile char* wipe = field;
    // Writing through the volatile pointer keeps these stores from being optimized away as dead.
    for (size_t i = 0; i < sizeof(field); ++i)
        wipe[i] = 0;
    PutBytes(buffer, offset, firstDigest, kDigestSize);
    PutBytes(buffer, offset, secondDigest, kDigestSize);
}

int EncodePtzLogin(uint8_t* buffer, int& offset, const char user[16], const char password[16], uint8_t channel)
{
    const int start = offset;
    BeginMessage(buffer, offset, REQ_PTZ_LOGIN, 0);
    PutFieldDigests(buffer, offset, user, password);
    PutU8(buffer, offset, channel);
    return EndMessage(buffer, start, offset);
}

int EncodePtzMove(uint8_t* buffer, int& offset, const req_eptz_act_move_t& record)
{
    const int start = offset;
    // The record's own status and length are not read. The body is 2 + 2 + 1 + 1 = 6 bytes.
    BeginMessage(buffer, offset, record.command, 0);
    PutU16(buffer, offset, record.channel);
    PutU16(buffer, offset, record.action);
    PutU8(buffer, offset, record.xSpeed);
    PutU8(buffer, offset, record.ySpeed);
    return EndMessage(buffer, start, offset);
}

bool PtzClosesOn(uint16_t code)
{
    switch (code) {
    case ST_AUTH_FAILED:
    case ST_CONNECT_REFUSED:
    case ST_USER_LIMIT:
    case NET_ERR_CONNECT:
    case NET_ERR_SEND:
    case NET_ERR_TIMEOUT:
        return true;
    default:
        return false;
    }
}
