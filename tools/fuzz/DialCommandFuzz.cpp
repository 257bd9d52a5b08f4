// The dial-up program's command: the configured argument text split into
// arguments, the recorder's phone number and user name (from the site file,
// which may come from someone else) put into them, and the program's output
// lines classified. An argument vector quoted by the documented rules splits
// back to itself; a number or user name is put in only when it holds no
// character that could mean something to a script line or a modem command,
// and then only where the arguments name it, with the argument count kept.
//
// Input: a mode byte (bit 0: the payload is an argument vector, its
// arguments separated by zero bytes; else the configured text), the lengths
// of the phone number and the user name (a byte each), both texts, then the
// payload.
#include "FuzzSupport.h"

#include "platform/ras/DialCommand.h"

#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Blanks separate, double quotes group, a backslash in quotes escapes a
// quote or a backslash.
std::string Quote(const Arguments& arguments)
{
    std::string text;
    for (const std::string& argument : arguments) {
        text += text.empty() ? "\"" : " \"";
        for (char c : argument) {
            if (c == '"' || c == '\\')
                text += '\\';
            text += c;
        }
        text += '"';
    }
    return text;
}

Arguments SplitAtZeros(const std::string& text)
{
    Arguments out;
    size_t from = 0;
    for (size_t at; (at = text.find('\0', from)) != std::string::npos; from = at + 1)
        out.push_back(text.substr(from, at - from));
    out.push_back(text.substr(from));
    return out;
}

// A character that a script line, a modem command or a shell could read as
// more than a dial digit or a name.
bool Harmless(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\'' || c == '\\' || c == '{' || c == '}' || c == '$' ||
            c == '`' || c == ';' || c == '|' || c == '&' || c == '<' || c == '>')
            return false;
    }
    return true;
}

// "{phone}" and "{user}" replaced in one pass from the left.
std::string Expanded(const std::string& argument, const std::string& phone, const std::string& user)
{
    std::string out;
    for (size_t at = 0; at < argument.size();) {
        if (argument.compare(at, 7, "{phone}") == 0) {
            out += phone;
            at += 7;
        } else if (argument.compare(at, 6, "{user}") == 0) {
            out += user;
            at += 6;
        } else {
            out += argument[at++];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    const size_t phoneLength = in.Byte();
    const size_t userLength = in.Byte();
    const std::string phone = Text(in.Take(phoneLength));
    const std::string user = Text(in.Take(userLength));
    const std::string payload = Text(in.Rest());

    Arguments arguments;
    if (in.Bit(mode, 0)) {
        arguments = SplitAtZeros(payload);
        Arguments again;
        FUZZ_CHECK(SplitDialArguments(Quote(arguments), &again));
        FUZZ_CHECK(again == arguments);
    } else {
        if (!SplitDialArguments(payload, &arguments))
            FUZZ_CHECK(payload.find('"') != std::string::npos);  // only an unclosed quote is refused
        for (const std::string& argument : arguments)
            FUZZ_CHECK(!argument.empty() || payload.find('"') != std::string::npos);  // empty only when quoted
        Arguments again;
        FUZZ_CHECK(SplitDialArguments(Quote(arguments), &again));
        FUZZ_CHECK(again == arguments);
    }

    const bool goodPhone = IsDialString(phone);
    const bool goodUser = IsDialUserName(user);
    FUZZ_CHECK(!goodPhone || (!phone.empty() && Harmless(phone)));
    FUZZ_CHECK(!goodUser || Harmless(user));
    Arguments out = {"untouched"};
    const bool expanded = ExpandDialArguments(arguments, phone, user, &out);
    FUZZ_CHECK(expanded == (goodPhone && goodUser));
    if (expanded) {
        FUZZ_CHECK(out.size() == arguments.size());
        for (size_t i = 0; i < arguments.size(); ++i)
            FUZZ_CHECK(out[i] == Expanded(arguments[i], phone, user));
    } else {
        FUZZ_CHECK(out.size() == 1 && out[0] == "untouched");
    }

    // Each output line; a line that holds no pattern is no event.
    const tagDialPatterns patterns;
    size_t from = 0;
    for (size_t at; from <= payload.size(); from = at + 1) {
        at = payload.find('\n', from);
        if (at == std::string::npos)
            at = payload.size();
        const std::string line = payload.substr(from, at - from);
        const DialEvent event = ClassifyDialOutput(line, patterns);
        if (line.size() < 4)  // shorter than every pattern
            FUZZ_CHECK(event == DialEvent::None);
    }
    FUZZ_CHECK(ClassifyDialOutput(payload, tagDialPatterns{"", "", "", "", "", "", ""}) == DialEvent::None);
    return 0;
}
