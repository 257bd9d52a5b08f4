#include "framework/Framework.h"

#include "support/Gtest.h"

namespace {

TEST(CStringBasics, ConstructsAndReportsLength)
{
    EXPECT_TRUE(CString().IsEmpty());
    EXPECT_EQ(CString("abc").GetLength(), 3);
    EXPECT_EQ(CString(static_cast<LPCSTR>(nullptr)).GetLength(), 0);
    EXPECT_STREQ(CString('x', 3), "xxx");
    EXPECT_STREQ(CString("abcdef", 4), "abcd");
    CString s("abc");
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(s, "");
}

TEST(CStringBasics, GetAtAndSetAtStayInsideTheText)
{
    CString s("abc");
    EXPECT_EQ(s.GetAt(1), 'b');
    EXPECT_EQ(s[2], 'c');
    s.SetAt(0, 'X');
    s.SetAt(3, 'Y');  // past the end: ignored
    EXPECT_STREQ(s, "Xbc");
}

struct ExtractCase {
    const char* text;
    const char* op;
    int a;
    int b;
    const char* expected;
};

class CStringExtract : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(CStringExtract, ClampsToTheText)
{
    const ExtractCase& c = GetParam();
    const CString s(c.text);
    CString result;
    if (!strcmp(c.op, "Mid"))
        result = c.b < 0 ? s.Mid(c.a) : s.Mid(c.a, c.b);
    else if (!strcmp(c.op, "Left"))
        result = s.Left(c.a);
    else
        result = s.Right(c.a);
    EXPECT_STREQ(result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CStringExtract,
    ::testing::Values(ExtractCase{"hello", "Mid", 1, 3, "ell"}, ExtractCase{"hello", "Mid", 2, -1, "llo"},
                      ExtractCase{"hello", "Mid", 4, 10, "o"}, ExtractCase{"hello", "Mid", 9, 2, ""},
                      ExtractCase{"hello", "Mid", -3, 2, "he"}, ExtractCase{"hello", "Left", 2, 0, "he"},
                      ExtractCase{"hello", "Left", 99, 0, "hello"}, ExtractCase{"hello", "Left", -1, 0, ""},
                      ExtractCase{"hello", "Right", 3, 0, "llo"}, ExtractCase{"hello", "Right", 99, 0, "hello"},
                      ExtractCase{"", "Right", 1, 0, ""}));

TEST(CStringFormat, FormatsAndMayReadItself)
{
    CString s;
    s.Format("%d-%s-%04X", 42, "x", 0xBEEF);
    EXPECT_STREQ(s, "42-x-BEEF");
    s.Format("[%s]", static_cast<LPCSTR>(s));
    EXPECT_STREQ(s, "[42-x-BEEF]");
    CString longer;
    longer.Format("%0300d", 7);
    EXPECT_EQ(longer.GetLength(), 300);
    EXPECT_EQ(longer.Right(2), "07");
}

TEST(CStringCompare, OrdersLikeStrcmp)
{
    EXPECT_EQ(CString("abc").Compare("abc"), 0);
    EXPECT_LT(CString("abc").Compare("abd"), 0);
    EXPECT_GT(CString("abc").Compare("ABC"), 0);
    EXPECT_EQ(CString("abc").CompareNoCase("ABC"), 0);
    EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
    EXPECT_TRUE(CString("a") == "a");
    EXPECT_TRUE("b" != CString("a"));
    EXPECT_TRUE(CString("a") < CString("b"));
}

TEST(CStringBuffer, ReleaseBufferTakesTheWrittenLength)
{
    CString s;
    char* p = s.GetBuffer(16);
    strcpy(p, "written");
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 7);
    EXPECT_STREQ(s, "written");
    p = s.GetBufferSetLength(3);
    p[0] = 'a';
    s.ReleaseBuffer(3);
    EXPECT_STREQ(s, "ari");
}

}  // namespace
