/*
 * Exercises CString from construction to resource loading. Extraction, searching and editing are
 * table-driven: a row names an operation as text, the parameterised test picks the CString call by
 * comparing that name, and the row's expected value is checked afterwards. The resource test
 * changes the framework's resource handle, which is shared state, so it has to put the old one
 * back.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/resources/SupportResource.h"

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

// One row of the extraction table. Left and Right take their count from a and ignore b; Mid starts
// at a and takes b characters, or the whole rest when b is negative.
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

// Mid(-3, 2) starts at 0 and still takes two characters, giving "he"; Mid(4, 10) has one character
// left and gives "o". A start past the end or a negative count gives empty text.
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
    // The argument points into the string being written, so the old text has to stay readable
    // until the new one is complete.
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
    // Without an argument the length is found from the terminating zero, so strcpy's seven
    // characters count and the unused room does not.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 7);
    EXPECT_STREQ(s, "written");
    // Cutting to three characters leaves "wri"; overwriting the first gives "ari". The release
    // then states the length itself, so no terminator is searched for.
    p = s.GetBufferSetLength(3);
    p[0] = 'a';
    s.ReleaseBuffer(3);
    EXPECT_STREQ(s, "ari");
}

// One row of the search table. FindChar and ReverseFind use the first character of arg, and start
// matters just to FindChar and Find.
struct SearchCase {
    const char* text;
    const char* op;
    const char* arg;
    int start;
    int expected;
};

class CStringSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(CStringSearch, FindsThePositionOrMinusOne)
{
    const SearchCase& c = GetParam();
    const CString s(c.text);
    // No row expects -2, so a misspelt op fails instead of passing as not found.
    int result = -2;
    if (!strcmp(c.op, "FindChar"))
        result = s.Find(c.arg[0], c.start);
    else if (!strcmp(c.op, "Find"))
        result = s.Find(c.arg, c.start);
    else if (!strcmp(c.op, "ReverseFind"))
        result = s.ReverseFind(c.arg[0]);
    else if (!strcmp(c.op, "FindOneOf"))
        result = s.FindOneOf(c.arg);
    EXPECT_EQ(result, c.expected) << c.op << "(" << c.arg << ") in \"" << c.text << "\"";
}

// In "hello, world" the comma at 5 comes before the space at 6, so FindOneOf gives 5 whatever the
// order of the set. An empty text is found at the start position, but an empty set matches
// nothing.
INSTANTIATE_TEST_SUITE_P(Table, CStringSearch,
    ::testing::Values(SearchCase{"a.b.c", "FindChar", ".", 0, 1}, SearchCase{"a.b.c", "FindChar", ".", 2, 3},
                      SearchCase{"a.b.c", "FindChar", ".", 4, -1}, SearchCase{"a.b.c", "FindChar", ".", 99, -1},
                      SearchCase{"a.b.c", "FindChar", "x", 0, -1}, SearchCase{"abcabc", "Find", "ca", 0, 2},
                      SearchCase{"abcabc", "Find", "abc", 1, 3}, SearchCase{"abcabc", "Find", "abd", 0, -1},
                      SearchCase{"abc", "Find", "", 0, 0}, SearchCase{"abc", "Find", "c", -1, -1},
                      SearchCase{"a.b.c", "ReverseFind", ".", 0, 3}, SearchCase{"abc", "ReverseFind", "x", 0, -1},
                      SearchCase{"C:\\dir\\f.txt", "ReverseFind", "\\", 0, 6},
                      SearchCase{"hello, world", "FindOneOf", " ,", 0, 5}, SearchCase{"hello", "FindOneOf", "xyz", 0, -1},
                      SearchCase{"hello", "FindOneOf", "", 0, -1}));

// One row of the edit table. The meaning of a depends on op: text, character set, single character
// or, for Delete, the count as digits. A null a picks the trim overload for white space. n is the
// position for Insert and Delete.
struct EditCase {
    const char* text;
    const char* op;
    const char* a;
    const char* b;
    int n;
    const char* expected;
    int result;
};

class CStringEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(CStringEdit, ChangesTheTextAndReportsHowMuch)
{
    const EditCase& c = GetParam();
    CString s(c.text);
    // Stays 0 for trims, case changes and spans, whose rows expect 0; Replace and Remove report
    // the number of changes, Insert and Delete the new length.
    int result = 0;
    if (!strcmp(c.op, "Replace"))
        result = s.Replace(c.a, c.b);
    else if (!strcmp(c.op, "ReplaceChar"))
        result = s.Replace(c.a[0], c.b[0]);
    else if (!strcmp(c.op, "Remove"))
        result = s.Remove(c.a[0]);
    else if (!strcmp(c.op, "Insert"))
        result = s.Insert(c.n, c.a);
    else if (!strcmp(c.op, "Delete"))
        result = s.Delete(c.n, atoi(c.a));
    else if (!strcmp(c.op, "Trim"))
        s.Trim();
    else if (!strcmp(c.op, "TrimLeft"))
        c.a ? s.TrimLeft(c.a) : s.TrimLeft();
    else if (!strcmp(c.op, "TrimRight"))
        c.a ? s.TrimRight(c.a) : s.TrimRight();
    else if (!strcmp(c.op, "TrimChar"))
        s.Trim(c.a[0]);
    else if (!strcmp(c.op, "MakeUpper"))
        s.MakeUpper();
    else if (!strcmp(c.op, "MakeLower"))
        s.MakeLower();
    else if (!strcmp(c.op, "SpanIncluding"))
        s = s.SpanIncluding(c.a);
    else if (!strcmp(c.op, "SpanExcluding"))
        s = s.SpanExcluding(c.a);
    EXPECT_STREQ(s, c.expected) << c.op << " on \"" << c.text << "\"";
    EXPECT_EQ(s.GetLength(), static_cast<int>(strlen(c.expected)));
    EXPECT_EQ(result, c.result) << c.op << " on \"" << c.text << "\"";
}

// Replacing "aa" by "a" in "aaaa" makes two replacements and gives "aa": replaced text is not
// searched again. Insert clamps its position (99 appends, -5 prepends); Delete past the end
// changes nothing, and a count of 99 from 4 removes just "ef".
INSTANTIATE_TEST_SUITE_P(Table, CStringEdit,
    ::testing::Values(
        EditCase{"aXbXc", "Replace", "X", "--", 0, "a--b--c", 2}, EditCase{"aaaa", "Replace", "aa", "a", 0, "aa", 2},
        EditCase{"abc", "Replace", "", "x", 0, "abc", 0}, EditCase{"abc", "Replace", "b", "", 0, "ac", 1},
        EditCase{"abc", "Replace", "z", "y", 0, "abc", 0}, EditCase{"a.b.c", "ReplaceChar", ".", ":", 0, "a:b:c", 2},
        EditCase{"banana", "Remove", "a", nullptr, 0, "bnn", 3}, EditCase{"abc", "Insert", "XY", nullptr, 1, "aXYbc", 5},
        EditCase{"abc", "Insert", "Z", nullptr, 99, "abcZ", 4}, EditCase{"abc", "Insert", "Z", nullptr, -5, "Zabc", 4},
        EditCase{"abcdef", "Delete", "2", nullptr, 1, "adef", 4}, EditCase{"abcdef", "Delete", "99", nullptr, 4, "abcd", 4},
        EditCase{"abc", "Delete", "1", nullptr, 7, "abc", 3}, EditCase{" \t x y \r\n", "Trim", nullptr, nullptr, 0, "x y", 0},
        EditCase{"   ", "Trim", nullptr, nullptr, 0, "", 0}, EditCase{"  x ", "TrimLeft", nullptr, nullptr, 0, "x ", 0},
        EditCase{"  x ", "TrimRight", nullptr, nullptr, 0, "  x", 0}, EditCase{"xxaxx", "TrimChar", "x", nullptr, 0, "a", 0},
        EditCase{"0012300", "TrimLeft", "0", nullptr, 0, "12300", 0},
        EditCase{"a.b;;,", "TrimRight", ";,", nullptr, 0, "a.b", 0},
        EditCase{"Mixed 1x", "MakeUpper", nullptr, nullptr, 0, "MIXED 1X", 0},
        EditCase{"Mixed 1X", "MakeLower", nullptr, nullptr, 0, "mixed 1x", 0},
        EditCase{"123abc", "SpanIncluding", "0123456789", nullptr, 0, "123", 0},
        EditCase{"key=value", "SpanExcluding", "=", nullptr, 0, "key", 0}));

TEST(CStringConcat, JoinsStringsCharactersAndPointers)
{
    CString s = CString("a") + "b" + 'c' + CString("d");
    EXPECT_STREQ(s, "abcd");
    // Source and target are the same string, so growing the buffer must not lose the text being
    // appended.
    s += s;
    EXPECT_STREQ(s, "abcdabcd");
    s = "x";
    s += static_cast<LPCSTR>(nullptr);
    s = static_cast<LPCSTR>(s) + 0;  // assigning its own text
    EXPECT_STREQ(s, "x");
    EXPECT_STREQ("pre" + CString("fix"), "prefix");
}

TEST(CStringResources, LoadsTextsFromTheResourceHandle)
{
    HMODULE module = LoadLibraryExA("support_res.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    const HINSTANCE before = AfxGetResourceHandle();
    AfxSetResourceHandle(module);
    CString text;
    EXPECT_TRUE(text.LoadString(IDS_SUPPORT_PROBE));
    EXPECT_STREQ(text, "resource module loaded");
    AfxSetResourceHandle(before);
    // The program's own module has no such string.
    EXPECT_FALSE(text.LoadString(IDS_SUPPORT_PROBE));
    // The failed load clears the text left from the load before it.
    EXPECT_TRUE(text.IsEmpty());
    // Names the module directly, so it works although the current handle is the old one again.
    EXPECT_TRUE(text.LoadString(module, IDS_SUPPORT_PROBE));
    // A number in place of a text names a string of the table.
    AfxSetResourceHandle(module);
    // MAKEINTRESOURCEA packs the number into a pointer value, which must be recognised as a number
    // and not read as an address.
    EXPECT_STREQ(CString(MAKEINTRESOURCEA(IDS_SUPPORT_PROBE)), "resource module loaded");
    CString assigned;
    assigned = MAKEINTRESOURCEA(IDS_SUPPORT_PROBE);
    EXPECT_STREQ(assigned, "resource module loaded");
    // The handle must stop naming the module before the module is freed.
    AfxSetResourceHandle(before);
    FreeLibrary(module);
}

}  // namespace
