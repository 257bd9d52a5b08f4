/*
 * Drives the camera setup pages and the motion-area dialog as real windows against two simulated
 * servers, one for configuration requests and one for live video, and checks what the windows show
 * and which bytes they send. A page test scripts the peer's replies first and then opens the page,
 * because creating the sheet activates the page and makes it read at once. The test then sends the
 * messages a control would send its parent, and may call Apply and look at the requests the peer
 * recorded. The pages take their session settings from globals, so the fixture sets these before
 * each test. A scripted reply answers repeated requests of its code until another Script call
 * replaces it.
 */
#include "framework/Framework.h"

#include "peers/CfgPeer.h"
#include "peers/RecorderSim.h"
#include "peers/WireBuilder.h"
#include "protocol/DeviceUtil.h"
#include "support/DialogAnswerer.h"
#include "support/Gtest.h"
#include "support/PageHost.h"
#include "support/WindowCapture.h"
#include "tessaly/pages/camera/CameraRules.h"
#include "tessaly/pages/camera/MotionAreaDlg.h"
#include "tessaly/pages/camera/Page16Event.h"
#include "tessaly/pages/camera/Page5ChannelDVR.h"
#include "tessaly/pages/camera/PanelCamera.h"
#include "tessaly/pages/camera/PanelIpCamera.h"
#include "tessaly/shell/CfgSession.h"
#include "vistrel/TarqinViewer.h"

#include <cstring>
#include <memory>

namespace {

// Used both for the peer's login and for g_SessionPassword; the two must agree or the pages could
// not log in.
const char kPassword[] = "4321";

// Wraps a reply body for CCfgPeer::Script. Status 0 stands for success; a test that wants a
// refusal passes another value, as FailedApplyKeepsTheCameraAndApplyEnabled does with 0xF301.
tagCfgPeerReply Body(const std::vector<uint8_t>& body, uint16_t status = 0)
{
    tagCfgPeerReply r;
    r.status = status;
    r.body = body;
    return r;
}

std::vector<uint8_t> CameraCount(int local, int network, int setup)
{
    return {static_cast<uint8_t>(local), static_cast<uint8_t>(network), static_cast<uint8_t>(setup)};
}

// Builds a local camera record of 2 + 32 + 6 + 2 = 42 bytes. The field order and widths must match
// what the page parses, and the same size comes back in the length check of REQ_SET_CAMERA.
std::vector<uint8_t> LocalCamera(uint16_t word, const char* title, uint8_t gain = 9, uint8_t brightness = 9,
                                 uint8_t contrast = 9)
{
    CWireBuilder b;
    b.U16(word).Text(title, 32).U8(gain).U8(brightness).U8(contrast).U8(0).U8(0).U8(0).U16(0);
    return b.bytes();
}

// Builds a network camera record: 2 + 2 + 3 * 32 + 5 + 128 + 2 + 2 = 237 bytes, and one more when
// the bandwidth byte is asked for. That byte comes last, so the fields before it keep their places
// in both forms.
std::vector<uint8_t> NetworkCamera(uint16_t flags, uint16_t type, const char* title, bool bandwidth)
{
    CWireBuilder b;
    b.U16(flags).U16(type).Text(title, 32).Text("viewer", 32).Text("pw", 32).Text("", 5).Text("10.0.0.9", 128);
    b.U16(1).U16(8001);
    if (bandwidth)
        b.U8(2);
    return b.bytes();
}

// The body of a generic reply: u16 length, then the bytes.
std::vector<uint8_t> Generic(const std::vector<uint8_t>& body)
{
    CWireBuilder b;
    b.U16(static_cast<uint16_t>(body.size())).Bytes(body);
    return b.bytes();
}

// Requests of one code, in order.
std::vector<tagCfgPeerRequest> Of(CCfgPeer& peer, uint16_t code)
{
    // Copies the matching requests out, so the result is a snapshot: requests that arrive later
    // need another call.
    std::vector<tagCfgPeerRequest> out;
    for (const tagCfgPeerRequest& r : peer.Requests())
        if (r.code == code)
            out.push_back(r);
    return out;
}

// A Camera page that records what it would show and start.
class CTestCameraPage : public CPage5ChannelDVR {
public:
    int setupOffMessages = 0;
    std::vector<int> previews;
    // Counts the call and does not go on to the base class, so a test can check the refusal
    // without the page's own message getting in the way.
    void ShowSetupOffMessage() override { ++setupOffMessages; }
    void StartPreview(int channel) override
    {
        previews.push_back(channel);
        // The base class still runs, so the preview really connects to the simulated recorder and
        // tests can look at both the recorded channel and the live traffic.
        CPage5ChannelDVR::StartPreview(channel);
    }
};

// Owns the two simulated servers, the host window and at most one open page. Open replaces the
// page of an earlier call, which lets a test open pages in a loop.
class CameraPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        // Both servers must run before the session globals are filled in, because their port
        // numbers are read from them below. A failed assertion here skips the test body, but
        // TearDown still runs, so it has to cope with a host and a sheet that were never created.
        ASSERT_TRUE(peer.Start());
        ASSERT_TRUE(sim.Start());
        std::memset(&g_SessionDevice, 0, sizeof(g_SessionDevice));
        // The loopback address as a number, with its first octet in the highest byte.
        g_SessionDevice.ip = 0x7F000001;
        g_SessionDevice.port3 = peer.Port();
        g_SessionDevice.port1 = static_cast<uint32_t>(sim.Port());
        g_SessionDevice.listNo = kRecorderDeviceKind;
        g_SessionPassword = kPassword;
        g_CfgDeviceKind = kRecorderDeviceKind;
        g_CfgErrorPending = false;
        // Set again for each test, because LocalPanelPortsAndTerminationByChannelClass leaves it
        // at 3 and TearDown does not put it back.
        g_SessionModelIndex = 1;
        // Revision 22 makes ScriptCameras add the bandwidth byte to the network record. A test
        // that wants another revision must change this before it scripts and opens a page.
        DeviceProtocolVersion = 22;
        host = std::make_unique<CPageHost>();
    }
    void TearDown() override
    {
        // The page goes first, while its parent window and both servers still exist; stopping the
        // servers earlier would pull the connections from under a running preview.
        Close();
        host.reset();
        peer.Stop();
        sim.Stop();
        g_CfgDeviceKind = 0;
        DeviceProtocolVersion = 0;
        g_CfgErrorPending = false;
    }

    // A page in a sheet of its own; creating the sheet activates the page.
    // The sheet goes before the page.
    template <class Page>
    Page& Open()
    {
        // Destroys the page of an earlier Open, so a reference returned by that call must not be
        // used any more.
        Close();
        auto* page = new Page;
        // The fixture owns the page from here on, as an MFC property sheet does not delete the
        // pages added to it.
        pageObject.reset(page);
        sheet = std::make_unique<CPropertySheet>();
        sheet->AddPage(page);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function has to return a reference.
        EXPECT_TRUE(sheet->Create(host.get(), WS_CHILD | WS_VISIBLE));
        // The condition never holds, so this handles window messages for the whole time given and
        // lets work posted during creation finish before the test goes on.
        PumpUntil([] { return false; }, 50);
        return *page;
    }
    void Close()
    {
        // The sheet keeps a pointer to the page, so it must be destroyed while the page object is
        // still there.
        sheet.reset();
        pageObject.reset();
    }

    // Scripts what the Camera page reads. Call it before Open, and after any change of
    // DeviceProtocolVersion, which decides the length of the network record. Cameras of one kind
    // all get the same record, whichever number is asked for. The generic reply holds the single
    // byte 2, which the page takes as its serial port count.
    void ScriptCameras(int local, int network, int setup = 1)
    {
        peer.Script(REQ_GET_CAMERA_COUNT, Body(CameraCount(local, network, setup)));
        peer.Script(REQ_GET_CAMERA, Body(LocalCamera(kCamOn, "Gate")));
        peer.Script(REQ_GET_IP_CAMERA, Body(NetworkCamera(kCamOn, 0x0401, "Yard", DeviceProtocolVersion >= 22)));
        peer.Script(REQ_GENERIC, Body(Generic({2})));
    }

    CCfgPeer peer{kDefaultCfgFixedUser, kPassword};
    CRecorderSim sim;
    std::unique_ptr<CPageHost> host;
    // Members are destroyed in reverse order, which would take the page before its sheet. Close,
    // called from TearDown, empties both in the right order first, so keep that call.
    std::unique_ptr<CPropertySheet> sheet;
    std::unique_ptr<CPropertyPage> pageObject;
};

