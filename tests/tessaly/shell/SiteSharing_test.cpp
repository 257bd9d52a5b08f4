// Two programs change one site file at once: the configuration program's
// device list and the site explorer's tree, each in a process of its own,
// add, rename, move and delete recorders and add folders, a hundred steps
// each. Meanwhile the file is read again and again as a third program
// would read it; every reading must be a whole, consistent file, and at
// the end the file must hold what both did.
#include "framework/Framework.h"

#include "orbisk/SiteFileFormat.h"
#include "orbisk/SiteStorage.h"
#include "orbisk/Win32SiteStorage.h"
#include "support/Gtest.h"
#include "tests/orbisk/SiteFixtures.h"
#include "tests/orbisk/WinSiteFolder.h"
#include "tests/tessaly/shell/SiteSharingWorker.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Used both on the workers' command lines and for the expected result, which must agree on the
// count.
constexpr int kSteps = 100;
constexpr DWORD kBound = 240000;  // a bound for a stuck run, never a timing check

// The path to start the workers from: "tests.exe" becomes "tests.exe.so", and a path already
// ending in .so stays as it is. The size test keeps size() - 3 from wrapping on a very short path.
std::string SelfProgram()
{
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, sizeof self);
    std::string path = self;
    // The Winelib module is the .so beside the .exe script.
    if (path.size() < 3 || path.compare(path.size() - 3, 3, ".so") != 0)
        path += ".so";
    return path;
}

// Owns one worker's process handle. The destructor ends a worker that is still running, so a test
// that stops at a failed ASSERT leaves none behind.
class CWorkerProcess {
public:
    CWorkerProcess(const std::string& role, const std::string& folder)
    {
        // The program and the folder are quoted because their paths may hold spaces; unquoted, the
        // worker would find its arguments shifted.
        std::string line = "\"" + SelfProgram() + "\" " + kSiteWorkerSwitch + " " + role + " \"" + folder + "\" " +
                           std::to_string(kSteps);
        // CreateProcess takes the command line as a writable, zero-terminated buffer, so the
        // string is copied into one.
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back(0);
        STARTUPINFOA start = {};
        start.cb = sizeof start;
        if (::CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &m_info))
            ::CloseHandle(m_info.hThread);
        else
            m_info = {};
    }
    ~CWorkerProcess()
    {
        if (!m_info.hProcess)
            return;
        if (Running()) {
            ::TerminateProcess(m_info.hProcess, 3);
            ::WaitForSingleObject(m_info.hProcess, 5000);
        }
        ::CloseHandle(m_info.hProcess);
    }
    bool Started() const { return m_info.hProcess != nullptr; }
    // A wait of zero milliseconds only asks for the state and returns at once.
    bool Running() const { return m_info.hProcess && ::WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT; }
    DWORD ExitCode() const
    {
        DWORD code = STILL_ACTIVE;
        ::GetExitCodeProcess(m_info.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION m_info = {};
};

struct tagRecordView {
    uint32_t no;
    uint32_t parent;
    bool folder;
    std::string name;
    std::string mac;
};

// Checks one reading of the file; "" when it is sound, else what is wrong.
std::string CheckFile(const std::vector<uint8_t>& file, std::vector<tagRecordView>& records)
{
    records.clear();
    // Must come before the header fields are read, since a short file has no bytes at those
    // offsets.
    if (file.size() < kSiteHeaderSize)
        return "shorter than a header";
    if (LE32(file, 0) != kSiteVersion || LE32(file, 4) != kSiteHeaderSize || LE32(file, 116) != kFileNodeSize ||
        LE32(file, 124) != kFileDoxNodeSize)
        return "a header of another layout";
    const uint32_t count = LE32(file, 120), dox = LE32(file, 128);
    // Added up in 64 bits, so that a wild count cannot wrap round to the file's size. Once this
    // holds, the records read below lie inside the file.
    if (kSiteHeaderSize + uint64_t(count) * kFileNodeSize + uint64_t(dox) * kFileDoxNodeSize != file.size())
        return "counts that are not the file's records";
    // Number 0 stands for the root, so records at the top level pass the parent check.
    std::set<uint32_t> folders{0};
    std::set<std::string> macs;
    uint32_t last = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = kSiteHeaderSize + size_t(i) * kFileNodeSize;
        tagRecordView r;
        r.no = LE32(file, at);
        r.parent = LE32(file, at + 4);
        r.name = TextAt(file, at + 8, 50);
        r.folder = file[at + 58] != 0;
        // Taken by length, not as a C string: the workers' MACs begin with a zero byte.
        r.mac = std::string(reinterpret_cast<const char*>(file.data() + at + 184), 6);
        // Numbers must rise strictly from 1, which refuses a repeated number as well as a wrong
        // order.
        if (r.no <= last)
            return "node numbers out of order at record " + std::to_string(i);
        last = r.no;
        if (!folders.count(r.parent))
            return "record " + r.name + " under no folder before it";
        if (r.name.empty())
            return "a record without a name";
        // Only recorders are checked for a repeated MAC. One that a worker's save had written a
        // second time would show here, even under another name.
        if (r.folder)
            folders.insert(r.no);
        else if (!macs.insert(r.mac).second)
            return "recorder " + r.name + " twice";
        records.push_back(r);
    }
    return std::string();
}

