/*
 * Builds a span from its parts and prints it by pattern, using the part getters of the class.
 */
#include "framework/Framework.h"

// The casts widen to time_t before multiplying days. 1 day, 2 hours, 3 minutes and 4 seconds give
// 26 hours, 1563 minutes, 93784 seconds.
CTimeSpan::CTimeSpan(LONG days, int hours, int minutes, int seconds)
    : m_timeSpan(static_cast<time_t>(seconds) + 60 * (minutes + 60 * (hours + static_cast<time_t>(24) * days)))
{
}

CString CTimeSpan::Format(LPCSTR format) const
{
    CString out;
    CString part;
    for (const char* p = format ? format : ""; *p; ++p) {
        // A lone percent sign at the end is copied as it stands.
        if (*p != '%' || p[1] == '\0') {
            out += *p;
            continue;
        }
        switch (*++p) {
        case 'D':
            part.Format("%lld", static_cast<long long>(GetDays()));
            break;
        case 'H':
            part.Format("%02d", GetHours());
            break;
        case 'M':
            part.Format("%02d", GetMinutes());
            break;
        case 'S':
            part.Format("%02d", GetSeconds());
            break;
        case '%':
            part = "%";
            break;
        default:
            // Unknown codes stay in the output unchanged.
            part.Format("%%%c", *p);
            break;
        }
        out += part;
    }
    return out;
}