// SetCurSel changes the selection without telling the parent, so the notification a user's click
// would cause is sent by hand. The page handles it before this returns.
void Select(CListBox& list, CWnd* page, int item)
{
    list.SetCurSel(item);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(list.GetDlgCtrlID(), LBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(list.m_hWnd));
}

// Sends only the notification; the button's check state does not change. Tests of a check box
// therefore send BM_SETCHECK first and then call this, so the handler finds the new state.
void Click(CWnd* page, UINT id)
{
    CWnd* button = page->GetDlgItem(id);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button ? button->m_hWnd : nullptr));
}

}  // namespace

// ---- the motion-area dialog ---------------------------------------------------

namespace {

// Runs the dialog modally while an operator thread presses the buttons.
INT_PTR RunMotionDialog(CMotionAreaDlg& dialog, std::vector<UINT> presses)
{
    // The answerer has to exist before DoModal, which does not return until the dialog is closed.
    // Its function gives false for a window that is not the wanted dialog and true once it has
    // dealt with it. SendMessage waits for each press to be handled, so the presses take effect in
    // the order given, and the last one should close the dialog.
    CDialogAnswerer answerer([presses](HWND w) {
        if (TextOf(w) != "Motion Area Setting")
            return false;
        for (UINT id : presses)
            ::SendMessage(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(w, id)));
        return true;
    });
    return dialog.DoModal();
}

// Copies the array into a vector, so that EXPECT_EQ compares the contents of all kMdRows rows and
// not two pointers.
std::vector<uint16_t> Rows(const uint16_t* rows)
{
    return std::vector<uint16_t>(rows, rows + kMdRows);
}

}  // namespace

TEST_F(CameraPagesTest, MotionDialogOkUnchangedGivesTheSameArea)
{
    uint16_t rows[kMdRows];
    // Neighbouring rows get different patterns, 0x1234 for row 0 and 0x2468 for row 1, so a
    // shifted or swapped row would be noticed. The cast keeps the low 16 bits of larger products.
    for (int r = 0; r < kMdRows; ++r)
        rows[r] = static_cast<uint16_t>(0x1234 * (r + 1));
    rows[14] = 0xFFFF;  // rows below the twelve shown come back too
    CMotionAreaDlg dialog(host.get());
    dialog.SetGrid16(2, 1, rows);
    dialog.SetEventMode(1);
    dialog.SetBlockSize(true, 16, 12, 22, 20);
    ASSERT_EQ(RunMotionDialog(dialog, {IDOK}), IDOK);
    EXPECT_EQ(Rows(dialog.GetGrid16()), Rows(rows));
}

