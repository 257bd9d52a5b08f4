// A trace file that stays small: past its limit it is put aside as
// NAME.old, replacing the one before, and a new file begins.
#include "moravel/windows/TraceFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TraceFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        name = ::testing::TempDir() + "trace_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".txt";
        Clean();
    }
    void TearDown() override { Clean(); }
    void Clean()
    {
        std::remove(name.c_str());
        std::remove((name + ".old").c_str());
    }
    std::string name;
};

// Lines of 10 bytes into a file of limit 100: the eleventh line starts a
// new file, the old one holds the ten before it.
TEST_F(TraceFile, PastItsLimitTheFileIsPutAsideAndANewOneBegins)
{
    CTraceFile trace(name.c_str(), 100);
    ASSERT_TRUE(trace.Open(true));
    for (int i = 0; i < 25; ++i)
        trace.Printf("line %04d\n", i);
    trace.Close();
    const std::string current = Read(name), old = Read(name + ".old");
    EXPECT_EQ(old, "line 0010\nline 0011\nline 0012\nline 0013\nline 0014\nline 0015\nline 0016\nline 0017\n"
                   "line 0018\nline 0019\n")
        << "only one old file is kept";
    EXPECT_EQ(current, "line 0020\nline 0021\nline 0022\nline 0023\nline 0024\n");
}

// A file already past its limit when it is opened to append goes aside
// first; an empty start leaves the old one alone.
TEST_F(TraceFile, AppendingToAFilePastItsLimitStartsANewOne)
{
    {
        std::ofstream big(name, std::ios::binary);
        big << std::string(150, 'x');
    }
    CTraceFile trace(name.c_str(), 100);
    ASSERT_TRUE(trace.Open(false));
    trace.Puts("fresh\n");
    trace.Close();
    EXPECT_EQ(Read(name + ".old"), std::string(150, 'x'));
    EXPECT_EQ(Read(name).substr(0, 5), "fresh");
    ASSERT_TRUE(trace.Open(true));
    trace.Close();
    EXPECT_EQ(Read(name), "");
    EXPECT_EQ(Read(name + ".old"), std::string(150, 'x'));
}

TEST_F(TraceFile, ALineLongerThanTheFormatBufferIsWrittenWhole)
{
    CTraceFile trace(name.c_str());
    ASSERT_TRUE(trace.Open(true));
    const std::string longLine(2000, 'y');
    trace.Printf("%s|%d\n", longLine.c_str(), 7);
    trace.Close();
    EXPECT_EQ(Read(name).substr(0, 2003), longLine + "|7\n");
}

TEST_F(TraceFile, ATraceThatCannotBeOpenedWritesNothing)
{
    CTraceFile trace((::testing::TempDir() + "no_such_folder/trace.txt").c_str());
    EXPECT_FALSE(trace.Open(true));
    trace.Printf("%d\n", 1);
    trace.Puts("x");
    trace.Flush();
    EXPECT_FALSE(trace.IsOpen());
}

}  // namespace
