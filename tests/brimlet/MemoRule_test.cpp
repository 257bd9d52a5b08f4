/*
 * Tests the memo's typing limits and its split into printed lines without opening a window. Each
 * session feeds one CMemoRule the successive texts of an edit, with the line counts the edit would
 * show, and compares each answer and the text accepted at the end. The rule carries state from one
 * step to the next, so the steps of a session must run in order.
 */
#include "support/Gtest.h"

#include "moravel/media/MemoRule.h"

#include <string>
#include <vector>

namespace {

// Replays a typing session: each step is the edit's text after a key and
// the number of lines the edit shows; the rule answers accept or refuse,
// and a refused step leaves the edit at the last accepted text.
struct tagStep {
    std::string text;
    // Wrapped lines count as well as typed breaks: 65 characters plus an "x" are given as 2 lines
    // though the text has no line break.
    int lines;
    bool accepted;
};

std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// The line count alone does not decide in print mode: after 65 characters both "x" and a line
// break lead to 2 lines, yet the first is refused as a wrap and the second accepted.
TEST(MemoRule, TypingSessionsFollowTheLineRules)
{
    const std::string l65 = Repeat('a', 65);
    const std::string l5 = "abcde";
    const struct {
        const char* name;
        bool saveMode;
        std::vector<tagStep> steps;
        std::string last;  // accepted text at the end
    } cases[] = {
        {"second line refused in save mode", true,
         {{"gate 4", 1, true}, {"gate 4\r\n", 2, false}, {"gate 4!", 1, true}},
         "gate 4!"},
        {"66th character refused in print mode, Enter starts a new line", false,
         {{l65, 1, true}, {l65 + "x", 2, false}, {l65 + "\r\n", 2, true}, {l65 + "\r\nb", 2, true}},
         l65 + "\r\nb"},
        {"the new line has its own 65 characters", false,
         {{"a", 1, true}, {"a\r\n", 2, true}, {"a\r\n" + l65, 2, true}, {"a\r\n" + l65 + "z", 3, false}},
         "a\r\n" + l65},
        {"five lines, not six", false,
         {{l5, 1, true},
          {l5 + "\r\n", 2, true},
          {l5 + "\r\n" + l5 + "\r\n", 3, true},
          {l5 + "\r\n" + l5 + "\r\n" + l5 + "\r\n", 4, true},
          {l5 + "\r\n" + l5 + "\r\n" + l5 + "\r\n" + l5 + "\r\n", 5, true},
          {l5 + "\r\n" + l5 + "\r\n" + l5 + "\r\n" + l5 + "\r\n" + l5 + "\r\n", 6, false}},
         l5 + "\r\n" + l5 + "\r\n" + l5 + "\r\n" + l5 + "\r\n"},
        {"a first paste is taken whole", false, {{Repeat('p', 80), 2, true}}, Repeat('p', 80)},
        {"deleting everything is accepted", false, {{"abc", 1, true}, {"", 1, true}}, ""},
        {"deleting back over a line break keeps the earlier line short", false,
         {{"ab", 1, true}, {"ab\r\n", 2, true}, {"ab", 1, true}, {"ab" + Repeat('c', 63), 1, true},
          {"ab" + Repeat('c', 64), 2, false}},
         "ab" + Repeat('c', 63)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh rule, since text accepted earlier affects the answer: 80
        // characters pass as a first step, while a 66th after 65 is refused.
        CMemoRule rule(c.saveMode);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rule.OnChange(c.steps[i].text, c.steps[i].lines), c.steps[i].accepted);
        }
        EXPECT_EQ(rule.Accepted(), c.last);
    }
}

TEST(MemoRule, LineLimitFollowsTheMode)
{
    EXPECT_EQ(CMemoRule(true).LineLimit(), 1);
    EXPECT_EQ(CMemoRule(false).LineLimit(), 5);
}

TEST(MemoRule, SplitsTheMemoIntoPrintedLines)
{
    const struct {
        std::string memo;
        // A break at the end adds no empty line, but a blank line in the middle is kept, so
        // "one\r\n\r\nthree" gives three entries.
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo", {"one", "two"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\r\n\r\nthree", {"one", "", "three"}},
        {"one\rtwo", {"one", "two"}},      // a lone carriage return splits too
        {"one\ntwo", {"one\ntwo"}},        // a lone line feed does not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.memo);
        EXPECT_EQ(SplitMemoLines(c.memo), c.lines);
    }
}

}  // namespace
