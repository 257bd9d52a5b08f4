// CString: an ANSI text string with value semantics. Text may hold no
// embedded zero; GetBuffer hands out a writable zero-terminated buffer
// that ReleaseBuffer takes back.
#pragma once

#include "framework/Win32.h"

#include <string>

class CString {
public:
    CString() = default;
    CString(const CString& other) = default;
    CString(CString&& other) noexcept = default;
    // A text, or (from MAKEINTRESOURCE) the string table entry of that
    // number.
    CString(LPCSTR text);  // NOLINT: converts like a C string
    CString(LPCSTR text, int length);
    CString(char ch, int repeat = 1);
    CString(const unsigned char* text);
    ~CString() = default;

    CString& operator=(const CString& other) = default;
    CString& operator=(CString&& other) noexcept = default;
    CString& operator=(LPCSTR text);
    CString& operator=(char ch);
    CString& operator=(const unsigned char* text);

    // Length and content
    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty();
    char GetAt(int index) const;
    void SetAt(int index, char ch);
    char operator[](int index) const { return GetAt(index); }
    operator LPCSTR() const { return m_text.c_str(); }
    LPCSTR GetString() const { return m_text.c_str(); }

    // Concatenation
    CString& operator+=(const CString& text);
    CString& operator+=(LPCSTR text);
    CString& operator+=(char ch);
    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCSTR b);
    friend CString operator+(LPCSTR a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);

    // Comparison: Compare is case-sensitive, CompareNoCase is not;
    // both return <0, 0 or >0 like strcmp.
    int Compare(LPCSTR text) const;
    int CompareNoCase(LPCSTR text) const;
    int Collate(LPCSTR text) const;
    int CollateNoCase(LPCSTR text) const;

    // Extraction: counts and positions are clamped to the text.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(LPCSTR charSet) const;
    CString SpanExcluding(LPCSTR charSet) const;

    // Case and order
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    // Whitespace and character trimming
    CString& Trim();
    CString& Trim(char target);
    CString& Trim(LPCSTR targets);
    CString& TrimLeft();
    CString& TrimLeft(char target);
    CString& TrimLeft(LPCSTR targets);
    CString& TrimRight();
    CString& TrimRight(char target);
    CString& TrimRight(LPCSTR targets);

    // Editing: each returns the count of characters replaced or removed,
    // or the new length.
    int Replace(char oldChar, char newChar);
    int Replace(LPCSTR oldText, LPCSTR newText);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, LPCSTR text);
    int Delete(int index, int count = 1);

    // Search: a position, or -1 if not found.
    int Find(char ch, int start = 0) const;
    int Find(LPCSTR text, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR charSet) const;

    // Formatting, printf style.
    // The compiler checks the arguments: a CString must be passed as
    // (LPCSTR)text, since an object cannot travel through "...".
    void Format(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(LPCSTR format, va_list args) __attribute__((format(printf, 2, 0)));
    void AppendFormat(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));

    // A string from the string table of the resource handle (or of the
    // given module); FALSE and an empty string if there is none.
    BOOL LoadString(UINT id);
    BOOL LoadString(HINSTANCE module, UINT id);

    // Buffer access: GetBuffer gives room for at least minLength
    // characters plus a terminator; ReleaseBuffer(-1) takes the length up
    // to the first zero.
    LPSTR GetBuffer(int minLength = 0);
    LPSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void FreeExtra();

private:
    std::string m_text;
};

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, LPCSTR b);
bool operator==(LPCSTR a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, LPCSTR b);
bool operator!=(LPCSTR a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, LPCSTR b);
bool operator<(LPCSTR a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator>(const CString& a, LPCSTR b);
bool operator>(LPCSTR a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator<=(const CString& a, LPCSTR b);
bool operator<=(LPCSTR a, const CString& b);
bool operator>=(const CString& a, const CString& b);
bool operator>=(const CString& a, LPCSTR b);
bool operator>=(LPCSTR a, const CString& b);

// Part iSubString (from 0) of a text whose parts are split by chSep; FALSE
// (and an empty rString) when the text has fewer parts.
BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep = '\n');

// A string of the string tables that is used as a printf format (the
// language module may replace it): the loaded text when it reads no
// argument that the program's own text does not (FormatFits), else the
// program's own text. A translation with another conversion would read
// arguments that were never passed. builtIn is the program's own text;
// null takes the entry of the program's own string table.
CString AfxLoadFormat(UINT nID, LPCSTR builtIn = nullptr);
// The same check for a text loaded in some other way.
CString AfxCheckedFormat(const CString& loaded, LPCSTR builtIn);
