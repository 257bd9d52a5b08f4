#include "framework/Framework.h"

#include "support/Gtest.h"

#include "tessaly/shell/DialKey.h"

#include <set>
#include <string>

namespace {

// Far above any process id Wine hands out.
const int kDeadProcess = 0x3FFFFFF0;

std::set<std::string> Marks()
{
    std::set<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DIAL_KEY_PATH, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    char name[1100];
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.insert(name);
    }
    RegCloseKey(key);
    return names;
}

void AddMark(const std::string& name)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(DIAL_KEY_PATH) + "\\" + name).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

std::string Mark(int processId, const char* phone) { return std::to_string(processId) + "_" + phone; }

// A running process of its own, held suspended for the test.
class LiveProcess {
public:
    LiveProcess()
    {
        char command[] = "C:\\windows\\system32\\cmd.exe /c exit";
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        m_ok = CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                              &startup, &m_info) != FALSE;
    }
    ~LiveProcess()
    {
        if (!m_ok)
            return;
        TerminateProcess(m_info.hProcess, 0);
        WaitForSingleObject(m_info.hProcess, INFINITE);
        CloseHandle(m_info.hThread);
        CloseHandle(m_info.hProcess);
    }
    bool Ok() const { return m_ok; }
    int Id() const { return static_cast<int>(m_info.dwProcessId); }

private:
    bool m_ok = false;
    PROCESS_INFORMATION m_info = {};
};

class DialKeyMarks : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, DIAL_KEY_PATH); }
    void TearDown() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, DIAL_KEY_PATH); }
};

TEST_F(DialKeyMarks, NoKeyMeansTheLineIsFree)
{
    EXPECT_TRUE(CheckDialKey("5551234"));
    EXPECT_TRUE(Marks().empty());
}

TEST_F(DialKeyMarks, RemovesDeadAndOwnMarksAndKeepsLiveOnes)
{
    LiveProcess other;
    ASSERT_TRUE(other.Ok());
    int self = static_cast<int>(GetCurrentProcessId());
    const std::string deadSame = Mark(kDeadProcess, "5551234");
    const std::string deadOther = Mark(kDeadProcess + 4, "5559999");
    const std::string ownSame = Mark(self, "5551234");
    const std::string ownOther = Mark(self, "5559999");
    const std::string liveOther = Mark(other.Id(), "5559999");
    const std::string notAMark = "modem settings";
    for (const auto& name : {deadSame, deadOther, ownSame, ownOther, liveOther, notAMark})
        AddMark(name);

    // Neighbours of deleted marks are still examined: every dead mark goes
    // whatever its place in the list.
    EXPECT_TRUE(CheckDialKey("5551234"));
    EXPECT_EQ(Marks(), (std::set<std::string>{ownOther, liveOther, notAMark}));
}

TEST_F(DialKeyMarks, LiveMarkForTheSameNumberRefusesTheLine)
{
    LiveProcess other;
    ASSERT_TRUE(other.Ok());
    const std::string liveSame = Mark(other.Id(), "5551234");
    const std::string liveOther = Mark(other.Id(), "5559999");
    AddMark(liveSame);
    AddMark(liveOther);
    AddMark(Mark(kDeadProcess, "5551234"));

    EXPECT_FALSE(CheckDialKey("5551234"));
    EXPECT_FALSE(CheckDialKey("5559999"));
    EXPECT_TRUE(CheckDialKey("5550000"));
    EXPECT_EQ(Marks(), (std::set<std::string>{liveSame, liveOther}));
}

TEST_F(DialKeyMarks, StartupCheckWithNoNumberOnlyCleans)
{
    LiveProcess other;
    ASSERT_TRUE(other.Ok());
    const std::string live = Mark(other.Id(), "5551234");
    AddMark(live);
    AddMark(Mark(kDeadProcess, "5551234"));
    EXPECT_TRUE(CheckDialKey(""));
    EXPECT_EQ(Marks(), (std::set<std::string>{live}));
}

}  // namespace