TEST_F(CameraPagesTest, MotionDialogSelectAllAndClearAll)
{
    // Only row 0 has cells set and the other rows are zero, so this area differs from both the
    // full and the empty one. Each of the three cases below can therefore tell its result from the
    // area it was given.
    const uint16_t rows[kMdRows] = {0x00F0};
    {
        CMotionAreaDlg dialog(host.get());
        dialog.SetGrid16(1, 0, rows);
        dialog.SetBlockSize(true, 16, 12, 22, 20);
        ASSERT_EQ(RunMotionDialog(dialog, {IDC_MD_SELECT_ALL, IDOK}), IDOK);
        EXPECT_EQ(Rows(dialog.GetGrid16()), std::vector<uint16_t>(kMdRows, 0xFFFF));
    }
    {
        CMotionAreaDlg dialog(host.get());
        dialog.SetGrid16(1, 0, rows);
        dialog.SetBlockSize(true, 16, 12, 22, 20);
        ASSERT_EQ(RunMotionDialog(dialog, {IDC_MD_CLEAR_ALL, IDOK}), IDOK);
        EXPECT_EQ(Rows(dialog.GetGrid16()), std::vector<uint16_t>(kMdRows, 0));
    }
    {
        // Cancel after editing gives the area it was given.
        CMotionAreaDlg dialog(host.get());
        dialog.SetGrid16(1, 0, rows);
        dialog.SetBlockSize(true, 16, 12, 22, 20);
        ASSERT_EQ(RunMotionDialog(dialog, {IDC_MD_SELECT_ALL, IDCANCEL}), IDCANCEL);
        EXPECT_EQ(Rows(dialog.GetGrid16()), Rows(rows));
    }
}

