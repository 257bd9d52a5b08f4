/*
 * Tests CFile and CStdioFile on real files, in a folder that the fixture makes before each test
 * and removes after it. Results are mostly checked from outside the classes, with Contents and
 * Exists going straight to Win32, so an error in the framework's reading can't hide one in its
 * writing. That needs the written file to be closed first, by Close or by the end of a block.
 * Failures are checked in both forms: Open fills in an exception given by the caller, while
 * constructors, Write, Remove and Rename throw one that the handler must Delete.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include <string>

namespace {

// A fresh folder under the temporary folder, removed with its files.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char base[MAX_PATH];
        ASSERT_GT(GetTempPathA(sizeof(base), base), 0u);
        char folder[MAX_PATH];
        ASSERT_NE(GetTempFileNameA(base, "fwf", 0, folder), 0u);
        // GetTempFileNameA, given 0, creates an empty file to reserve the name. It has to go
        // before a folder can take the same name.
        DeleteFileA(folder);
        ASSERT_TRUE(CreateDirectoryA(folder, nullptr));
        m_folder = folder;
    }

    void TearDown() override
    {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((m_folder + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                // The search also returns "." and "..", on which DeleteFileA simply fails, so they
                // need no filter. Subfolders would stay behind too, and tests must not make any.
                DeleteFileA((m_folder + "\\" + found.cFileName).c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        // Works on an empty folder only, with no file in it still open. The test body's own CFile
        // objects are gone by now, since they end before TearDown.
        RemoveDirectoryA(m_folder.c_str());
    }

    CString Path(const char* name) const { return CString((m_folder + "\\" + name).c_str()); }

    // The file's bytes, read by Win32 alone.
    std::string Contents(const CString& path) const
    {
        HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        // A marker instead of an empty string, so a missing file can't pass for an empty one.
        if (file == INVALID_HANDLE_VALUE)
            return "<missing>";
        std::string out;
        char buffer[4096];
        DWORD n = 0;
        // At the end of the file ReadFile succeeds with 0 bytes, so the count has to be tested as
        // well as the result.
        while (ReadFile(file, buffer, sizeof(buffer), &n, nullptr) && n > 0)
            out.append(buffer, n);
        CloseHandle(file);
        return out;
    }

    static bool Exists(const CString& path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

    std::string m_folder;
};

TEST_F(FileTest, WritesReadsAndSeeks)
{
    const CString path = Path("data.bin");
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeReadWrite));
    file.Write("0123456789", 10);
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.Seek(3, CFile::begin), 3u);
    // Zeroed because Read adds no terminator; the four bytes read next are compared as a string.
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_STREQ(buffer, "3456");
    // Reading 4 bytes from 3 left the position at 7, so two back is 5.
    EXPECT_EQ(file.Seek(-2, CFile::current), 5u);
    EXPECT_EQ(file.Seek(-1, CFile::end), 9u);
    // From position 9 of 10 one byte is left: a short read returns what there is and doesn't
    // throw.
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 1u);
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0u);  // end of file
    EXPECT_EQ(file.SeekToEnd(), 10u);
    file.SeekToBegin();
    // Writing at the start overwrites in place, and the eight bytes behind it stay.
    file.Write("AB", 2);
    file.Close();
    EXPECT_EQ(Contents(path), "AB23456789");
}

TEST_F(FileTest, SetLengthCutsAndExtends)
{
    const CString path = Path("sized.bin");
    CFile file(path, CFile::modeCreate | CFile::modeReadWrite);
    file.Write("abcdefgh", 8);
    // Cutting also moves the position, from 8 to the new end at 3, so the next write lands right
    // behind "abc".
    file.SetLength(3);
    EXPECT_EQ(file.GetLength(), 3u);
    EXPECT_EQ(file.GetPosition(), 3u);
    file.Write("Z", 1);
    // "abcZ" is 4 bytes long, so growing to 6 adds two zero bytes.
    file.SetLength(6);
    EXPECT_EQ(file.GetLength(), 6u);
    file.Close();
    // The length is given because the string would otherwise end at the first zero byte.
    EXPECT_EQ(Contents(path), std::string("abcZ\0\0", 6));
}

TEST_F(FileTest, CreateTruncatesUnlessAskedNotTo)
{
    const CString path = Path("kept.txt");
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        file.Write("old text", 8);
    }
    {
        // With modeNoTruncate an existing file is opened as it is, so 3 new bytes replace the
        // first 3 of 8.
        CFile file(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        file.Write("OLD", 3);
    }
    EXPECT_EQ(Contents(path), "OLD text");
    {
        // Nothing is written, so opening alone must have emptied the file.
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
    }
    EXPECT_EQ(Contents(path), "");
}

TEST_F(FileTest, OpenReportsWhyItFailed)
{
    CFile file;
    CFileException error;
    // With an exception object passed in, Open reports through it and returns FALSE. The CFile
    // stays closed and can be used for the next attempt.
    EXPECT_FALSE(file.Open(Path("absent.bin"), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_STREQ(error.m_strFileName, Path("absent.bin"));
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);

    // A missing folder is told apart from a missing file, even when the file was to be created.
    EXPECT_FALSE(file.Open(Path("no-folder\\x.bin"), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::badPath);

    // Has to stay open while the second Open is tried, since its exclusive handle causes the
    // violation.
    CFile holder(Path("held.bin"), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
    EXPECT_FALSE(file.Open(Path("held.bin"), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
}

TEST_F(FileTest, ConstructorThrowsWhenTheFileCannotBeOpened)
{
    // Keeps this value if nothing is thrown, so a missing exception fails the check at the end.
    int cause = -1;
    try {
        CFile file(Path("absent.bin"), CFile::modeRead);
    } catch (CFileException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CFileException::fileNotFound);
}

TEST_F(FileTest, WriteToAReadOnlyFileThrows)
{
    const CString path = Path("ro.bin");
    { CFile create(path, CFile::modeCreate | CFile::modeWrite); }
    CFile file(path, CFile::modeRead);
    bool thrown = false;
    try {
        // Opening for reading succeeds; the refusal comes with the write.
        file.Write("x", 1);
    } catch (CFileException* e) {
        thrown = true;
        EXPECT_EQ(e->m_cause, CFileException::accessDenied);
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST_F(FileTest, RenamesAndRemoves)
{
    const CString from = Path("from.txt");
    const CString to = Path("to.txt");
    { CFile file(from, CFile::modeCreate | CFile::modeWrite); file.Write("moved", 5); }
    CFile::Rename(from, to);
    EXPECT_FALSE(Exists(from));
    EXPECT_EQ(Contents(to), "moved");
    CFile::Remove(to);
    EXPECT_FALSE(Exists(to));

    int cause = -1;
    try {
        CFile::Remove(to);
    } catch (CFileException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CFileException::fileNotFound);
    // Reset, or the cause left by Remove would satisfy the check on Rename.
    cause = -1;
    try {
        CFile::Rename(from, to);
    } catch (CFileException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CFileException::fileNotFound);
}

TEST_F(FileTest, NamesTheFileItHolds)
{
    CFile file(Path("report.final.txt"), CFile::modeCreate | CFile::modeWrite);
    EXPECT_STREQ(file.GetFileName(), "report.final.txt");
    // The title loses the last extension only, so the inner dot stays.
    EXPECT_STREQ(file.GetFileTitle(), "report.final");
    EXPECT_STREQ(file.GetFilePath(), Path("report.final.txt"));
}

TEST_F(FileTest, TextModeWritesCrLfAndReadsLinesBack)
{
    const CString path = Path("lines.txt");
    {
        CStdioFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        file.WriteString("first\nsecond\n\nlast without end");
    }
    // Each "\n" became two bytes, so the first line takes 5 + 2 = 7 bytes, which is the position
    // expected after reading it. The last line gets no line end added.
    EXPECT_EQ(Contents(path), "first\r\nsecond\r\n\r\nlast without end");
    // Opened without typeText, yet the lines come back without "\r": text is what CStdioFile does
    // unless typeBinary is given.
    CStdioFile file(path, CFile::modeRead);
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_STREQ(line, "first");
    // The position follows the lines handed out, not the read-ahead.
    EXPECT_EQ(file.GetPosition(), 7u);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_STREQ(line, "second");
    // An empty line is still a line: the call returns TRUE with empty text. FALSE is kept for the
    // end of the file, after the unfinished last line has been handed out.
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_STREQ(line, "");
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_STREQ(line, "last without end");
    EXPECT_FALSE(file.ReadString(line));
}

TEST_F(FileTest, BinaryModeKeepsLineEndsAsTheyAre)
{
    const CString path = Path("raw.txt");
    {
        CStdioFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        file.WriteString("a\r\nb\n");
    }
    EXPECT_EQ(Contents(path), "a\r\nb\n");
    CStdioFile file(path, CFile::modeRead | CFile::typeBinary);
    CString line;
    // "\n" still ends the line and is dropped, but the "\r" before it is now plain data.
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_STREQ(line, "a\r");
}

TEST_F(FileTest, ReadsLongLinesAndBoundedBuffers)
{
    const CString path = Path("long.txt");
    const std::string longLine(2000, 'x');
    {
        CStdioFile file(path, CFile::modeCreate | CFile::modeWrite);
        file.WriteString((longLine + "\nshort\n").c_str());
    }
    CStdioFile file(path, CFile::modeRead);
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line.GetLength(), 2000);
    char tiny[4];
    // Four bytes hold three characters and the terminator, so "short" comes in two pieces and the
    // second call goes on where the first stopped. Unlike the CString form, this one keeps the
    // line end.
    ASSERT_NE(file.ReadString(tiny, sizeof(tiny)), nullptr);
    EXPECT_STREQ(tiny, "sho");
    ASSERT_NE(file.ReadString(tiny, sizeof(tiny)), nullptr);
    EXPECT_STREQ(tiny, "rt\n");  // the "\r\n" is given as "\n"
    // Null marks the end of the file here, where the CString form returns FALSE.
    EXPECT_EQ(file.ReadString(tiny, sizeof(tiny)), nullptr);
}

}  // namespace
