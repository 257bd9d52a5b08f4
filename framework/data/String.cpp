/*
 * Implements CString on top of one std::string, with int positions and C string arguments, where a
 * null text counts as empty. Zero characters are turned away by the methods that take a single
 * character, because C string functions would end the text there. Extraction goes through Mid, the
 * comparison operators through Compare, and printf formatting through FormatV. The functions at
 * the end split texts and choose between a loaded format and the program's own.
 */
#include "framework/Framework.h"
#include "framework/data/Language.h"

#include "protocol/FormatSpec.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const char* orEmpty(LPCSTR text)
{
    return text ? text : "";
}

int clampIndex(int index, int length)
{
    // With length 5, an index of -3 becomes 0 and 9 becomes 5.
    return std::max(0, std::min(index, length));
}

bool isSpace(char ch)
{
    // The cast matters here and in the other character calls: a char above 127 may be negative,
    // which the C functions do not accept.
    return std::isspace(static_cast<unsigned char>(ch)) != 0;
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

int foldedCompare(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        // Equal characters that are zero mean both texts have ended. "AB" against "abc" differs at
        // the third position, where zero against 'c' gives a negative result.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

// Longest string table entry LoadString fetches in one go.
constexpr int kMaxResourceString = 4096;

}  // namespace

CString::CString(LPCSTR text)
{
    // A pointer value that fits in 16 bits is a string table number. Null fits too, so it is
    // excluded and gives an empty text.
    if (IS_INTRESOURCE(text) && text)
        LoadString(static_cast<UINT>(reinterpret_cast<UINT_PTR>(text)));
    else
        m_text = orEmpty(text);
}

CString::CString(LPCSTR text, int length)
{
    if (text && length > 0)
        m_text.assign(text, strnlen(text, static_cast<size_t>(length)));
}

CString::CString(char ch, int repeat)
{
    if (ch != '\0' && repeat > 0)
        m_text.assign(static_cast<size_t>(repeat), ch);
}

CString::CString(const unsigned char* text) : CString(reinterpret_cast<LPCSTR>(text)) {}

CString& CString::operator=(LPCSTR text)
{
    if (IS_INTRESOURCE(text) && text) {
        LoadString(static_cast<UINT>(reinterpret_cast<UINT_PTR>(text)));
        return *this;
    }
    // The text may point into this string.
    m_text = std::string(orEmpty(text));
    return *this;
}

CString& CString::operator=(char ch)
{
    m_text.assign(ch ? 1 : 0, ch);
    return *this;
}

CString& CString::operator=(const unsigned char* text)
{
    return *this = reinterpret_cast<LPCSTR>(text);
}

void CString::Empty()
{
    m_text.clear();
}

char CString::GetAt(int index) const
{
    if (index < 0 || index >= GetLength())
        return '\0';
    return m_text[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char ch)
{
    // A position outside the text is ignored, and so is a zero, which would cut the text short for
    // C functions.
    if (index < 0 || index >= GetLength() || ch == '\0')
        return;
    m_text[static_cast<size_t>(index)] = ch;
}

CString& CString::operator+=(const CString& text)
{
    m_text += text.m_text;
    return *this;
}

CString& CString::operator+=(LPCSTR text)
{
    m_text += std::string(orEmpty(text));
    return *this;
}

CString& CString::operator+=(char ch)
{
    if (ch != '\0')
        m_text += ch;
    return *this;
}

CString operator+(const CString& a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(const CString& a, LPCSTR b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(LPCSTR a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(const CString& a, char b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(char a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}

int CString::Compare(LPCSTR text) const
{
    // strcmp promises only the sign of its result; sign reduces it to -1, 0 or 1.
    return sign(strcmp(m_text.c_str(), orEmpty(text)));
}

int CString::CompareNoCase(LPCSTR text) const
{
    return sign(foldedCompare(m_text.c_str(), orEmpty(text)));
}

int CString::Collate(LPCSTR text) const
{
    // The order is that of the C library's current locale, whereas CollateNoCase asks Windows for
    // the user's.
    return sign(strcoll(m_text.c_str(), orEmpty(text)));
}

int CString::CollateNoCase(LPCSTR text) const
{
    // CompareStringA answers 1, 2 or 3 for less, equal and greater; subtracting CSTR_EQUAL, which
    // is 2, gives the usual -1, 0 or 1.
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, m_text.c_str(), -1, orEmpty(text), -1) - CSTR_EQUAL;
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    const int length = GetLength();
    // The start is clamped first because the room left for count depends on it. Mid(3, 10) of
    // "hello" keeps first at 3, cuts count to 2 and returns "lo".
    first = clampIndex(first, length);
    count = clampIndex(count, length - first);
    CString result;
    result.m_text = m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count));
    return result;
}

CString CString::Left(int count) const
{
    return Mid(0, count);
}

CString CString::Right(int count) const
{
    // Right(9) of a 5-character text becomes a count of 5 from position 0; a negative count gives
    // an empty text.
    count = clampIndex(count, GetLength());
    return Mid(GetLength() - count, count);
}

CString CString::SpanIncluding(LPCSTR charSet) const
{
    // strspn measures the leading run of characters in the set, so the result is empty when the
    // first character is not in it.
    return Left(static_cast<int>(strspn(m_text.c_str(), orEmpty(charSet))));
}

CString CString::SpanExcluding(LPCSTR charSet) const
{
    return Left(static_cast<int>(strcspn(m_text.c_str(), orEmpty(charSet))));
}

CString& CString::MakeUpper()
{
    for (char& ch : m_text)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return *this;
}

CString& CString::MakeLower()
{
    for (char& ch : m_text)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_text.begin(), m_text.end());
    return *this;
}

CString& CString::Trim()
{
    // Trimming the right end first leaves less text to move when the left end is erased.
    return TrimRight().TrimLeft();
}

CString& CString::Trim(char target)
{
    return TrimRight(target).TrimLeft(target);
}

CString& CString::Trim(LPCSTR targets)
{
    return TrimRight(targets).TrimLeft(targets);
}

CString& CString::TrimLeft()
{
    size_t n = 0;
    while (n < m_text.size() && isSpace(m_text[n]))
        ++n;
    m_text.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(char target)
{
    // A zero target makes an empty set, so nothing is trimmed.
    const char targets[2] = {target, '\0'};
    return TrimLeft(targets);
}

CString& CString::TrimLeft(LPCSTR targets)
{
    m_text.erase(0, strspn(m_text.c_str(), orEmpty(targets)));
    return *this;
}

CString& CString::TrimRight()
{
    size_t n = m_text.size();
    while (n > 0 && isSpace(m_text[n - 1]))
        --n;
    m_text.resize(n);
    return *this;
}

CString& CString::TrimRight(char target)
{
    const char targets[2] = {target, '\0'};
    return TrimRight(targets);
}

CString& CString::TrimRight(LPCSTR targets)
{
    const char* set = orEmpty(targets);
    size_t n = m_text.size();
    // strchr also finds the set's closing zero, so a zero byte in the text must be ruled out
    // before asking.
    while (n > 0 && m_text[n - 1] != '\0' && strchr(set, m_text[n - 1]))
        --n;
    m_text.resize(n);
    return *this;
}

int CString::Replace(char oldChar, char newChar)
{
    if (oldChar == '\0' || newChar == '\0')
        return 0;
    int count = 0;
    for (char& ch : m_text) {
        if (ch == oldChar) {
            ch = newChar;
            ++count;
        }
    }
    return count;
}

int CString::Replace(LPCSTR oldText, LPCSTR newText)
{
    const std::string from(orEmpty(oldText));
    const std::string to(orEmpty(newText));
    // An empty search text would match at the same place forever, since start would not advance.
    if (from.empty())
        return 0;
    int count = 0;
    std::string result;
    size_t start = 0;
    // The search goes on behind each match, and inserted text is not searched again. Replacing
    // "aa" by "b" in "aaa" finds one match at 0, continues at 2 and gives "ba".
    for (size_t hit; (hit = m_text.find(from, start)) != std::string::npos; start = hit + from.size()) {
        result.append(m_text, start, hit - start);
        result += to;
        ++count;
    }
    // The text behind the last match is still to be copied. Without a match m_text stays as it
    // was.
    if (count) {
        result.append(m_text, start, std::string::npos);
        m_text.swap(result);
    }
    return count;
}

int CString::Remove(char ch)
{
    const size_t before = m_text.size();
    // std::remove only moves the kept characters forward; erase then drops the leftover tail.
    m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
    return static_cast<int>(before - m_text.size());
}

int CString::Insert(int index, char ch)
{
    const char text[2] = {ch, '\0'};
    return Insert(index, text);
}

int CString::Insert(int index, LPCSTR text)
{
    // A negative index inserts at the front, one past the end appends.
    index = clampIndex(index, GetLength());
    m_text.insert(static_cast<size_t>(index), std::string(orEmpty(text)));
    return GetLength();
}

int CString::Delete(int index, int count)
{
    const int length = GetLength();
    // An index outside the text deletes nothing, and count is cut to what is left: Delete(3, 10)
    // on 5 characters removes 2.
    if (index >= 0 && index < length && count > 0)
        m_text.erase(static_cast<size_t>(index), static_cast<size_t>(std::min(count, length - index)));
    return GetLength();
}

int CString::Find(char ch, int start) const
{
    if (start < 0 || start >= GetLength() || ch == '\0')
        return -1;
    const size_t hit = m_text.find(ch, static_cast<size_t>(start));
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::Find(LPCSTR text, int start) const
{
    // Unlike the search for a character, start may equal the length: an empty text is found there.
    if (start < 0 || start > GetLength())
        return -1;
    const size_t hit = m_text.find(orEmpty(text), static_cast<size_t>(start));
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::ReverseFind(char ch) const
{
    if (ch == '\0')
        return -1;
    const size_t hit = m_text.rfind(ch);
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::FindOneOf(LPCSTR charSet) const
{
    const size_t hit = m_text.find_first_of(orEmpty(charSet));
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

void CString::Format(LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(LPCSTR format, va_list args)
{
    va_list measure;
    // The arguments are walked twice, once to measure and once to write. A va_list cannot be
    // reused after vsnprintf, so the first pass works on a copy.
    va_copy(measure, args);
    const int length = vsnprintf(nullptr, 0, orEmpty(format), measure);
    va_end(measure);
    // A negative length reports a formatting error; it leaves an empty text just as an empty
    // result does.
    if (length <= 0) {
        m_text.clear();
        return;
    }
    // Format into a buffer of our own: an argument may be this string.
    std::string result(static_cast<size_t>(length) + 1, '\0');
    vsnprintf(&result[0], result.size(), orEmpty(format), args);
    // The buffer had one extra byte for the zero vsnprintf writes; it must not count as text. A
    // result of 5 characters uses 6 bytes and is cut back to 5.
    result.resize(static_cast<size_t>(length));
    m_text.swap(result);
}

void CString::AppendFormat(LPCSTR format, ...)
{
    // The new part is formatted on its own, so an argument may point into this string, which
    // changes only afterwards.
    CString tail;
    va_list args;
    va_start(args, format);
    tail.FormatV(format, args);
    va_end(args);
    *this += tail;
}

BOOL CString::LoadString(UINT id)
{
    char text[kMaxResourceString];
    const int length = AfxLoadString(id, text, sizeof(text));
    // The old text is replaced even on failure, which leaves the string empty. At most 4095
    // characters fit beside the zero.
    m_text.assign(text, length > 0 ? static_cast<size_t>(length) : 0);
    return length > 0;
}

BOOL CString::LoadString(HINSTANCE module, UINT id)
{
    char text[kMaxResourceString];
    // Looks in the given module alone, without the search order that the other LoadString follows.
    const int length = AfxLoadStringFrom(module, id, text, sizeof(text));
    m_text.assign(text, length > 0 ? static_cast<size_t>(length) : 0);
    return length > 0;
}

LPSTR CString::GetBuffer(int minLength)
{
    // Grows the text with zeros and keeps what it held; it is never shortened here. GetLength
    // reports the grown size until ReleaseBuffer is called, and the pointer holds only until the
    // string next changes.
    if (minLength > GetLength())
        m_text.resize(static_cast<size_t>(minLength), '\0');
    return &m_text[0];
}

LPSTR CString::GetBufferSetLength(int length)
{
    // Sets the length exactly: a longer text is cut, a shorter one filled with zeros.
    m_text.resize(static_cast<size_t>(std::max(length, 0)), '\0');
    return &m_text[0];
}

void CString::ReleaseBuffer(int newLength)
{
    // After GetBuffer(10) on an empty string and writing "abc", ReleaseBuffer() measures 3 and
    // drops the 7 zeros. A length beyond the buffer is measured in the same way.
    if (newLength < 0 || newLength > GetLength())
        newLength = static_cast<int>(strlen(m_text.c_str()));
    m_text.resize(static_cast<size_t>(newLength));
}

void CString::FreeExtra()
{
    m_text.shrink_to_fit();
}

bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
bool operator!=(LPCSTR a, const CString& b) { return b.Compare(a) != 0; }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
// With the C string on the left the call is made on b, so the test is mirrored: a < b holds when b
// compares greater than a.
bool operator<(LPCSTR a, const CString& b) { return b.Compare(a) > 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator>(const CString& a, LPCSTR b) { return a.Compare(b) > 0; }
bool operator>(LPCSTR a, const CString& b) { return b.Compare(a) < 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator<=(const CString& a, LPCSTR b) { return a.Compare(b) <= 0; }
bool operator<=(LPCSTR a, const CString& b) { return b.Compare(a) >= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
bool operator>=(const CString& a, LPCSTR b) { return a.Compare(b) >= 0; }
bool operator>=(LPCSTR a, const CString& b) { return b.Compare(a) <= 0; }

BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep)
{
    // Emptied first so that each failure leaves no old text. lpszFullString must therefore not
    // point into rString.
    rString.Empty();
    if (!lpszFullString || iSubString < 0)
        return FALSE;
    LPCSTR part = lpszFullString;
    // Each round steps past one separator. In "a,b,,c" split by ',', part 2 is empty yet returns
    // TRUE, while part 4 fails because only three separators exist.
    for (int i = 0; i < iSubString; ++i) {
        part = strchr(part, chSep);
        if (!part)
            return FALSE;
        ++part;
    }
    // The last part has no separator behind it and runs to the end of the text.
    LPCSTR end = strchr(part, chSep);
    rString = CString(part, end ? static_cast<int>(end - part) : static_cast<int>(strlen(part)));
    return TRUE;
}

CString AfxLoadFormat(UINT nID, LPCSTR builtIn)
{
    // Declared outside the block because builtIn may point into it until the final check.
    CString own;
    if (!builtIn) {
        // Names the program's module directly, so neither a scope nor the language module can
        // supply the reference text.
        own.LoadString(AfxGetInstanceHandle(), nID);
        builtIn = own;
    }
    CString loaded;
    loaded.LoadString(nID);
    return AfxCheckedFormat(loaded, builtIn);
}

CString AfxCheckedFormat(const CString& loaded, LPCSTR builtIn)
{
    // An empty text, as left by a failed load, falls back to the built-in one without a format
    // check.
    if (!loaded.IsEmpty() && FormatFits(loaded, builtIn))
        return loaded;
    return CString(builtIn ? builtIn : "");
}
