/*
 * Runs the playback client against a real archive server in the same process, over the loopback
 * address. Each test gets a freshly written two-channel, 12-second archive with a password, and a
 * server started on it. Requests return before their answers exist, so a test sends one, pumps the
 * probe until the matching event or callback shows up, and only then reads its values.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include <cstring>

#include "moravel/media/ArchiveServer.h"
#include "solvik/DVrPBNetCtrl.h"
#include "tests/moravel/media/MediaTestSupport.h"
#include "tests/solvik/OwnerProbe.h"
#include "tools/sample_archive/SampleArchive.h"

namespace {

constexpr uint32_t kStart = 1700000000;

// The playback program's own client against the archive server, as the
// program plays a local archive file.
class ArchiveServerClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        SampleArchiveSpec spec;
        spec.startTime = kStart;
        spec.seconds = 12;
        spec.channels = 2;
        spec.password = "secret";
        spec.timeZoneIndex = 33;
        ASSERT_EQ(WriteSampleArchive(folder.Win().c_str(), "c.dv4", spec), 0);
        bool needsPassword = false;
        port = server.Start(folder.Win("c.dv4").c_str(), needsPassword);
        ASSERT_GT(port, 0);
        ASSERT_TRUE(needsPassword);
    }

    bool LogIn(CDVrPBNetCtrl& client, const char* password)
    {
        UserInfoParm user = {};
        std::strcpy(user.user, "operator");
        std::strcpy(user.password, password);
        // True means an answer arrived, not that the password was accepted; the caller must look
        // at the event's values. The count must be exactly 1, so log in once per test.
        return client.Login(&user, "127.0.0.1", port, 0) &&
               probe.PumpUntil([&] { return probe.Count(WM_PB_LOGIN) == 1; });
    }

    // Members are destroyed in reverse order, so the server goes before the folder holding its
    // open file. A client local to the test goes before them all, while its probe still exists.
    CScratchFolder folder;
    CArchiveServer server;
    int port = -1;
    COwnerProbe probe;
};

TEST_F(ArchiveServerClientTest, WrongPasswordIsRefused)
{
    CDVrPBNetCtrl client(probe.ToWindow());
    ASSERT_TRUE(LogIn(client, "guess"));
    const tagProbeEvent login = probe.Events(WM_PB_LOGIN)[0];
    EXPECT_EQ(login.w, 0xF301u);
    EXPECT_EQ(login.l, -1);
}

TEST_F(ArchiveServerClientTest, ClientReadsTheArchiveAndPlaysItToTheEnd)
{
    CDVrPBNetCtrl client(probe.ToCallback());
    ASSERT_TRUE(LogIn(client, "secret"));
    // On success the event carries the archive's time zone index, here the 33 set in SetUp.
    EXPECT_EQ(probe.Events(WM_PB_LOGIN)[0].w, 33u);

    client.ReqVersion();
    client.ReqHddStatus();
    client.ReqContentList();
    ASSERT_TRUE(probe.PumpUntil([&] {
        return probe.Count(WM_PB_VERSION) == 1 && probe.Count(WM_PB_HDDSTATUS) == 1 && probe.Count(WM_PB_CONTENTS) == 1;
    }));
    const tagPBVersion* version = reinterpret_cast<const tagPBVersion*>(probe.Events(WM_PB_VERSION)[0].l);
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version->text2, "3.0.0");
    const tagPBHddStatus* disk = reinterpret_cast<const tagPBHddStatus*>(probe.Events(WM_PB_HDDSTATUS)[0].l);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->firstTime, kStart);
    // Twelve seconds counted from kStart end in second kStart + 11.
    EXPECT_EQ(disk->lastTime, kStart + 11);
    const tagPBContentList* contents = reinterpret_cast<const tagPBContentList*>(probe.Events(WM_PB_CONTENTS)[0].l);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->firstWord, 2);

    client.ReqLog(kStart, kStart + 11);
    ASSERT_TRUE(probe.PumpUntil([&] {
        for (const tagProbeEvent& c : probe.Callbacks())
            if (c.w == FRAME_LOG)
                return true;
        return false;
    }));

    // Forward at full speed from 10 s: 2 s of two channels, then the end.
    uint8_t channels[4] = {1, 2, 0xFF, 0xFF};
    tagPBCtrlParm play = {1, 0, 0, 0, kStart + 10, 1u << 30, 4, channels};
    client.PBPlayCtrl(&play);
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ERROR, 0xF312) >= 1; }));
    int video = 0;
    for (const tagProbeEvent& c : probe.Callbacks()) {
        if (c.w != FRAME_VIDEO)
            continue;
        const tagVIDEOFRAME* v = reinterpret_cast<const tagVIDEOFRAME*>(c.l);
        EXPECT_GE(v->seconds, kStart + 10);
        ++video;
    }
    // Seconds 10 and 11, two channels, ten pictures a second: 2 * 2 * 10 = 40.
    EXPECT_EQ(video, 40);

    // Backward one step from the end shows one picture again.
    tagPBCtrlParm step = {18, 1, 0, 0, 0xFFFFFFFF, 0, 4, channels};
    // Counted before the request goes out, so frames left from the forward play cannot satisfy the
    // wait.
    const int before = probe.CallbackCount();
    client.PBPlayCtrl(&step);
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.CallbackCount() > before; }));
}

}  // namespace
