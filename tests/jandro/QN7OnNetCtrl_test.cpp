/*
 * Exercises the camera client CQN7OnNetCtrl against a simulated camera on the local machine.
 * Stream tests begin with StartAccepted, which starts the service and pumps the owner window until
 * the camera's acknowledgement arrives; frames, notices and errors then come as window messages
 * recorded by CCamOwner. The simulated camera's Script decides its answers and must be set before
 * the request it concerns. The blocking calls for version, channel information and password return
 * their result directly. The last test covers the connect watchdog by itself, with plain sockets.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "CamOwner.h"
#include "jandro/ConnectWatchdog.h"
#include "jandro/QN7OnNetCtrl.h"
#include "peers/CameraPeer.h"
#include "peers/WireBuilder.h"
#include "protocol/DeviceUtil.h"
#include "protocol/Md4.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace jandro;

namespace {

// The fixed field of 16 bytes is digested, not the bare text: "pa55" goes in as 4 characters and
// 12 zeros.
std::vector<uint8_t> FieldDigest(const char* text)
{
    uint8_t field[16] = {};
    std::memcpy(field, text, std::min<size_t>(16, std::strlen(text)));
    uint8_t digest[16];
    MD4Digest(field, sizeof(field), digest);
    return std::vector<uint8_t>(digest, digest + 16);
}

tagReqServiceParm StartRecord(HWND owner, uint8_t channel = 2)
{
    tagReqServiceParm parm = {};
    parm.ownerKind = 0;
    parm.owner = static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(owner));
    std::strcpy(parm.address, "127.0.0.1");
    std::strcpy(parm.user, "viewer");
    std::strcpy(parm.password, "pa55");
    parm.channel = channel;
    // The settings all differ, so a field sent in the wrong place or left out shows up in the
    // compared body.
    parm.settingA = 0x0A;
    parm.settingB = 0x0B;
    parm.settingC = 0x0C0C0C0C;
    parm.settingD = 0x0D0D0D0D;
    parm.settingE = 0x0E0E;
    return parm;
}

UserInfoParm Credentials()
{
    UserInfoParm user = {};
    std::strcpy(user.user, "admin");
    std::strcpy(user.password, "4321");
    return user;
}

// The client with its reconnect, which a caller sees only through a
// closed stream, reachable for the test.
class CTestCtrl : public CQN7OnNetCtrl {
public:
    using CQN7OnNetCtrl::connectToServer;
};

class CamClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.Start());
        ctrl.reset(new CTestCtrl);
        // The client needs its own window, through which its network events arrive.
        ASSERT_TRUE(ctrl->m_hWnd);
    }
    void TearDown() override
    {
        // The client is destroyed before the camera stops, so the stop cannot reach it as a closed
        // connection.
        ctrl.reset();
        peer.Stop();
    }
    // Starts the stream and waits for the camera's acceptance.
    void StartAccepted()
    {
        // A return of 1 means that the connection attempt has begun. Whether the camera accepts is
        // known with the acknowledgement 0x2102.
        ASSERT_EQ(ctrl->startService(StartRecord(owner.Window()), peer.Port()), 1);
        ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_CAM_ACK, 0x2102) == 1; }));
        EXPECT_TRUE(ctrl->isConnected());
    }

    CCameraPeer peer;
    CCamOwner owner;
    std::unique_ptr<CTestCtrl> ctrl;
};

TEST_F(CamClientTest, StartWithPortZeroOpensNothing)
{
    EXPECT_EQ(ctrl->startService(StartRecord(owner.Window()), 0), 0);
    EXPECT_EQ(ctrl->getOnlineSocket(), 0u);
    EXPECT_FALSE(ctrl->isConnected());
    // Port 0 is refused before a connection is tried, so the camera never sees one.
    EXPECT_EQ(peer.Connections(), 0);
}

TEST_F(CamClientTest, StartSendsRecordAndAcknowledges)
{
    StartAccepted();
    tagCameraRequest request;
    ASSERT_TRUE(peer.LastRequest(0x2002, request));
    CWireBuilder expected;
    expected.Bytes(FieldDigest("viewer")).Bytes(FieldDigest("pa55"));
    // The body is 46 bytes: 32 of digests, then channel, a zero byte, two settings of one byte,
    // two of four and one of two. The channel therefore stands at offset 32.
    expected.U8(2).U8(0).U8(0x0A).U8(0x0B).U32(0x0C0C0C0C).U32(0x0D0D0D0D).U16(0x0E0E);
    EXPECT_EQ(request.header.status, 0);
    EXPECT_EQ(request.body, expected.bytes());
    EXPECT_EQ(owner.Count(WM_NET_ERROR), 0);
}

TEST_F(CamClientTest, StartRefusesAddressFillingItsField)
{
    tagReqServiceParm parm = StartRecord(owner.Window());
    // Copying the address as a string would run on into the next field, so the start is refused
    // and no socket stays open.
    std::memset(parm.address, '1', sizeof(parm.address));  // no terminator: the user field follows
    EXPECT_EQ(ctrl->startService(parm, peer.Port()), 0);
    EXPECT_EQ(ctrl->getOnlineSocket(), 0u);
}

TEST_F(CamClientTest, SevenFramesUseSlotsZeroToFiveThenZero)
{
    peer.Script().frameSizeCodes = {0, 1, 2, 3, 4, 0, 1};
    std::vector<const tagOnLineFrame*> slots;
    // The slot's address is noted, and the request for the next frame keeps the camera sending.
    owner.onFrame = [&](const tagOnLineFrame* slot) {
        slots.push_back(slot);
        ctrl->reqNextFrame();
    };
    StartAccepted();
    ASSERT_TRUE(owner.PumpUntil([&] { return slots.size() == 7; }));
    EXPECT_EQ(std::set<const tagOnLineFrame*>(slots.begin(), slots.begin() + 6).size(), 6u);
    // The slots lie side by side in one array, so frame i is found i places after the first.
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(slots[i], slots[0] + i);
    // Six slots are used in turn: the seventh frame, index 6, lands in slot 0 again. An owner must
    // be done with a frame before six more have arrived.
    EXPECT_EQ(slots[6], slots[0]);
    const std::vector<tagCamEvent> frames = owner.Events(WM_DVR_FRAME);
    ASSERT_EQ(frames.size(), 7u);
    // By size code: 0 gives 92, 1 gives 180, 2 gives 360, 3 and 4 both give 720; the last two
    // codes repeat 0 and 1.
    const uint16_t widths[] = {92, 180, 360, 720, 720, 92, 180};
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].w, 0u);
        EXPECT_EQ(frames[i].width, widths[i]);
        EXPECT_EQ(frames[i].dataLength, 200u);
        EXPECT_EQ(frames[i].firstData, static_cast<uint8_t>(i));  // the peer seeds each frame's data with its number
    }
    ASSERT_TRUE(peer.WaitForRequest(0x2302, 7));
    tagCameraRequest ack;
    ASSERT_TRUE(peer.LastRequest(0x2302, ack));
    // The body names the message being acknowledged, the frame command 0x2202, high byte first.
    EXPECT_EQ(ack.body, (std::vector<uint8_t>{0x22, 0x02}));
}

TEST_F(CamClientTest, SizeCodeTwoWithBit3Gives360x288)
{
    peer.Script().frameSizeCodes = {2};
    // 0x08 is bit 3 of that byte; with size code 2 the frame is then 288 lines high.
    peer.Script().frameByte14 = 0x08;
    StartAccepted();
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_DVR_FRAME) == 1; }));
    const tagCamEvent frame = owner.Events(WM_DVR_FRAME)[0];
    EXPECT_EQ(frame.width, 360);
    EXPECT_EQ(frame.height, 288);
}

TEST_F(CamClientTest, FrameWithStatusPostsTheStatus)
{
    StartAccepted();
    ASSERT_TRUE(peer.SendRaw(CWireBuilder::Message(0x2202, 0xF304, {})));
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_DVR_FRAME) == 1; }));
    // The status takes the place of the zero of a good frame, and there is no slot to look at, so
    // l is 0.
    EXPECT_EQ(owner.Events(WM_DVR_FRAME)[0].w, 0xF304u);
    EXPECT_EQ(owner.Events(WM_DVR_FRAME)[0].l, 0);
}

TEST_F(CamClientTest, AcknowledgedChangeIsUsedByTheNextConnection)
{
    StartAccepted();
    // The repeated digits make each field easy to find in the body. The two bytes at the end of
    // the record are not sent: the body is 1 + 1 + 1 + 1 + 4 + 4 + 2 = 14 bytes.
    tagReqChangeParm change = {7, 0, 0x71, 0x72, 0x73737373, 0x74747474, 0x7575, {0, 0}};
    ASSERT_EQ(ctrl->changeService(change), 1);
    // The change must be acknowledged before the stream is stopped, because the acknowledgement is
    // what puts it into the start record.
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_CAM_ACK, 0x2104) == 1; }));
    tagCameraRequest request;
    ASSERT_TRUE(peer.LastRequest(0x2004, request));
    EXPECT_EQ(request.body, (std::vector<uint8_t>{7, 0, 0x71, 0x72, 0x73, 0x73, 0x73, 0x73, 0x74, 0x74, 0x74, 0x74,
                                                  0x75, 0x75}));
    ASSERT_EQ(ctrl->stopService(), 1);
    EXPECT_FALSE(ctrl->isConnected());
    ASSERT_TRUE(peer.WaitForRequest(0x2005));

    // No new record is passed here, so the client connects with the one it has kept.
    ASSERT_EQ(ctrl->connectToServer("127.0.0.1", peer.Port()), 1);
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_CAM_ACK, 0x2102) == 2; }));
    ASSERT_TRUE(peer.LastRequest(0x2002, request));
    CWireBuilder expected;
    expected.Bytes(FieldDigest("viewer")).Bytes(FieldDigest("pa55"));
    // User and password are unchanged, while channel and settings come from the change.
    expected.U8(7).U8(0).U8(0x71).U8(0x72).U32(0x73737373).U32(0x74747474).U16(0x7575);
    EXPECT_EQ(request.body, expected.bytes());
}

TEST_F(CamClientTest, RefusedChangeKeepsTheStartRecord)
{
    peer.Script().changeStatus = 0xF307;
    StartAccepted();
    tagReqChangeParm change = {7, 0, 1, 1, 1, 1, 1, {0, 0}};
    ASSERT_EQ(ctrl->changeService(change), 1);
    // The refusal arrives as an error with the camera's status, not as an acknowledgement 0x2104.
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_NET_ERROR, 0xF307) == 1; }));
    EXPECT_FALSE(ctrl->isConnected());  // 0xF307 ends the stream
    ASSERT_EQ(ctrl->connectToServer("127.0.0.1", peer.Port()), 1);
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_CAM_ACK, 0x2102) == 2; }));
    tagCameraRequest request;
    ASSERT_TRUE(peer.LastRequest(0x2002, request));
    // Offset 32 lies just behind the two digests. A 7 here would mean that the refused change was
    // stored.
    EXPECT_EQ(request.body[32], 2);  // the old channel
}

TEST_F(CamClientTest, ChangeWhileNotConnectedIsRefused)
{
    tagReqChangeParm change = {};
    EXPECT_EQ(ctrl->changeService(change), 0);
}

TEST_F(CamClientTest, NoticeCarriesWordOnlyFromFourByteBody)
{
    struct Case {
        std::vector<uint8_t> body;
        LPARAM expected;
    };
    // The word is read high byte first: 0, 0, 1, 2 gives 0x0102. Bodies of 0, 2 or 5 bytes still
    // produce a notice, with 0 in place of the word.
    const Case cases[] = {{{1, 2}, 0}, {{0, 0, 1, 2}, 0x0102}, {{}, 0}, {{1, 2, 3, 4, 5}, 0}};
    StartAccepted();
    int n = 0;
    for (const Case& c : cases) {
        {
            // The camera is already running, so its script is changed under its lock. The lock is
            // released before the request goes out.
            std::lock_guard<std::mutex> lock(peer.Lock());
            peer.Script().noticeBody = c.body;
        }
        ASSERT_EQ(ctrl->reqDout(0x11), 1);
        ++n;
        // The events add up over the cases, so the count to wait for is the number of requests
        // made so far.
        ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_NET_NOTICE) == n; }));
        EXPECT_EQ(owner.Events(WM_NET_NOTICE).back().l, c.expected) << c.body.size();
    }
    tagCameraRequest request;
    ASSERT_TRUE(peer.LastRequest(0x2008, request));
    // The value 0x11 travels as four bytes, high byte first.
    EXPECT_EQ(request.body, (std::vector<uint8_t>{0, 0, 0, 0x11}));
}

TEST_F(CamClientTest, InstallInformationAndPtzInformation)
{
    CWireBuilder info;
    // The body claims 1000 and 5 entries but has room for a single text of 24 bytes after the two
    // counts. The client must go by the bytes present, which gives 1 preset and 0 entries.
    info.U32(1000).U32(5).Text("gate", 24);  // a count far beyond the body
    peer.Script().ptzInfoBody = info.bytes();
    StartAccepted();
    ASSERT_EQ(ctrl->reqInstallInfo(), 1);
    ctrl->reqPtzInfo(3);
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_CAM_INSTALL_INFO) == 1 && owner.Count(WM_PTZ_INFO) == 1; }));
    EXPECT_EQ(owner.Events(WM_CAM_INSTALL_INFO)[0].l, 0x00010203);
    const tagCamEvent ptz = owner.Events(WM_PTZ_INFO)[0];
    EXPECT_EQ(ptz.w, 0u);
    EXPECT_EQ(ptz.presets, 1u);
    EXPECT_EQ(ptz.entries, 0u);
}

TEST_F(CamClientTest, PtzInformationRefusedPostsStatusAlone)
{
    peer.Script().ptzInfoStatus = 0xF307;
    // The body announces a preset, but with a refusal it is not used and the message carries no
    // record.
    peer.Script().ptzInfoBody = {0, 0, 0, 1};
    StartAccepted();
    ctrl->reqPtzInfo(3);
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_PTZ_INFO) == 1; }));
    EXPECT_EQ(owner.Events(WM_PTZ_INFO)[0].w, 0xF307u);
    EXPECT_EQ(owner.Events(WM_PTZ_INFO)[0].l, 0);
}

TEST_F(CamClientTest, RefusedLoginClosesAndPostsStatus)
{
    peer.Script().startStatus = 0xF301;
    ASSERT_EQ(ctrl->startService(StartRecord(owner.Window()), peer.Port()), 1);
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_NET_ERROR, 0xF301) == 1; }));
    EXPECT_FALSE(ctrl->isConnected());
    // The socket is already given up when the error is posted, so an owner may start again from
    // its handler's follow-up.
    EXPECT_EQ(ctrl->getOnlineSocket(), 0u);
    EXPECT_EQ(ctrl->GetLastNetError(), 0xF301);
    EXPECT_TRUE(peer.WaitForClosed(1));
    EXPECT_EQ(owner.Count(WM_CAM_ACK), 0);
}

TEST_F(CamClientTest, RepliesSplitAcrossSendsComplete)
{
    peer.Script().splitSends = true;  // 3 bytes, 5 bytes, the rest
    // One frame is enough to have a long message cut as well as the short replies.
    peer.Script().frameSizeCodes = {3};
    StartAccepted();
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_DVR_FRAME) == 1; }));
    ASSERT_EQ(ctrl->reqDout(1), 1);
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_NET_NOTICE) == 1; }));
    EXPECT_EQ(owner.Events(WM_NET_NOTICE)[0].l, 3);
    EXPECT_EQ(owner.Count(WM_NET_ERROR), 0);
}

TEST_F(CamClientTest, MessageBeyondBufferReportsSendErrorAndCloses)
{
    StartAccepted();
    CWireBuilder header;
    // The header announces 200000 bytes and 1000 follow. The client decides by the announced
    // length and does not wait for the rest.
    header.U16(0x2202).U16(0).U32(200000).Fill(0, 1000);
    ASSERT_TRUE(peer.SendRaw(header.bytes()));
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_NET_ERROR, 0xF403) == 1; }));
    EXPECT_FALSE(ctrl->isConnected());
    EXPECT_TRUE(peer.WaitForClosed(1));
}

TEST_F(CamClientTest, HeaderLengthBeyondMessageGivesEmptyFrame)
{
    StartAccepted();
    const std::vector<uint8_t> data(40, 0x5A);
    std::vector<uint8_t> message = CCameraPeer::FrameMessage(2, data);
    // The message header takes bytes 0 to 7, so the frame's own header starts at 8. The two bytes
    // make its length 0xFFF0, or 65520, while the data is 40 bytes long.
    message[8] = 0xFF;  // the frame's header length, far past the message
    message[9] = 0xF0;
    ASSERT_TRUE(peer.SendRaw(message));
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_DVR_FRAME) == 1; }));
    EXPECT_EQ(owner.Events(WM_DVR_FRAME)[0].dataLength, 0u);
    // The announced data length beyond the message is cut to it.
    ASSERT_TRUE(peer.SendRaw(CCameraPeer::FrameMessage(2, data, 0, 32, 100000)));
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_DVR_FRAME) == 2; }));
    EXPECT_EQ(owner.Events(WM_DVR_FRAME)[1].dataLength, 40u);
    // Neither wrong length ends the stream; the frames are just shortened, to 0 and to 40 bytes.
    EXPECT_TRUE(ctrl->isConnected());
}

TEST_F(CamClientTest, CloseMidMessageReportsClosed)
{
    peer.Script().closeMidReplyTo = 0x2009;
    StartAccepted();
    ASSERT_EQ(ctrl->reqInstallInfo(), 1);
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_NET_ERROR, 0xF402) == 1; }));
    // The part that did arrive must not be passed on as a complete answer.
    EXPECT_EQ(owner.Count(WM_CAM_INSTALL_INFO), 0);
    EXPECT_FALSE(ctrl->isConnected());
}

TEST_F(CamClientTest, ConnectRefusedReportsConnectError)
{
    // Read before the stop, while the camera still has its port.
    const int port = peer.Port();
    peer.Stop();  // nothing listens there any more
    // The start still returns 1, because the refusal is found later and reported as 0xF401.
    ASSERT_EQ(ctrl->startService(StartRecord(owner.Window()), port), 1);
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_NET_ERROR, 0xF401) == 1; }));
    EXPECT_EQ(ctrl->getOnlineSocket(), 0u);
}

TEST_F(CamClientTest, OwnerThreadReceivesThreadMessages)
{
    tagReqServiceParm parm = StartRecord(nullptr);
    // Kind 1 makes owner a thread id instead of a window; the messages then go to that thread's
    // queue, which the pump reads too.
    parm.ownerKind = 1;
    parm.owner = GetCurrentThreadId();
    ASSERT_EQ(ctrl->startService(parm, peer.Port()), 1);
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_CAM_ACK, 0x2102) == 1; }));
    EXPECT_TRUE(owner.Events(WM_CAM_ACK)[0].toThread);
}

TEST_F(CamClientTest, BlockingVersionPutsTextsInSwappedHalves)
{
    tagONLINEVERSION2 version;
    // A fill other than zero shows which bytes the call has written, and that the texts come with
    // their terminators.
    std::memset(&version, 0x55, sizeof(version));
    ASSERT_EQ(ctrl->getServerVersion(&version, Credentials(), "127.0.0.1", peer.Port()), 1);
    EXPECT_STREQ(version.text2, "CAM-HW-2.1");
    EXPECT_STREQ(version.text1, "CAM-SW-5.7");
    tagCameraRequest request;
    ASSERT_TRUE(peer.LastRequest(0x2001, request));
    CWireBuilder expected;
    // The credentials passed to this call are sent, without a channel: two digests, 32 bytes.
    expected.Bytes(FieldDigest("admin")).Bytes(FieldDigest("4321"));
    EXPECT_EQ(request.body, expected.bytes());
}

TEST_F(CamClientTest, BlockingVersionRefusesBodyBeyondItsRecord)
{
    // The record takes 64 bytes, two texts of 32. With one byte more the whole answer is refused
    // and nothing is cut to fit.
    peer.Script().versionBody = std::vector<uint8_t>(65, 'x');
    tagONLINEVERSION2 version;
    std::memset(&version, 0x55, sizeof(version));
    EXPECT_EQ(ctrl->getServerVersion(&version, Credentials(), "127.0.0.1", peer.Port()), 0);
    EXPECT_EQ(version.text1[0], 0x55);  // nothing was copied
    peer.Script().versionBody = std::vector<uint8_t>(64, 'y');
    EXPECT_EQ(ctrl->getServerVersion(&version, Credentials(), "127.0.0.1", peer.Port()), 1);
    // A full body leaves no room for a terminator, so the text is checked by its last byte and not
    // as a string.
    EXPECT_EQ(version.text1[31], 'y');
}

TEST_F(CamClientTest, NonBlockingVersionArrivesThroughTheWindow)
{
    StartAccepted();  // the stream names the owner
    // The call returns before the answer is there, and the client fills this record later. It has
    // to stay alive until WM_CAM_VERSION arrives.
    tagONLINEVERSION2 version = {};
    ASSERT_EQ(ctrl->getServerVersionByNonBlocking(&version, Credentials(), "127.0.0.1", peer.Port()), 1);
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_CAM_VERSION) == 1; }));
    EXPECT_EQ(owner.Events(WM_CAM_VERSION)[0].w, 0u);
    EXPECT_STREQ(version.text2, "CAM-HW-2.1");
    EXPECT_STREQ(version.text1, "CAM-SW-5.7");
    EXPECT_TRUE(ctrl->isConnected());  // the stream goes on
    // The query uses a connection of its own beside the stream's.
    EXPECT_EQ(peer.Connections(), 2);
}

TEST_F(CamClientTest, ChannelInformationWithinTheRecord)
{
    tagCHINFOSET info = {};
    ASSERT_EQ(ctrl->getCHInfoSet(&info, Credentials(), "127.0.0.1", peer.Port()), 1);
    EXPECT_EQ(info.length, 5);
    EXPECT_EQ(std::vector<uint8_t>(info.data, info.data + 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));

    peer.Script().chinfo = std::vector<uint8_t>(3000, 7);  // more than the record holds
    // A marker, to show that a refused answer leaves the length as it was.
    info.length = 0x1234;
    EXPECT_EQ(ctrl->getCHInfoSet(&info, Credentials(), "127.0.0.1", peer.Port()), 0);
    EXPECT_EQ(info.length, 0x1234);
}

TEST_F(CamClientTest, PasswordChangeAcceptedOrRefused)
{
    tagReqPasswordParm parm = {};
    std::strcpy(parm.user, "admin");
    std::strcpy(parm.oldPassword, "old");
    std::strcpy(parm.newPassword, "brand-new");
    // Here 0 means success and any other value is an error code, unlike the calls for version and
    // channel information, which return 1 on success.
    EXPECT_EQ(ctrl->changePassword(parm, "127.0.0.1", peer.Port()), 0);
    tagCameraRequest request;
    ASSERT_TRUE(peer.LastRequest(0x2007, request));
    ASSERT_EQ(request.body.size(), 48u);
    char field[16];
    // The body is three fields of 16 bytes, and the new password is the third, at offset 32. It is
    // sent scrambled, not as a digest, so it can be turned back and compared.
    std::memcpy(field, request.body.data() + 32, 16);
    UnscrambleField16(field);
    EXPECT_STREQ(field, "brand-new");

    peer.Script().passwordStatus = 0xF30C;
    // The camera's status 0xF30C is reported to the caller as 0xF308.
    EXPECT_EQ(ctrl->changePassword(parm, "127.0.0.1", peer.Port()), 0xF308);
}

TEST_F(CamClientTest, BlockingCallsFailCleanlyWithoutCamera)
{
    const int port = peer.Port();
    peer.Stop();
    tagReqPasswordParm parm = {};
    // The password call returns the connect error itself; the version calls below return 0, and
    // the reason is kept for GetLastNetError.
    EXPECT_EQ(ctrl->changePassword(parm, "127.0.0.1", port), 0xF401);
    EXPECT_EQ(ctrl->GetLastNetError(), 0xF401);
    tagONLINEVERSION2 version;
    EXPECT_EQ(ctrl->getServerVersion(&version, Credentials(), "127.0.0.1", port), 0);
    EXPECT_EQ(ctrl->getServerVersion(&version, Credentials(), "not an address", port), 0);
}

TEST(ConnectWatchdog, ArmedClosesItsSocketDisarmedDoesNot)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    auto isOpen = [](SOCKET s) {
        int type = 0;
        int length = sizeof(type);
        // The query succeeds as long as the handle is an open socket, so a failure shows that it
        // was closed.
        return getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0;
    };
    CCamOwner pump;
    SOCKET fired = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_TRUE(isOpen(fired));
    tagConnectWatchdog* armed = StartConnectWatchdog(nullptr, fired, 1);
    ASSERT_NE(armed, nullptr);
    ASSERT_TRUE(pump.PumpUntil([&] { return !isOpen(fired); }));
    // True tells the caller that the watchdog has closed the socket. It must not be closed again,
    // as the handle value may belong to a new socket by then.
    EXPECT_TRUE(StopConnectWatchdog(armed));  // the socket is no longer ours

    SOCKET kept = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    tagConnectWatchdog* disarmed = StartConnectWatchdog(nullptr, kept, 50);
    ASSERT_NE(disarmed, nullptr);
    // Stopped in time, the watchdog leaves the socket to the caller, who has to close it.
    EXPECT_FALSE(StopConnectWatchdog(disarmed));
    // The socket is checked after the last watchdog has ended; before that, a late close could be
    // missed.
    ASSERT_TRUE(pump.PumpUntil([] { return ConnectWatchdogsRunning() == 0; }));
    EXPECT_TRUE(isOpen(kept));
    closesocket(kept);
    WSACleanup();
}

}  // namespace
