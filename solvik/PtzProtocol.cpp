#include "solvik/PtzProtocol.h"

#include "tessaly/shell/protocol/Md4.h"
#include "tessaly/shell/protocol/WireFormat.h"

#include <cstring>
#include <mutex>

int EncodePtzLogin(uint8_t* buffer, int& offset, const char user[16], const char password[16], uint8_t channel)
{
    uint8_t userDigest[kDigestSize];
    uint8_t passwordDigest[kDigestSize];
    char field[kDigestFieldSize + 1] = {};
    {
        // Recorder clients of the same process digest on their workers.
        std::lock_guard<std::mutex> lock(DigestLock());
        std::memcpy(field, user, kDigestFieldSize);
        DigestField(field, userDigest);
        std::memcpy(field, password, kDigestFieldSize);
        DigestField(field, passwordDigest);
    }
    const int start = offset;
    BeginMessage(buffer, offset, REQ_PTZ_LOGIN, 0);
    PutBytes(buffer, offset, userDigest, kDigestSize);
    PutBytes(buffer, offset, passwordDigest, kDigestSize);
    PutU8(buffer, offset, channel);
    return EndMessage(buffer, start, offset);
}

int EncodePtzHeaderOnly(uint8_t* buffer, int& offset, uint16_t command)
{
    const int start = offset;
    BeginMessage(buffer, offset, command, 0);
    return EndMessage(buffer, start, offset);
}

int EncodePtzInfo(uint8_t* buffer, int& offset, uint16_t value)
{
    const int start = offset;
    BeginMessage(buffer, offset, REQ_PTZ_INFO, 0);
    PutU16(buffer, offset, value);
    return EndMessage(buffer, start, offset);
}

int EncodePtzMove(uint8_t* buffer, int& offset, const req_eptz_act_move_t& record)
{
    const int start = offset;
    BeginMessage(buffer, offset, record.command, 0);
    PutU16(buffer, offset, record.channel);
    PutU16(buffer, offset, record.action);
    PutU8(buffer, offset, record.xSpeed);
    PutU8(buffer, offset, record.ySpeed);
    return EndMessage(buffer, start, offset);
}

int EncodePtzPreset(uint8_t* buffer, int& offset, uint16_t channel, uint16_t preset)
{
    const int start = offset;
    BeginMessage(buffer, offset, REQ_PTZ_PRESET, 0);
    PutU16(buffer, offset, channel);
    PutU16(buffer, offset, 0);
    PutU16(buffer, offset, preset);
    return EndMessage(buffer, start, offset);
}

int EncodePtzAux(uint8_t* buffer, int& offset, uint16_t channel, uint16_t first, uint16_t second)
{
    const int start = offset;
    BeginMessage(buffer, offset, REQ_PTZ_AUX, 0);
    PutU16(buffer, offset, channel);
    PutU16(buffer, offset, second);
    PutU16(buffer, offset, first);
    return EndMessage(buffer, start, offset);
}
