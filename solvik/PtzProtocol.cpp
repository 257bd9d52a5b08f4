/*
 * Writes the simple camera requests, each as a header opened by BeginMessage, its 16-bit fields,
 * and EndMessage to finish it.
 */
#include "solvik/PtzProtocol.h"

#include "protocol/WireFormat.h"

int EncodePtzHeaderOnly(uint8_t* buffer, int& offset, uint16_t command)
{
    // Kept because offset moves with each write, while EndMessage needs to know where the message
    // began.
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

int EncodePtzPreset(uint8_t* buffer, int& offset, uint16_t channel, uint16_t preset)
{
    const int start = offset;
    BeginMessage(buffer, offset, REQ_PTZ_PRESET, 0);
    PutU16(buffer, offset, channel);
    // A fixed zero word sits between channel and preset.
    PutU16(buffer, offset, 0);
    PutU16(buffer, offset, preset);
    return EndMessage(buffer, start, offset);
}

int EncodePtzAux(uint8_t* buffer, int& offset, uint16_t channel, uint16_t first, uint16_t second)
{
    const int start = offset;
    BeginMessage(buffer, offset, REQ_PTZ_AUX, 0);
    PutU16(buffer, offset, channel);
    // The two values go out in the reverse of their parameter order.
    PutU16(buffer, offset, second);
    PutU16(buffer, offset, first);
    return EndMessage(buffer, start, offset);
}
