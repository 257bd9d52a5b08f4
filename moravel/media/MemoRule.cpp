/*
 * The typed line is measured as the text's length minus a remembered line start, which moves when
 * the text ends in a line feed or shrinks back past it. The finished memo is cut into lines
 * separately.
 */
#include "moravel/media/MemoRule.h"

CMemoRule::CMemoRule(bool saveMode) : m_nLineLimit(saveMode ? kSaveLines : kPrintLines) {}

bool CMemoRule::OnChange(const std::string& text, int lineCount)
{
    if (lineCount > m_nLineLimit)
        return false;
    const int length = static_cast<int>(text.size());
    // Text removed back over the last line break: the line being typed is
    // the one the text now ends in.
    if (length < m_nLineStart) {
        size_t feed = text.rfind('\n');
        m_nLineStart = feed == std::string::npos ? 0 : static_cast<int>(feed) + 1;
    }
    m_nLineLength = length - m_nLineStart;
    if (m_accepted.empty()) {
        m_accepted = text;
        return true;
    }
    // "abc\r\n" typed onto accepted text sets the start to 5, so "abc\r\nde" then measures 2.
    if (!text.empty() && text.back() == '\n') {
        m_nLineStart = length;
        m_accepted = text;
        return true;
    }
    // With a line start of 10, a text of 75 characters measures 65 and passes; 76 measures 66 and
    // is refused.
    if (m_nLineLength < kLineChars) {
        m_accepted = text;
        return true;
    }
    return false;
}

std::vector<std::string> SplitMemoLines(const std::string& memo)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\r\n\r\nb" gives "a", an empty line and "b"; "a\r\n" gives just "a".
    while (start < memo.size()) {
        size_t cr = memo.find('\r', start);
        if (cr == std::string::npos) {
            lines.push_back(memo.substr(start));
            break;
        }
        lines.push_back(memo.substr(start, cr - start));
        start = cr + 1;
        if (start < memo.size() && memo[start] == '\n')
            ++start;
    }
    return lines;
}
