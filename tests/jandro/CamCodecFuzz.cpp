/*
 * Feeds one fuzz input through the camera receiver and the message parsers, and aborts when a
 * result breaks an invariant. CamCodecFuzzOne appends the input in cuts, takes out each complete
 * message after every cut, and passes an exact-size copy of its body to ParseOne, which picks the
 * parser by command code. One frame slot serves the whole input, so values left by an earlier
 * frame are still there when the next one is parsed.
 */
#include "CamCodecFuzz.h"

#include "jandro/CamProtocol.h"
#include "jandro/CamReceiver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace jandro;

namespace {

// A failed invariant is a finding: abort so that the fuzzer keeps the input.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void ParseOne(const tagNetMsgHeader& header, const uint8_t* body, tagOnLineFrame& slot)
{
    switch (header.command) {
    case CamReplyOf(REQ_CAM_VERSION): {
        tagONLINEVERSION2 version;
        ParseCamVersion(body, header.length, version);
        break;
    }
    case CamReplyOf(REQ_CAM_CHINFO): {
        tagCHINFOSET info;
        if (ParseChInfoSet(body, header.length, info))
            Check(info.length + 2u <= header.length && info.length <= kChInfoMaxData);
        break;
    }
    case CamReplyOf(REQ_CAM_PTZ_INFO): {
        tagCamPtzInfo* info = ParseCamPtzInfo(body, header.length);
        Check(info != nullptr);
        const uint64_t used = 8ull + uint64_t(info->presetCount) * sizeof(tagCamPreset) +
                              uint64_t(info->entryCount) * sizeof(tagCamPtzEntry);
        // The sum applies only when both tables hold something. An empty body is valid and gives
        // two zero counts, yet used would be 8 against a length of 0.
        Check(info->presetCount == 0 || info->entryCount == 0 || used <= header.length);
        Check(uint64_t(info->presetCount) * sizeof(tagCamPreset) <= header.length);
        Check(uint64_t(info->entryCount) * sizeof(tagCamPtzEntry) <= header.length);
        FreeCamPtzInfo(info);
        break;
    }
    case CAM_FRAME: {
        ParseCamFrame(body, header.length, slot);
        Check(slot.dataLength <= kFrameDataMax);
        // The slot is reused, so a data length left over from a longer earlier frame would fail
        // here.
        Check(slot.dataLength == 0 || slot.dataLength + kFrameFixedHeader <= header.length);
        Check(slot.sizeCode <= 4 || (slot.width == 0 && slot.height == 0));
        break;
    }
    default: {
        uint32_t word;
        ParseCamWord(body, header.length, word);
        break;
    }
    }
}

}  // namespace

int CamCodecFuzzOne(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the cut length; every message body is also parsed
    // from a heap block of its exact size, so a read past it is seen.
    const size_t cut = (data[0] % 64) + 1;
    // The first byte is not part of the stream. It gives cuts of 1 to 64 bytes: 0 means 1, 63
    // means 64, and 64 means 1 again.
    ++data;
    --size;
    auto receiver = std::make_unique<CCamReceiver>();
    std::unique_ptr<tagOnLineFrame> slot(new tagOnLineFrame());
    size_t at = 0;
    while (at < size) {
        // Both cut and size - at are at least 1 here, so n is 0 only when the receiver has no room
        // left.
        const size_t n = std::min({cut, size - at, receiver->FreeRoom()});
        if (n == 0)
            break;
        receiver->Append(data + at, n);
        at += n;
        tagNetMsgHeader header;
        const uint8_t* body = nullptr;
        CCamReceiver::Next next;
        // One cut can complete several messages, so they are all taken out before more bytes are
        // appended.
        while ((next = receiver->NextMessage(header, body)) == CCamReceiver::Next::Message) {
            // The 8-byte message header shares the receive buffer with the body.
            Check(header.length <= kCamReceiveBuffer - 8);
            std::unique_ptr<uint8_t[]> exact(new uint8_t[header.length ? header.length : 1]);
            std::memcpy(exact.get(), body, header.length);
            ParseOne(header, exact.get(), *slot);
        }
        // The stream cannot continue past a message that is too large for the receiver, so the
        // rest of the input is dropped.
        if (next == CCamReceiver::Next::Oversized)
            break;
    }
    return 0;
}