TEST_F(CameraPagesTest, MotionDialogShowsTheCameraLive)
{
    const uint16_t rows[kMdRows] = {};
    CMotionAreaDlg dialog(host.get());
    dialog.SetGrid16(3, 0, rows);
    dialog.SetEventMode(1);
    dialog.SetBlockSize(true, 16, 12, 22, 20);
    // Stays -1 if no service request arrives, so the comparison after the dialog fails clearly.
    int content = -1;
    // Waits up to 500 * 10 ms = 5 seconds for the preview's request while the dialog's own message
    // loop keeps running, and only then closes the dialog. Pressing OK at once could end the
    // preview before it had logged in.
    CDialogAnswerer answerer([&](HWND w) {
        if (TextOf(w) != "Motion Area Setting")
            return false;
        // The preview logs in to the session recorder's live port on the channel.
        for (int i = 0; i < 500 && sim.CountRequests(REQ_ADD_SERVICE) == 0; ++i)
            ::Sleep(10);
        for (const tagSimRequest& r : sim.Requests())
            if (r.header.command == REQ_ADD_SERVICE && r.body.size() >= 10)
                content = (r.body[4] << 8) | r.body[5];  // after the u32 entry count
        ::PostMessage(w, WM_COMMAND, IDOK, 0);
        return true;
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The low byte, 3, is the channel given to SetGrid16 above.
    EXPECT_EQ(content, 0x0D03);
    EXPECT_EQ(sim.CountRequests(REQ_LIVE_LOGIN), 1);
}

TEST_F(CameraPagesTest, MotionDialogDragReleasedOverTheDialogToggles)
{
    const uint16_t rows[kMdRows] = {};
    CMotionAreaDlg dialog(host.get());
    dialog.SetGrid16(1, 0, rows);
    dialog.SetEventMode(1);
    dialog.SetBlockSize(true, 16, 12, 22, 20);
    CDialogAnswerer answerer([&](HWND w) {
        if (TextOf(w) != "Motion Area Setting")
            return false;
        // With cells 22 pixels wide and 20 high, the press at (25, 25) falls in column 25 / 22 = 1
        // and row 25 / 20 = 1, and the move to (70, 45) reaches column 70 / 22 = 3 and row 45 / 20
        // = 2.
        HWND viewer = dialog.GetViewer()->m_hWnd;
        // From cell (1, 1) to cell (2, 3) on the picture...
        ::SendMessage(viewer, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(25, 25));
        ::SendMessage(viewer, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(70, 45));
        // ...released over the dialog's own background, below the picture.
        ::SendMessage(w, WM_LBUTTONUP, 0, MAKELPARAM(300, 290));
        ::PostMessage(w, WM_COMMAND, IDOK, 0);
        return true;
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    std::vector<uint16_t> expected(kMdRows, 0);
    // Column 0 is the highest bit, 0x8000, so columns 1 to 3 are 0x4000 + 0x2000 + 0x1000 =
    // 0x7000. The area ends at the last mouse move: the release point lies further right and must
    // not widen it.
    expected[1] = expected[2] = 0x7000;  // columns 1 to 3
    EXPECT_EQ(Rows(dialog.GetGrid16()), expected);
}

TEST_F(CameraPagesTest, MotionDialogClickOnItsBackgroundTogglesNothing)
{
    const uint16_t rows[kMdRows] = {};
    CMotionAreaDlg dialog(host.get());
    dialog.SetGrid16(1, 0, rows);
    dialog.SetEventMode(1);
    dialog.SetBlockSize(true, 16, 12, 22, 20);
    // Both messages go to the dialog's window and not to the viewer's, so no drag has been started
    // on the picture when the button is released. The twelve rows take 12 * 20 = 240 pixels.
    CDialogAnswerer answerer([&](HWND w) {
        if (TextOf(w) != "Motion Area Setting")
            return false;
        // A press and release on the dialog below the picture: in the
        // viewer's coordinates that is below its twelve rows.
        ::SendMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 255));
        ::SendMessage(w, WM_LBUTTONUP, 0, MAKELPARAM(60, 255));
        ::PostMessage(w, WM_COMMAND, IDOK, 0);
        return true;
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Rows(dialog.GetGrid16()), std::vector<uint16_t>(kMdRows, 0));
}

// ---- the Event Setup page ------------------------------------------------------

TEST_F(CameraPagesTest, EventPageReadsFourRecordsAndListsAtMostFour)
{
    peer.Script(REQ_GET_CAMERA_COUNT, Body(CameraCount(6, 0, 0)));
    CWireBuilder event;
    // The top bit turns motion on. The input alarm bit of camera n is 13 - n, so bit 11 belongs to
    // camera 2 and must not show as set for camera 0, which is the one selected on opening.
    event.U16(0x8000 | (1 << 11)).U8(2).Fill(0, 14);  // 17 bytes: no word, no area
    peer.Script(REQ_GET_EVENT, Body(event.bytes()));
    CPage16Event& page = Open<CPage16Event>();
    const std::vector<tagCfgPeerRequest> gets = Of(peer, REQ_GET_EVENT);
    ASSERT_EQ(gets.size(), 4u);
    for (int n = 0; n < 4; ++n) {
        ASSERT_EQ(gets[n].body.size(), 1u);
        EXPECT_EQ(gets[n].body[0], n);
    }
    // Six cameras reported, four records held: the list stops at four.
    EXPECT_EQ(page.m_cameraList.GetCount(), 4);
    EXPECT_FALSE(page.IsApplyEnabled());
    // The page's value is the stored sensitivity plus one, because 0 is taken by "Off": a stored 2
    // becomes 3.
    EXPECT_EQ(page.m_nSensitivity, 3);  // motion on, sensitivity 2
    EXPECT_EQ(page.m_bInputAlarm, 0);   // camera 0's bit is 13

    // A record read from a 17-byte reply still goes out whole.
    ASSERT_TRUE(page.Apply());
    const std::vector<tagCfgPeerRequest> sets = Of(peer, REQ_SET_EVENT);
    // Apply sends all four records, even though nothing was changed on the page.
    ASSERT_EQ(sets.size(), 4u);
    for (const tagCfgPeerRequest& r : sets) {
        // The body is the record number and a full record: 1 + 2 + 15 + 4 + 32 = 54 bytes. The
        // length field counts 32 bytes more than the body, which gives 86.
        EXPECT_EQ(r.length, 86u);
        EXPECT_EQ(r.body.size(), 54u);
    }
}

TEST_F(CameraPagesTest, EventPageOnForCameraTwoChangesOnlyItsBit)
{
    peer.Script(REQ_GET_CAMERA_COUNT, Body(CameraCount(4, 0, 0)));
    CWireBuilder event;
    // A full record of 53 bytes: the flags, 15 bytes, the four-byte carried word and sixteen area
    // rows. The word and the rows have values of their own, so losing them on the way back would
    // show.
    event.U16(0x0000).Fill(0, 15).U32(0x01020304);
    for (int r = 0; r < 16; ++r)
        event.U16(0x0F0F);
    peer.Script(REQ_GET_EVENT, Body(event.bytes()));
    CPage16Event& page = Open<CPage16Event>();
    Select(page.m_cameraList, &page, 2);
    ::SendMessage(page.GetDlgItem(IDC_EVENT_INPUT_ON)->m_hWnd, BM_SETCHECK, BST_CHECKED, 0);
    Click(&page, IDC_EVENT_INPUT_ON);
    EXPECT_TRUE(page.IsApplyEnabled());
    ASSERT_TRUE(page.Apply());
    EXPECT_FALSE(page.IsApplyEnabled());
    const std::vector<tagCfgPeerRequest> sets = Of(peer, REQ_SET_EVENT);
    ASSERT_EQ(sets.size(), 4u);
    for (int n = 0; n < 4; ++n) {
        // Byte 0 is the record number, so the flags are in bytes 1 and 2, high byte first.
        const uint16_t flags = static_cast<uint16_t>((sets[n].body[1] << 8) | sets[n].body[2]);
        // Camera 2's bit is 13 - 2 = 11. It may appear in record 2 only; the other records must go
        // back with their flags still zero.
        EXPECT_EQ(flags, n == 2 ? (1 << 11) : 0) << n;
        // The carried word and the area go back as they came.
        EXPECT_EQ(sets[n].body[18], 0x01);
        // The carried word starts at 1 + 2 + 15 = 18 and the area four bytes later, at 22.
        EXPECT_EQ(sets[n].body[22], 0x0F);
    }
}

TEST_F(CameraPagesTest, EventPageAreaCaptionFollowsTheArea)
{
    peer.Script(REQ_GET_CAMERA_COUNT, Body(CameraCount(1, 0, 0)));
    CWireBuilder event;
    event.U16(0).Fill(0, 15).U32(0);
    for (int r = 0; r < 16; ++r)
        event.U16(0xFFFF);
    peer.Script(REQ_GET_EVENT, Body(event.bytes()));
    CPage16Event& page = Open<CPage16Event>();
    CString caption;
    page.m_customAreaBtn.GetWindowText(caption);
    // All sixteen rows are full, and the button names that state.
    EXPECT_STREQ(caption, "Select All");
}

// ---- the Camera page -----------------------------------------------------------

TEST_F(CameraPagesTest, CameraPageReadsACameraOnlyOnce)
{
    ScriptCameras(4, 0);
    CTestCameraPage& page = Open<CTestCameraPage>();
    ASSERT_EQ(page.m_cameraList.GetCount(), 4);
    // Opening the page has already shown camera 0. Of these three selections only the first needs
    // a request; the other two must be served from the page's cache.
    Select(page.m_cameraList, &page, 2);
    Select(page.m_cameraList, &page, 0);
    Select(page.m_cameraList, &page, 2);
    int reads = 0;
    for (const tagCfgPeerRequest& r : Of(peer, REQ_GET_CAMERA))
        reads += r.body.size() == 1 && r.body[0] == 2;
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(Of(peer, REQ_GET_CAMERA).size(), 2u);  // cameras 0 and 2
    // The serial ports: the count, then one request per port.
    EXPECT_EQ(page.GetSerialPortCount(), 2);
    // 1 request for the count and 2 for the ports, as the scripted count is 2.
    EXPECT_EQ(Of(peer, REQ_GENERIC).size(), 3u);
    // Each shown camera started its preview on its own channel.
    EXPECT_EQ(page.previews, (std::vector<int>{1, 3, 1, 3}));
}

TEST_F(CameraPagesTest, CameraPreviewLogsInWithTheCamerasChannel)
{
    ScriptCameras(2, 1);
    CTestCameraPage& page = Open<CTestCameraPage>();
    Select(page.m_cameraList, &page, 2);  // the network camera, camera 3
    // The first request comes from camera 0, shown on opening, and the second from the selection.
    // They arrive over a socket, so the test has to wait for them while messages are handled.
    ASSERT_TRUE(PumpUntil([&] { return sim.CountRequests(REQ_ADD_SERVICE) >= 2; }));
    std::vector<int> channels;
    for (const tagSimRequest& r : sim.Requests())
        if (r.header.command == REQ_ADD_SERVICE && r.body.size() >= 10)
            channels.push_back(r.body[5]);  // the content word's low byte
    EXPECT_EQ(channels, (std::vector<int>{1, 3}));
    EXPECT_TRUE(page.IsNetworkLayout());
}

TEST_F(CameraPagesTest, NetworkOnlyRecorderOpensInTheNetworkLayout)
{
    // With no local camera, item 0 is already a network camera, so the page must choose the
    // network layout by itself, without a selection.
    ScriptCameras(0, 2);
    CTestCameraPage& page = Open<CTestCameraPage>();
    EXPECT_TRUE(page.IsNetworkLayout());
    const std::vector<tagCfgPeerRequest> reads = Of(peer, REQ_GET_IP_CAMERA);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].body, std::vector<uint8_t>{0});
    EXPECT_TRUE(Of(peer, REQ_GET_CAMERA).empty());
    EXPECT_FALSE(page.GetLocalPanel()->IsWindowVisible());
    EXPECT_TRUE(page.GetNetworkPanel()->IsWindowVisible());
    // Type 0x0401: four channels.
    EXPECT_EQ(page.GetNetworkPanel()->m_channelList.GetCount(), 4);
}

TEST_F(CameraPagesTest, NetworkCameraRefusedWhileSetupIsOff)
{
    ScriptCameras(2, 2, 0);
    CTestCameraPage& page = Open<CTestCameraPage>();
    // Local cameras come first in the list, so with two of each kind items 2 and 3 are the network
    // ones.
    Select(page.m_cameraList, &page, 3);
    EXPECT_EQ(page.setupOffMessages, 1);
    // The refused selection goes back to the camera shown before, and nothing may be read for the
    // refused one.
    EXPECT_EQ(page.m_cameraList.GetCurSel(), 0);
    EXPECT_TRUE(Of(peer, REQ_GET_IP_CAMERA).empty());
    EXPECT_FALSE(page.IsNetworkLayout());
}

TEST_F(CameraPagesTest, OffAndApplyStopsThePreviewOnRestartsIt)
{
    ScriptCameras(1, 0);
    CTestCameraPage& page = Open<CTestCameraPage>();
    ASSERT_TRUE(page.IsPreviewRunning());
    ASSERT_TRUE(PumpUntil([&] { return sim.CountRequests(REQ_ADD_SERVICE) == 1; }));
    ::SendMessage(page.GetDlgItem(IDC_CAMERA_ON)->m_hWnd, BM_SETCHECK, BST_UNCHECKED, 0);
    Click(&page, IDC_CAMERA_ON);
    ASSERT_TRUE(page.Apply());
    EXPECT_FALSE(page.IsPreviewRunning());
    // The close reaches the recorder some time after Apply returns, so it is waited for and not
    // checked at once.
    EXPECT_TRUE(PumpUntil([&] { return sim.ClosedConnections() >= 1; }));
    const std::vector<tagCfgPeerRequest> sets = Of(peer, REQ_SET_CAMERA);
    ASSERT_EQ(sets.size(), 1u);
    // 32 bytes beyond the body, 1 for the camera number and 42 for the record make 75.
    EXPECT_EQ(sets[0].length, 75u);
    // Byte 0 is the camera number, so byte 1 is the high byte of the flags, whose top bit says
    // that the camera is on.
    EXPECT_EQ(sets[0].body[1] & 0x80, 0);

    ::SendMessage(page.GetDlgItem(IDC_CAMERA_ON)->m_hWnd, BM_SETCHECK, BST_CHECKED, 0);
    Click(&page, IDC_CAMERA_ON);
    ASSERT_TRUE(page.Apply());
    EXPECT_TRUE(page.IsPreviewRunning());
    EXPECT_TRUE(PumpUntil([&] { return sim.CountRequests(REQ_LIVE_LOGIN) >= 2; }));
    // One start from opening the page and one from the second Apply; the Apply that turned the
    // camera off must not add another.
    EXPECT_EQ(page.previews, (std::vector<int>{1, 1}));
}

TEST_F(CameraPagesTest, FailedApplyKeepsTheCameraAndApplyEnabled)
{
    ScriptCameras(2, 0);
    // A status other than 0 makes the peer refuse the write. The page must then keep the change
    // marked as modified, or the user's edit would be lost without a second chance to send it.
    peer.Script(REQ_SET_CAMERA, Body({}, 0xF301));
    CTestCameraPage& page = Open<CTestCameraPage>();
    ::SendMessage(page.GetDlgItem(IDC_CAMERA_ON)->m_hWnd, BM_SETCHECK, BST_UNCHECKED, 0);
    Click(&page, IDC_CAMERA_ON);
    EXPECT_FALSE(page.Apply());
    EXPECT_TRUE(page.IsApplyEnabled());
    EXPECT_TRUE(page.Cache()[0].modified);
    // Cleared by hand so that the second Apply does not begin with the error of the first still
    // pending.
    g_CfgErrorPending = false;
    // Once the recorder takes it, Apply is done.
    peer.Script(REQ_SET_CAMERA, Body({}));
    EXPECT_TRUE(page.Apply());
    EXPECT_FALSE(page.IsApplyEnabled());
    EXPECT_FALSE(page.Cache()[0].modified);
    // One refused write and one accepted: the retry really sent the camera again.
    EXPECT_EQ(Of(peer, REQ_SET_CAMERA).size(), 2u);
}

TEST_F(CameraPagesTest, NetworkCameraLengthFollowsTheProtocolRevision)
{
    for (uint16_t revision : {21, 22}) {
        // Must come before ScriptCameras and Open, since both the scripted reply and the page
        // depend on the revision.
        DeviceProtocolVersion = revision;
        ScriptCameras(0, 1);
        CTestCameraPage& page = Open<CTestCameraPage>();
        // The peer keeps its requests over both passes of the loop, so the write of this pass is
        // found by comparing with the count before it.
        const size_t before = Of(peer, REQ_SET_IP_CAMERA).size();
        ::SendMessage(page.GetDlgItem(IDC_CAMERA_ON)->m_hWnd, BM_SETCHECK, BST_UNCHECKED, 0);
        Click(&page, IDC_CAMERA_ON);
        ASSERT_TRUE(page.Apply());
        const std::vector<tagCfgPeerRequest> sets = Of(peer, REQ_SET_IP_CAMERA);
        ASSERT_EQ(sets.size(), before + 1);
        // 32 + 1 + 237 = 270 bytes at revision 21; revision 22 adds the bandwidth byte and makes
        // 271.
        EXPECT_EQ(sets.back().length, revision == 21 ? 270u : 271u);
        EXPECT_EQ(page.GetNetworkPanel()->GetDlgItem(IDC_IPCAM_BANDWIDTH)->IsWindowVisible() != FALSE,
                  revision >= 22);
    }
}

TEST_F(CameraPagesTest, LocalPanelShowsAutoAndChangesToBlackAndWhite)
{
    peer.Script(REQ_GET_CAMERA_COUNT, Body(CameraCount(1, 0, 0)));
    // Both colour bits are set on purpose: the automatic one must win, so the list shows item 2
    // and not black and white.
    peer.Script(REQ_GET_CAMERA, Body(LocalCamera(kCamOn | kCamAutoColor | kCamBlackWhite, "Hall")));
    peer.Script(REQ_GENERIC, Body(Generic({1})));
    CTestCameraPage& page = Open<CTestCameraPage>();
    CPanelCamera* panel = page.GetLocalPanel();
    ASSERT_EQ(panel->m_colorList.GetCurSel(), 2);
    CString text;
    panel->m_colorList.GetLBText(2, text);
    EXPECT_STREQ(text, "Auto");
    panel->m_colorList.SetCurSel(1);
    panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CAM_COLOR, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(panel->m_colorList.m_hWnd));
    // Choosing item 1 has to clear the automatic bit as well as keep the black and white one. If
    // it stayed set, the camera would be shown as "Auto" again.
    const uint16_t word = page.Cache()[0].camera.flags;
    EXPECT_TRUE(word & kCamBlackWhite);
    EXPECT_FALSE(word & kCamAutoColor);
    EXPECT_TRUE(page.IsApplyEnabled());
}

