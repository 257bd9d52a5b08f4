// The single-instance file on real files: what it holds, that it stays
// held against other writers through every title change, the reuse of a
// file an earlier run left, and the hand-over to the running instance.
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include "tessaly/shell/ConfigPid.h"
#include "tessaly/shell/CopyDataNotice.h"

#include <string>
#include <vector>

namespace {

// Gives each test a fresh folder and a path in it where no file exists yet, so a test starts from
// nothing or from what it puts there with WriteFileText. The held handle is global rather than
// part of the fixture, so TearDown has to let it go between tests.
class ConfigPidTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[MAX_PATH] = {};
        GetTempPathA(sizeof(folder), folder);
        char name[MAX_PATH] = {};
        // With 0 as its number GetTempFileNameA picks an unused name and creates an empty file
        // under it. That file has to go before a folder can take the same name.
        GetTempFileNameA(folder, "pid", 0, name);
        DeleteFileA(name);
        ASSERT_TRUE(CreateDirectoryA(name, nullptr));
        m_folder = name;
        path = m_folder + "\\config.pid";
    }
    void TearDown() override
    {
        // Released first, because an open handle could keep the file in place, and
        // RemoveDirectoryA removes only an empty folder.
        ReleaseConfigPid();
        DeleteFileA(path.c_str());
        RemoveDirectoryA(m_folder.c_str());
    }

    std::string Content()
    {
        // The holder has the file open for writing, so this open must share writing too, or it
        // fails while the file is held.
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return "<unreadable>";
        char buffer[1024];
        DWORD read = 0;
        ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
        CloseHandle(file);
        // Built from the byte count, so a terminator or leftover old text in the file would show
        // up in the comparison.
        return std::string(buffer, read);
    }
    // Whether some other writer could open the file now.
    bool AnotherWriterGetsIn()
    {
        // This open shares reading and writing itself, so with the file present a refusal comes
        // from the share mode of whoever holds it. A missing file gives false as well.
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(file);
        return true;
    }
    void WriteFileText(const std::string& text)
    {
        // Shares nothing, so call it only while the file is not held. CREATE_ALWAYS empties an
        // existing file first.
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
    }

    std::string path;

private:
    std::string m_folder;
};

TEST_F(ConfigPidTest, HoldsExactlyTheTitleAndRefusesAnotherWriter)
{
    ASSERT_TRUE(AcquireConfigPid("Tessaly", path.c_str()));
    EXPECT_EQ(Content(), "Tessaly") << "no terminator, no line end";
    EXPECT_FALSE(AnotherWriterGetsIn());
    EXPECT_FALSE(AcquireConfigPid("Second", path.c_str())) << "a second start finds it held";
    EXPECT_EQ(Content(), "Tessaly");
    ReleaseConfigPid();
    EXPECT_TRUE(AnotherWriterGetsIn());
}

TEST_F(ConfigPidTest, FileOfAnEarlierRunIsReusedAndRewritten)
{
    WriteFileText("A much longer title of an earlier run");
    ASSERT_TRUE(AcquireConfigPid("Tessaly", path.c_str()));
    EXPECT_EQ(Content(), "Tessaly") << "the old text is cut away";
}

TEST_F(ConfigPidTest, TitleChangesGoThroughTheHeldHandle)
{
    ASSERT_TRUE(AcquireConfigPid("Tessaly", path.c_str()));
    const HANDLE held = g_ConfigPidHandle;
    // The lengths go 7, 10, 4, 7, 0: "Gate" after "Shop floor" has to cut six bytes, and the empty
    // title has to leave an empty file.
    for (const char* title : {"Shop floor", "Gate", "Tessaly", ""}) {
        ASSERT_TRUE(WriteConfigPid(title));
        EXPECT_EQ(Content(), title);
        // The file was never let go: the same handle, and no writer got in.
        EXPECT_EQ(g_ConfigPidHandle, held);
        EXPECT_FALSE(AnotherWriterGetsIn()) << title;
    }
    ReleaseConfigPid();
    EXPECT_FALSE(WriteConfigPid("nothing held")) << "without the file nothing is written";
}

TEST_F(ConfigPidTest, ReadsAtMost255BytesOfTheTitle)
{
    WriteFileText(std::string(300, 'x'));
    // Of the 300 bytes the last 45 are dropped; a missing file reads as an empty title.
    EXPECT_EQ(std::string(ReadConfigPidTitle(path.c_str())), std::string(255, 'x'));
    EXPECT_EQ(std::string(ReadConfigPidTitle((path + ".missing").c_str())), "");
}

// A top-level window that keeps every WM_COPYDATA it gets.
struct tagReceived {
    ULONG_PTR dwData;
    std::string bytes;
};
// Global because the window procedure is a plain function without a fixture; the test clears it
// before use.
std::vector<tagReceived> g_received;

LRESULT CALLBACK ReceiverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        auto* data = reinterpret_cast<COPYDATASTRUCT*>(lParam);
        // The bytes are copied because lpData is valid only while the message is handled. Taking
        // cbData as the length keeps a zero byte in the text.
        g_received.push_back({data->dwData, std::string(static_cast<const char*>(data->lpData), data->cbData)});
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(ConfigPidTest, SecondStartSendsOpenConfigToTheWindowNamedInTheFile)
{
    WNDCLASSA cls = {};
    cls.lpfnWndProc = ReceiverProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "ConfigPidReceiver";
    RegisterClassA(&cls);
    // The window belongs to the test's own thread, so a sent message calls ReceiverProc directly
    // and no message loop is needed.
    HWND window = CreateWindowA("ConfigPidReceiver", "Running Tessaly 7", WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                                nullptr, cls.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    g_received.clear();

    WriteFileText("Running Tessaly 7");
    EXPECT_TRUE(HandOverToRunningInstance(path.c_str()));
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].dwData, 0u);
    // The explicit 12 counts the eleven letters and the terminating zero, which must travel too.
    EXPECT_EQ(g_received[0].bytes, std::string("OPEN_CONFIG\0", 12));

    WriteFileText("Nobody has this title");
    EXPECT_FALSE(HandOverToRunningInstance(path.c_str()));
    EXPECT_EQ(g_received.size(), 1u);
    DestroyWindow(window);
}

TEST(OpenConfigCommand, OnlyTheTwelveBytesCount)
{
    // The zeros after the text keep the 13-byte case inside the array.
    char text[16] = "OPEN_CONFIG";
    struct Case {
        ULONG_PTR dwData;
        DWORD size;
        bool accepted;
    };
    // Each refused row differs from the accepted first one in a single field.
    const Case cases[] = {{0, 12, true}, {0, 11, false}, {0, 13, false}, {1, 12, false}, {0, 0, false}};
    for (const Case& c : cases) {
        COPYDATASTRUCT data = {c.dwData, c.size, text};
        EXPECT_EQ(IsOpenConfigCommand(&data), c.accepted) << c.dwData << " " << c.size;
    }
    // Eleven letters and the terminator: size and dwData are right, so only the text can cause the
    // refusal.
    char other[12] = "OPEN_MONITO";
    COPYDATASTRUCT data = {0, 12, other};
    EXPECT_FALSE(IsOpenConfigCommand(&data));
    EXPECT_FALSE(IsOpenConfigCommand(nullptr));
}

}  // namespace
