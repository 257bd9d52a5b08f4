#include "protocol/FormatSpec.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The argument one conversion reads: its length modifier and the kind of
// the value ('i' integer, 'u' unsigned in the same slot, 'f' floating
// point, 's' text, 'c' character, 'p' pointer). Integer conversions of one
// size read alike, so "%d", "%u", "%x" and "%X" are one kind.
struct tagConversion {
    std::string length;
    char kind;
};

// Reads the conversions of a format; false for one the check does not
// take (see the header).
bool Conversions(const char* format, std::vector<tagConversion>& out)
{
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        // Flags.
        while (*p && std::strchr("-+ #0'", *p))
            ++p;
        // Width: digits only; an argument's width or a numbered argument
        // is not taken.
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '*' || *p == '$')
            return false;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
            if (*p == '*' || *p == '$')
                return false;
        }
        tagConversion c;
        while (*p && std::strchr("hlLqjzt", *p))
            c.length += *p++;
        switch (*p) {
        case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
            c.kind = 'i';
            break;
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
            c.kind = 'f';
            break;
        case 's': case 'S':
            c.kind = 's';
            break;
        case 'c': case 'C':
            c.kind = 'c';
            break;
        case 'p':
            c.kind = 'p';
            break;
        default:  // %n, an unknown letter, or the end of the text
            return false;
        }
        out.push_back(c);
    }
    return true;
}

}  // namespace

bool FormatFits(const char* candidate, const char* reference)
{
    if (!candidate || !reference)
        return false;
    std::vector<tagConversion> wanted, given;
    if (!Conversions(reference, wanted) || !Conversions(candidate, given) || given.size() > wanted.size())
        return false;
    for (size_t i = 0; i < given.size(); ++i)
        if (wanted[i].kind != given[i].kind || wanted[i].length != given[i].length)
            return false;
    return true;
}