TEST_F(CameraPagesTest, NetworkPanelLimitsItsTexts)
{
    ScriptCameras(0, 1);
    CTestCameraPage& page = Open<CTestCameraPage>();
    CPanelIpCamera* panel = page.GetNetworkPanel();
    const std::string longText(40, 'u');
    // Setting the text of a single-line edit makes it notify its parent, so no notification is
    // sent by hand here. An edit's own text limit holds for typing and not for text set by a
    // program, so the check is on what reaches the record.
    for (UINT id : {IDC_IPCAM_USER, IDC_IPCAM_PASSWORD})
        panel->SetDlgItemText(id, longText.c_str());
    panel->SetDlgItemText(IDC_IPCAM_ADDRESS, std::string(120, 'a').c_str());
    const tagIpCameraSetParm& record = page.Cache()[0].ipCamera;
    // 31 characters leave room for the terminating zero in a 32-byte field. strnlen stops at the
    // field's size, so a missing terminator would give a larger number and not a read past the
    // end.
    EXPECT_EQ(strnlen(record.user, sizeof record.user), 31u);
    EXPECT_EQ(strnlen(record.password, sizeof record.password), 31u);
    // The address is cut at 96 characters, although its field in the wire record is 128 bytes
    // wide.
    EXPECT_EQ(strnlen(record.address, sizeof record.address), 96u);
    // The password edit shows no text.
    EXPECT_TRUE(panel->GetDlgItem(IDC_IPCAM_PASSWORD)->GetStyle() & ES_PASSWORD);
}

