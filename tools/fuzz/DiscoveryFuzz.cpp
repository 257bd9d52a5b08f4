// Discovery datagrams from port 8404: the header check every socket makes,
// the settings codec's read of an answer with the site explorer's record,
// the add-recorder dialog's own read, and the site explorer's codec. The
// three readers must agree on which datagrams are answers and on what they
// say; the texts they make must end inside their fields.
//
// Input: one datagram as received.
#include "FuzzSupport.h"

#include "orbisk/DeviceCodec.h"
#include "protocol/CfgProtocol.h"
#include "protocol/DiscoveryRecords.h"
#include "protocol/WireFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CExactCopy datagram(data, size);
    InitByteOrder();
    tagNetMsgHeader header;
    const bool passes = CheckDiscoveryDatagram(datagram.data(), datagram.size(), header);
    const bool answer = passes && (header.command == RES_DISCOVERY || header.command == RES_DISCOVERY_PORT);
    if (passes)
        FUZZ_CHECK(header.command == RES_DISCOVERY || header.command == RES_DISCOVERY_PORT ||
                   header.command == RES_CHANGE_IP);

    auto reply = std::make_unique<tagCfgReply>();
    int offset = 0;
    const int read = DecodeCfgReply(datagram.data(), static_cast<int>(datagram.size()), offset, *reply);
    RES_DISCOVER_IVREL ivrel;
    if (answer) {
        FUZZ_CHECK(read == kNetMsgHeaderSize + static_cast<int>(header.command == RES_DISCOVERY_PORT
                                                                     ? kDiscoveryPortBodySize
                                                                     : kDiscoveryBodySize));
        BuildDiscoverIvrel(*reply, 0x7F000001, ivrel);
        FUZZ_CHECK(ivrel.address == 0x7F000001);
        FUZZ_CHECK(header.command == RES_DISCOVERY_PORT || ivrel.settingsPort == 0);
    }
    FreeCfgReply(*reply);

    RES_DISCOVER_ITEM item;
    const bool listed = BuildDiscoverItem(datagram.data(), datagram.size(), item);
    FUZZ_CHECK(!listed || (answer && header.status == 0 && header.length != 0));
    if (listed) {
        FUZZ_CHECK(FuzzTerminated(item.macText, sizeof(item.macText)));
        FUZZ_CHECK(FuzzTerminated(item.addressText, sizeof(item.addressText)));
        FUZZ_CHECK(std::memcmp(item.model, ivrel.model, sizeof(item.model)) == 0);
        FUZZ_CHECK(std::memcmp(item.serial, ivrel.serial, sizeof(item.serial)) == 0);
        FUZZ_CHECK(std::memcmp(item.description, ivrel.description, sizeof(item.description)) == 0);
        FUZZ_CHECK(item.settingsPort ==
                   (header.command == RES_DISCOVERY_PORT ? ivrel.settingsPort : kDefaultSettingsPort));
        char mac[18];
        std::snprintf(mac, sizeof(mac), "%02X:%02X:%02X:%02X:%02X:%02X", ivrel.mac[0], ivrel.mac[1], ivrel.mac[2],
                      ivrel.mac[3], ivrel.mac[4], ivrel.mac[5]);
        FUZZ_CHECK(std::strcmp(mac, item.macText) == 0);
    } else {
        FUZZ_CHECK(FuzzTouch(&item, sizeof(item)) == 0);  // cleared
    }
    IsAcceptedDiscoveryModel(item.model, false);
    IsAcceptedDiscoveryModel(item.model, true);

    // The site explorer's codec takes the same answers, and the port query.
    auto deviceReply = std::make_unique<tagCfgReply>();
    std::memset(deviceReply.get(), 0, sizeof(tagCfgReply));
    int deviceOffset = 0;
    const int deviceRead =
        DecodeDeviceReply(datagram.data(), static_cast<int>(datagram.size()), deviceOffset, *deviceReply);
    if (header.command == RES_DISCOVERY || header.command == RES_DISCOVERY_PORT)
        FUZZ_CHECK((deviceRead > 0) == answer);
    if (deviceRead > 0) {
        FUZZ_CHECK(deviceOffset == deviceRead && size_t(deviceRead) <= datagram.size());
        if (answer)
            FUZZ_CHECK(std::memcmp(&deviceReply->parm.discovery, &reply->parm.discovery,
                                   sizeof(tagDiscoveryReply)) == 0);
    } else {
        FUZZ_CHECK(deviceOffset == 0);
    }
    FreeCfgReply(*deviceReply);
    return 0;
}
