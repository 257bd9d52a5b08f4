// The camera library and the recorder library in one program, as the
// configuration program links them: the classes that share a name stay
// apart, each speaking its own protocol to its own peer.
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "CamOwner.h"
#include "jandro/MessageQueue.h"
#include "jandro/PTZCtrl.h"
#include "peers/CameraPeer.h"
#include "peers/RecorderSim.h"
#include "solvik/FrameBlock.h"
#include "solvik/PTZCtrl.h"
#include "solvik/queue/MessageQueue.h"

#include <memory>

namespace {

static_assert(sizeof(jandro::tagReqServiceParm) == 76, "the camera's start record");

TEST(LinkedWithSolvik, BothPanTiltZoomClientsSpeakTheirOwnCommands)
{
    CRecorderSim recorder;
    CCameraPeer camera;
    ASSERT_TRUE(recorder.Start());
    ASSERT_TRUE(camera.Start());
    // Declared outside the block, so the window outlives both clients that post to it.
    CCamOwner owner;
    {
        auto recorderPtz = std::make_unique<::CPTZCtrl>();
        auto cameraPtz = std::make_unique<jandro::CPTZCtrl>();
        recorderPtz->SetMsgHandler(owner.Window());
        cameraPtz->SetMsgHandler(owner.Window());
        ASSERT_EQ(recorderPtz->open_ptz(1, "admin", "pw", "127.0.0.1", recorder.Port()), 1);
        ASSERT_EQ(cameraPtz->open_ptz(2, "admin", "pw", "127.0.0.1", camera.Port()), 1);
        // Both logins are acknowledged with the same code at the same window, so a count of 2
        // means that both clients are ready for commands.
        ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_PTZ_ACK, 0x2110) == 2; }));

        recorderPtz->goto_preset(5);
        cameraPtz->goto_preset(6);
        // The same call goes out as 0xE014 to the recorder and as 0x2018 to the camera. Both
        // arrivals are awaited first, since the zero counts below would prove nothing before the
        // requests are there.
        ASSERT_TRUE(recorder.WaitForRequest(0xE014));
        ASSERT_TRUE(camera.WaitForRequest(0x2018));
        EXPECT_EQ(recorder.CountRequests(0x2018), 0);
        EXPECT_EQ(camera.CountRequests(0xE014), 0);
    }
    recorder.Stop();
    camera.Stop();
}

TEST(LinkedWithSolvik, BothQueuesReleaseTheirOwnRequests)
{
    // Compared as a difference, so requests outstanding from elsewhere in the program do not
    // disturb the result.
    const int before = jandro::OnLineMsgsOutstanding();
    {
        ::CMessageQueue recorderQueue(FreeLiveMsg);
        jandro::CMessageQueue cameraQueue;
        recorderQueue.AddSingleMessage(NewReqMsg(REQ_KEEPALIVE), 1);
        cameraQueue.AddSingleMessage(jandro::NewOnLineMsg(jandro::REQ_CAM_STOP), jandro::MSG_PRIORITY);
        EXPECT_EQ(recorderQueue.GetMsgCount(), 1);
        EXPECT_TRUE(cameraQueue.IsQueueFull());
        EXPECT_NE(recorderQueue.GetQueueEvent(), cameraQueue.GetQueueFlag());
        // Two requests are queued but the camera's counter rises by one, because the recorder's
        // request is not counted there.
        EXPECT_EQ(jandro::OnLineMsgsOutstanding(), before + 1);
    }
    // Leaving the block destroyed both queues with a request still inside, and the camera's queue
    // had to release its own.
    EXPECT_EQ(jandro::OnLineMsgsOutstanding(), before);
}

}  // namespace