TEST_F(CameraPagesTest, NetworkTypeOutsideTheTableKeepsItsWord)
{
    peer.Script(REQ_GET_CAMERA_COUNT, Body(CameraCount(0, 1, 1)));
    peer.Script(REQ_GET_IP_CAMERA, Body(NetworkCamera(kCamOn, 0x0C07, "Odd", true)));
    peer.Script(REQ_GENERIC, Body(Generic({0})));
    CTestCameraPage& page = Open<CTestCameraPage>();
    // The list has no entry for this type and falls back to item 0, but only for display: the
    // record keeps the word it was read with, so showing the camera does not change it.
    EXPECT_EQ(page.Cache()[0].ipCamera.type, 0x0C07);
    EXPECT_EQ(page.GetNetworkPanel()->m_typeList.GetCurSel(), 0);
    // Choosing the second general type: port 8080, type 0xFE00.
    CPanelIpCamera* panel = page.GetNetworkPanel();
    panel->m_typeList.SetCurSel(1);
    panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IPCAM_TYPE, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(panel->m_typeList.m_hWnd));
    EXPECT_EQ(page.Cache()[0].ipCamera.type, 0xFE00);
    EXPECT_EQ(page.Cache()[0].ipCamera.port, 8080);
    EXPECT_EQ(panel->m_channelList.GetCount(), 6);
}

