// The live program's main panel in a frame of this process, with its
// site file in a folder of its own and recorder simulators on loopback:
// what the panel tests share.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/ArchiveFile.h"
#include "moravel/windows/FormatSettings.h"
#include "moravel/windows/MainFrame.h"
#include "moravel/windows/SiteInfo.h"
#include "moravel/windows/SystemHelpers.h"
#include "peers/RecorderSim.h"
#include "quillon/GroupEditDlg.h"
#include "quillon/LiveApp.h"
#include "quillon/LiveMainWnd.h"
#include "quillon/LiveSettings.h"
#include "quillon/MultiViewDlg.h"
#include "quillon/RecordDrives.h"
#include "support/Gtest.h"
#include "tests/quillon/InstallDirValue.h"
#include "support/TitledWnd.h"
#include "support/WindowCapture.h"
#include "tests/orbisk/SiteFixtures.h"
#include "tests/orbisk/WinSiteFolder.h"
#include "tools/sample_archive/SampleMedia.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD kGuardMs = 30000;  // a bound for a hang, not a speed check
constexpr uint32_t kSiteVersion = 0x1000003;

inline const std::vector<SamplePicture>& Pictures()
{
    static const std::vector<SamplePicture> pictures = EncodeSamplePictures(352, 240, 30, 30, 3);
    return pictures;
}

// A recorder simulator with `channels` marked video channels streaming
// the sample pictures at ten a second.
inline void ScriptRecorder(CRecorderSim& sim, int channels)
{
    tagSimScript& s = sim.Script();
    s.content.clear();
    for (int c = 1; c <= channels; ++c)
        s.content.push_back({static_cast<uint16_t>((3 << 10) | 0x200 | c), {}});
    s.liveFps = 10;
    s.liveVideo = [](uint8_t channel, int n) {
        VideoPayloadSpec spec;
        spec.channel = channel;
        const SamplePicture& p = Pictures()[n % Pictures().size()];
        spec.keyFrame = p.keyFrame;
        spec.pictureTime = LiveStamp(kLiveStart, n, 10).seconds;
        spec.pictureMs = LivePictureIndex(n);  // a recorder's picture index
        return MakeVideoPayload(spec, p.bitstream);
    };
}

inline FixtureRecord SiteRecorder(uint32_t no, const char* name, const char* serial, uint8_t macLast, int port,
                                  const char* user)
{
    FixtureRecord r(no, 0, name, false);
    r.serial = serial;
    r.ip = 0x7F000001;
    r.address = "127.0.0.1";
    r.mac[0] = 0x00;
    r.mac[1] = 0x1C;
    r.mac[5] = macLast;
    r.port1 = r.port2 = r.port3 = static_cast<uint32_t>(port);
    r.login0 = {"admin", ""};
    r.logins1 = {{"viewer", ""}};
    if (user)
        r.logins2 = {{user, ""}};
    return r;
}

// Recordings of the channel windows go into a folder on drive Z:; false
// when this prefix has no fixed drive Z:.
inline bool RecordInto(const std::string& winFolder)
{
    const int count = EnumerateRecordDrives(nullptr);
    for (int i = 0; i < count; ++i)
        if (g_RecordDriveLetters[i] == 'Z') {
            g_LiveSettings.recordDriver = i;
            std::snprintf(g_LiveSettings.recordFolder, sizeof g_LiveSettings.recordFolder, "%s",
                          winFolder.substr(2).c_str());
            return true;
        }
    return false;
}

// What an archive recording holds, read back through the archive class.
struct tagRecordedArchive {
    bool opened = false;
    std::vector<tagARCHIVEINDEX> entries;
    std::vector<uint32_t> logCodes;
    // Entries of a kind, of one channel (-1: any).
    int Count(int kind, int channel = -1) const
    {
        int n = 0;
        for (const tagARCHIVEINDEX& e : entries)
            n += StreamKeyKind(e.streamKey) == kind && (channel < 0 || StreamKeyChannel(e.streamKey) == channel) ? 1 : 0;
        return n;
    }
};

inline tagRecordedArchive ReadRecording(const std::string& path)
{
    tagRecordedArchive out;
    CArchiveFile file;
    const size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos ||
        file.Open(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str(), 1, 0, 0) != 0)
        return out;
    out.opened = true;
    int64_t count = static_cast<int64_t>(file.Header().indexCount);
    out.entries.resize(static_cast<size_t>(count));
    if (count > 0 && !file.ReadIndex(0, count, out.entries.data()))
        count = 0;
    out.entries.resize(static_cast<size_t>(count));
    for (int64_t i = 0; i < file.LogRecordCount(); ++i) {
        int64_t at = i;
        tagLOGRECORD record;
        if (file.ReadLogRecord(at, record) && at == i)
            out.logCodes.push_back(record.eventCode);
    }
    return out;
}

