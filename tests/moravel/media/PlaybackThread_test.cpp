#include "framework/Framework.h"

#include "support/Gtest.h"

#include "moravel/media/PlaybackThread.h"

#include <cstring>

namespace {

struct tagAudioCase {
    uint8_t channel;
    uint32_t marker;
    uint32_t channelCount;
    uint8_t played;
    bool other;
};

TEST(PlaybackThreadHelpers, MarkedSoundOfAChannelNotPlayedAloneIsOther)
{
    const tagAudioCase cases[] = {
        {2, 1, 1, 1, true},    // marked, another channel
        {1, 1, 1, 1, false},   // marked, the one played channel
        {0, 1, 1, 1, false},   // channel 0 always plays
        {5, 0, 1, 1, false},   // unmarked always plays
        {1, 1, 4, 1, true},    // several channels played: no marked sound fits
        {3, 0, 4, 1, false},
    };
    for (const tagAudioCase& c : cases) {
        tagETCFRAME frame = {};
        frame.channel = c.channel;
        frame.marker = c.marker;
        uint8_t channels[4] = {c.played, 2, 3, 4};
        const tagPBCtrlParm request = {PB_PLAY, 1, 0, 0, kNoPosition, 0, c.channelCount, channels};
        EXPECT_EQ(IsOtherChannelAudio(frame, request), c.other)
            << "channel " << int(c.channel) << " marker " << c.marker << " count " << c.channelCount;
    }
}

TEST(PlaybackThreadHelpers, LoginRecordAddressIsTerminatedEvenWhenItsFieldIsFull)
{
    tagPBLoginInfo login = {};
    std::memcpy(login.user, "operator", 8);
    std::memset(login.password, 'p', sizeof(login.password));
    std::memset(login.address, '7', sizeof(login.address));  // no terminator in the record
    UserInfoParm credentials;
    std::memset(&credentials, 0x55, sizeof(credentials));
    char address[sizeof(login.address) + 1];
    std::memset(address, 'x', sizeof(address));
    ReadLoginRecord(login, credentials, address);
    EXPECT_EQ(std::strlen(address), sizeof(login.address));
    EXPECT_EQ(std::memcmp(credentials.user, "operator\0\0\0\0\0\0\0\0", 16), 0);
    EXPECT_EQ(std::memcmp(credentials.password, login.password, 16), 0);
}

}  // namespace