TEST_F(CameraPagesTest, LocalPanelPortsAndTerminationByChannelClass)
{
    // Expected port names and termination control for each channel class. Class 1 still has a
    // fourth item, with an empty text, so the list has four items for each class.
    struct {
        int channelClass;
        std::vector<std::string> ports;
        bool termination;
    } cases[] = {
        {1, {"None", "RS-232(PTZ)", "RS-422/485(PTZ)", ""}, true},
        {2, {"None", "COM 2", "COM 3", "COM 4"}, false},
        {3, {"None", "COM 2", "COM 3", "COM 4"}, false},
    };
    for (const auto& c : cases) {
        // Set before Open, because the panel fills its list while the page is being opened.
        g_SessionModelIndex = c.channelClass;
        peer.Script(REQ_GET_CAMERA_COUNT, Body(CameraCount(1, 0, 0)));
        peer.Script(REQ_GET_CAMERA, Body(LocalCamera(kCamOn, "Hall")));
        peer.Script(REQ_GENERIC, Body(Generic({4})));
        CTestCameraPage& page = Open<CTestCameraPage>();
        CPanelCamera* panel = page.GetLocalPanel();
        std::vector<std::string> items;
        for (int i = 0; i < panel->m_portList.GetCount(); ++i) {
            CString text;
            panel->m_portList.GetLBText(i, text);
            items.emplace_back(static_cast<LPCSTR>(text));
        }
        EXPECT_EQ(items, c.ports) << c.channelClass;
        EXPECT_EQ(panel->GetDlgItem(IDC_CAM_TERMINATION)->IsWindowVisible() != FALSE, c.termination);
        // The list starts at port 2: item 2 stands for port 3.
        panel->m_portList.SetCurSel(2);
        panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CAM_PTZ_PORT, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(panel->m_portList.m_hWnd));
        EXPECT_EQ(page.Cache()[0].camera.picture[5], 3);
        // The title takes sixteen characters.
        EXPECT_EQ(page.GetDlgItem(IDC_CAMERA_TITLE)->SendMessage(EM_GETLIMITTEXT), 16);
    }
}

TEST_F(CameraPagesTest, EventPageOffKeepsTheStoredSensitivity)
{
    peer.Script(REQ_GET_CAMERA_COUNT, Body(CameraCount(1, 0, 0)));
    CWireBuilder event;
    event.U16(0x8000).U8(4).Fill(0, 14);
    peer.Script(REQ_GET_EVENT, Body(event.bytes()));
    CPage16Event& page = Open<CPage16Event>();
    // Stored 4 with motion on shows as 5, one above the stored value, as item 0 is "Off".
    ASSERT_EQ(page.m_nSensitivity, 5);
    CComboBox* list = static_cast<CComboBox*>(page.GetDlgItem(IDC_EVENT_SENSITIVITY));
    list->SetCurSel(0);  // "Off"
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EVENT_SENSITIVITY, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list->m_hWnd));
    ASSERT_TRUE(page.Apply());
    const std::vector<tagCfgPeerRequest> sets = Of(peer, REQ_SET_EVENT);
    ASSERT_EQ(sets.size(), 4u);
    // "Off" clears only the motion bit. The sensitivity has a byte of its own, after the record
    // number and the two flag bytes, and must still hold 4 and not a value derived from list item
    // 0.
    EXPECT_EQ(sets[0].body[1] & 0x80, 0);  // motion off
    EXPECT_EQ(sets[0].body[3], 4);         // the sensitivity byte kept
}