class CTestPanel : public CLiveMainWnd {
public:
    std::vector<std::string> started;
    std::unique_ptr<CTitledWnd> startedWindow;
    bool playbackWindowComes = true;
    int* hangUps = nullptr;  // counts hang-ups; outlives the panel
    // Answers of the modal steps; a null answer leaves the real one.
    std::function<bool(CGroupEditDlg&)> groupEditor;
    std::function<int(UINT id, UINT type)> message;
    std::function<bool(tagDVrInfo&, int mode)> entry;

    // The panel's own recorder entry dialog (whatever `entry` says).
    bool OpenRecorderEntry(tagDVrInfo& record, int mode) { return CLiveMainWnd::RunDvrEntry(record, mode); }

protected:
    bool RunGroupEditor(CGroupEditDlg& dialog) override
    {
        return groupEditor ? groupEditor(dialog) : CLiveMainWnd::RunGroupEditor(dialog);
    }
    int ShowMessage(UINT id, UINT type) override
    {
        return message ? message(id, type) : CLiveMainWnd::ShowMessage(id, type);
    }
    bool RunDvrEntry(tagDVrInfo& record, int mode) override
    {
        return entry ? entry(record, mode) : CLiveMainWnd::RunDvrEntry(record, mode);
    }
    bool StartPlaybackProgram(const CString& path) override
    {
        started.push_back(static_cast<LPCSTR>(path));
        if (!playbackWindowComes)
            return true;  // started, but its window never shows
        // The started program's window comes up.
        startedWindow.reset(new CTitledWnd);
        return startedWindow->Make("Moravel") != FALSE;
    }
    void HangUpDialUp() override
    {
        if (hangUps)
            ++*hangUps;
    }
};

// The panel of type TPanel as the content of a live frame, the live
// settings pointing at the test's own folder.
template <class TPanel>
class LiveFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AfxSocketInit());
        g_LiveSettings = tagLiveSettings();
        std::snprintf(g_LiveSettings.installDir, sizeof g_LiveSettings.installDir, "%s", folder.path().c_str());
        SetInstallDir(folder.path().c_str());
    }
    void TearDown() override
    {
        if (frame) {
            if (frame->m_hWnd)
                frame->DestroyWindow();
            delete frame;
        }
        SetInstallDir(nullptr);
        g_LiveSettings = tagLiveSettings();
    }
    void WriteSite(const std::vector<FixtureRecord>& records)
    {
        const std::vector<uint8_t> bytes = SiteFileBytes(kSiteVersion, records);
        ASSERT_TRUE(WriteFileBytes(folder.Path("zdvr.info").c_str(), bytes.data(), bytes.size()));
    }
    // The frame, titled `title`, takes the panel and shows.
    void OpenFrame(TPanel* content, const char* title)
    {
        panel = content;
        frame = new CMainFrame(std::unique_ptr<CFrameContent>(panel), kLiveFrameLook);
        ASSERT_TRUE(frame->CreateFrame(title));
        frame->ShowWindow(SW_SHOW);
    }
    CRecorderTable& Table() { return panel->View()->Table(); }
    int ConnectedWindows()
    {
        int n = 0;
        for (int i = 0; i < kChannelWindows; ++i)
            n += panel->View()->Window(i)->IsConnected() ? 1 : 0;
        return n;
    }

    CWinSiteFolder folder;
    TPanel* panel = nullptr;
    CMainFrame* frame = nullptr;
};

class LivePanel : public LiveFrameTest<CTestPanel> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Pictures().empty());
        LiveFrameTest::SetUp();
    }
    void Open(const std::function<void(CTestPanel&)>& beforeCreate = nullptr)
    {
        auto* made = new CTestPanel;
        if (beforeCreate)
            beforeCreate(*made);
        ASSERT_NO_FATAL_FAILURE(OpenFrame(made, "live panel test"));
        if (!expectChildren)
            return;
        ASSERT_NE(panel->View(), nullptr);
        ASSERT_NE(panel->SiteTree(), nullptr);
    }
    int WindowsWithPictures(int count)
    {
        int n = 0;
        for (int i = 0; i < count; ++i)
            n += panel->View()->Window(i)->m_nPictures > 0 ? 1 : 0;
        return n;
    }

    bool expectChildren = true;
};

}  // namespace
