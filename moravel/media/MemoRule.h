// What the memo of a still picture may hold while the operator types it:
// a few short lines for a printout, one line for a saved picture (it goes
// into a 20-pixel band under the picture). The memo dialog asks the rule at
// every change of its edit and puts the last accepted text back when the
// change is refused.
#pragma once

#include <string>
#include <vector>

class CMemoRule {
public:
    static constexpr int kPrintLines = 5;
    static constexpr int kSaveLines = 1;
    static constexpr int kSaveChars = 50;
    static constexpr int kLineChars = 66;  // a line stays below this

    explicit CMemoRule(bool saveMode = false);

    // The edit now holds `text` shown on `lineCount` lines. True: the text
    // is accepted. False: the caller puts Accepted() back.
    bool OnChange(const std::string& text, int lineCount);

    const std::string& Accepted() const { return m_accepted; }
    int LineLimit() const { return m_nLineLimit; }
    int LineStart() const { return m_nLineStart; }
    int LineLength() const { return m_nLineLength; }

private:
    std::string m_accepted;
    int m_nLineStart = 0;   // text length when Enter was last typed at the end
    int m_nLineLength = 0;  // length of the line being typed
    int m_nLineLimit = kPrintLines;
};

// The memo's lines as the printout shows them: split at each carriage
// return, the line feed after it skipped; a last part without a carriage
// return is a line too (an empty one is dropped).
std::vector<std::string> SplitMemoLines(const std::string& memo);
