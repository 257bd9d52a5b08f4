/*
 * Copies raw bytes into a cleared entry, turning line ends into '\n' and counting lines as it
 * goes.
 */
#include "moravel/media/TextEntry.h"

#include <algorithm>
#include <cstring>

void MakeTextEntry(tagTEXTENTRY& entry, uint8_t channel, uint32_t seconds, uint32_t microseconds, const uint8_t* data,
                   size_t length)
{
    std::memset(&entry, 0, sizeof(entry));
    entry.channel = channel;
    entry.time = seconds + microseconds * 0.000001;
    length = data ? std::min(length, kMaxTextEntry) : 0;
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = data[i];
        if (c == '\r' || c == '\n' || c == 0) {
            entry.text[n++] = '\n';
            ++entry.lines;
        } else {
            entry.text[n++] = static_cast<char>(c);
        }
    }
    // "a\r\nb" becomes "a\n\nb" with 3 lines, since CR and LF each end one; "ab\n" becomes "ab"
    // with 1.
    if (n > 0) {
        if (entry.text[n - 1] != '\n')
            ++entry.lines;
        else
            entry.text[--n] = '\0';
    }
}