// The records as "FOLDER/NAME" paths.
std::vector<std::string> Paths(const std::vector<tagRecordView>& records)
{
    std::map<uint32_t, std::string> names;
    std::vector<std::string> paths;
    for (const tagRecordView& r : records) {
        // One pass is enough because CheckFile accepts a parent only when it comes before its
        // children. Node 1 "Shared" and node 2 "Keep" with parent 1 give "Shared" and
        // "Shared/Keep".
        const std::string path = r.parent ? names[r.parent] + "/" + r.name : r.name;
        names[r.no] = path;
        paths.push_back(path);
    }
    // Sorted for the binary search in the test and so that the final comparison does not depend on
    // the order in the file.
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(SiteFileSharing, TwoProgramsChangingTheFileAtOnceLoseNothing)
{
    // Declared before the workers and so destroyed after them: the processes have been ended by
    // the time the folder goes.
    CWinSiteFolder folder;
    SetUpSiteFilesIn(folder.path().c_str());
    const std::string site = folder.Path("zdvr.info");
    FixtureRecord keep(2, 1, "Keep", false);
    keep.serial = "KEEP01";
    keep.mac[5] = 0x77;
    keep.ip = 0x0A0A0A0A;
    keep.port3 = 8000;
    WinWriteBytes(site, SiteFileBytes(kSiteVersion, {FixtureRecord(1, 0, "Shared", true), keep}));

    CWorkerProcess config("config", folder.path());
    CWorkerProcess explorer("explorer", folder.path());
    ASSERT_TRUE(config.Started());
    ASSERT_TRUE(explorer.Started());

    // A third program reads the file while the two write it.
    int readings = 0;
    std::string fault;
    std::vector<tagRecordView> records;
    const DWORD start = ::GetTickCount();
    // Ends when both workers are done, at the first fault, or at the bound. The unsigned
    // difference stays right if the tick count wraps.
    while ((config.Running() || explorer.Running()) && fault.empty() && ::GetTickCount() - start < kBound) {
        std::vector<uint8_t> bytes;
        {
            // The lock lives only in this block; checking the bytes after it is released keeps the
            // workers from waiting longer than the read takes.
            CSiteFileLock lock(site);
            ASSERT_TRUE(lock.Held()) << "the lock is held for one read or write at a time";
            ASSERT_EQ(SiteStorage().ReadFile(site, bytes), CSiteStorage::kRead);
        }
        fault = CheckFile(bytes, records);
        if (fault.empty()) {
            const std::vector<std::string> paths = Paths(records);
            if (!std::binary_search(paths.begin(), paths.end(), "Shared/Keep"))
                fault = "the recorder neither program touched is gone";
        }
        ++readings;
        ::Sleep(5);
    }
    EXPECT_EQ(fault, "") << "after " << readings << " readings";
    // Also fails when a fault ended the loop early with workers still running; the fault itself is
    // reported just above.
    ASSERT_FALSE(config.Running() || explorer.Running()) << "the workers did not end";
    EXPECT_EQ(config.ExitCode(), 0u);
    EXPECT_EQ(explorer.ExitCode(), 0u);
    // Guards against a run in which the file was hardly read while the workers wrote.
    EXPECT_GT(readings, 10);

    std::vector<std::string> expected = {"Shared", "Shared/Keep"};
    for (const char* role : {"config", "explorer"}) {
        // The role prefixes keep the two parts apart. Of the config worker's recorders, number 4
        // ends as "C-F0/C-S4", renamed and moved, and number 99 stays "C-R99", as its rename would
        // come at step 100.
        const std::vector<std::string> part = SiteWorkerResult(role, kSteps);
        expected.insert(expected.end(), part.begin(), part.end());
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(CheckFile(WinReadBytes(site), records), "");
    // The whole lists are compared, so a lost change fails, and so does a deleted or renamed
    // recorder that has come back.
    EXPECT_EQ(Paths(records), expected);
}

}  // namespace