// A camera panel sits inside the upper group box: the box's bottom edge and
// the lower box's top edge show across the page (the panel's ground hid
// them, corners apart), and the panel keeps its lowest control whole.
void ExpectGroupFramesShowTheirEdges(CTestCameraPage& page, CWnd* panel, UINT lowestControl, const char* name)
{
    // RDW_UPDATENOW paints before the call returns, children included, so the capture below does
    // not catch a half-painted page.
    page.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    CWindowCapture capture;
    // A fatal assertion here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(capture.Capture(page.m_hWnd));
    // Turns a window's screen rectangle into the page's client coordinates, so that the boxes, the
    // panel and the control can be compared with each other. The 2 tells MapWindowPoints that the
    // RECT is two points.
    auto rectOf = [&](HWND w) {
        RECT r;
        ::GetWindowRect(w, &r);
        ::MapWindowPoints(nullptr, page.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const RECT upper = rectOf(::GetDlgItem(page.m_hWnd, 1474));
    const RECT lower = rectOf(::GetDlgItem(page.m_hWnd, 1402));
    const COLORREF ground = RGB(15, 56, 164);
    // A band across the middle of each edge holds something besides the
    // page's ground: the etched line.
    const int middle = (upper.left + upper.right) / 2;
    // The bands lie in the middle of the edge, since the corners could be seen even when the panel
    // covered the rest. The upper one is 40 by 4 pixels.
    const RECT upperBottom = {middle - 20, upper.bottom - 4, middle + 20, upper.bottom};
    // A group box draws its top line part of the way down its caption's height and not at the top
    // of its rectangle, so this band is 10 pixels high.
    const RECT lowerTop = {middle - 20, lower.top, middle + 20, lower.top + 10};
    // 160 would mean that the whole band is ground; one pixel of another colour is enough to pass.
    EXPECT_LT(capture.CountColor(upperBottom, ground), 40 * 4) << capture.SaveForFailure(name);
    EXPECT_LT(capture.CountColor(lowerTop, ground), 40 * 10) << capture.SaveForFailure(name);
    const RECT panelRect = rectOf(panel->m_hWnd);
    const RECT control = rectOf(panel->GetDlgItem(lowestControl)->m_hWnd);
    EXPECT_LE(control.bottom, panelRect.bottom) << "the panel's lowest control stays whole";
    EXPECT_LE(panelRect.bottom, upper.bottom) << "the panel stays inside its group box";
}

TEST_F(CameraPagesTest, GroupFramesAroundTheLocalPanelShowTheirEdges)
{
    ScriptCameras(2, 0);
    CTestCameraPage& page = Open<CTestCameraPage>();
    ASSERT_FALSE(page.IsNetworkLayout());
    ExpectGroupFramesShowTheirEdges(page, page.GetLocalPanel(), 1765, "camera-local-frames");
}

TEST_F(CameraPagesTest, GroupFramesAroundTheNetworkPanelShowTheirEdges)
{
    for (uint16_t revision : {21, 22}) {
        // Adds the revision to any failure reported from the helper, which cannot know which pass
        // of the loop called it.
        SCOPED_TRACE(revision);
        DeviceProtocolVersion = revision;
        ScriptCameras(0, 1);
        CTestCameraPage& page = Open<CTestCameraPage>();
        ASSERT_TRUE(page.IsNetworkLayout());
        // The bandwidth control is visible only from revision 22 on. Before that the user name
        // edit is the lowest control that has to fit.
        const UINT lowest = revision >= 22 ? IDC_IPCAM_BANDWIDTH : IDC_IPCAM_USER;
        ExpectGroupFramesShowTheirEdges(page, page.GetNetworkPanel(), lowest,
                                        revision >= 22 ? "camera-network-frames-22" : "camera-network-frames-21");
    }
}

TEST_F(CameraPagesTest, PanelsPaintInThePagesColours)
{
    ScriptCameras(1, 1);
    CTestCameraPage& page = Open<CTestCameraPage>();
    CPanelCamera* panel = page.GetLocalPanel();
    panel->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    CWindowCapture capture;
    ASSERT_TRUE(capture.Capture(panel->m_hWnd));
    // The panel's ground is the page's dark blue, not the system's grey.
    EXPECT_EQ(capture.Pixel(capture.Width() - 3, capture.Height() - 3), RGB(15, 56, 164))
        << capture.SaveForFailure("panel-ground");
    // The video standard shows like a read-only field: light ground.
    CWindowCapture standard;
    ASSERT_TRUE(standard.Capture(panel->GetDlgItem(IDC_CAM_STANDARD)->m_hWnd));
    // The text and any border take part of the control, so a third of its pixels within a
    // tolerance of 8 is enough to show the light ground.
    EXPECT_GT(standard.CountColor(RECT{0, 0, standard.Width(), standard.Height()}, RGB(205, 216, 244), 8),
              standard.Width() * standard.Height() / 3)
        << standard.SaveForFailure("panel-standard");
}
