/*
 * Turns start-up and steering texts into small structures by plain string work, without any state
 * kept between calls. A command line goes through ParsePlaybackCommandLine. When a copy is already
 * running, BuildHandOverCommand packs the result into a fixed buffer, and ReadPlaybackCommand
 * takes such a buffer apart at the receiving end. A launch text found by either reader stays one
 * string until ParseLaunchText splits it.
 */
#include "moravel/windows/PlaybackCommand.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool EndsWithArchiveSuffix(const std::string& path)
{
    if (path.size() < 4)
        return false;
    const char* end = path.c_str() + path.size() - 4;
    return end[0] == '.' && (end[1] == 'd' || end[1] == 'D') && (end[2] == 'v' || end[2] == 'V') && end[3] == '4';
}

std::string Capped(std::string text)
{
    if (text.size() > kLaunchTextMax)
        text.resize(kLaunchTextMax);
    return text;
}

// The last argument of a command line, as the header describes it.
std::string LastArgument(const std::string& line)
{
    size_t end = line.size();
    // Trailing blanks go first, otherwise a closing quote followed by a blank would not be seen as
    // the last character.
    while (end > 0 && IsBlank(line[end - 1]))
        --end;
    if (end == 0)
        return {};
    if (line[end - 1] == '"') {
        // A quoted argument at the end: from its opening quote.
        const size_t open = end >= 2 ? line.rfind('"', end - 2) : std::string::npos;
        if (open == std::string::npos)
            return {};
        // With x "a b.dv4" end is 11 and open is 2, so the seven characters from index 3 are
        // returned: a b.dv4.
        return line.substr(open + 1, end - 1 - (open + 1));
    }
    size_t begin = 0;
    const size_t quote = line.rfind('"', end - 1);
    if (quote != std::string::npos) {
        begin = quote + 1;
    } else {
        // Nothing quoted: the program's name is the first word.
        while (begin < end && !IsBlank(line[begin]))
            ++begin;
        if (begin == end)
            begin = 0;  // a single word: the argument itself
    }
    while (begin < end && IsBlank(line[begin]))
        ++begin;
    return line.substr(begin, end - begin);
}

std::string FirstWord(const char* text, size_t max)
{
    size_t n = 0;
    while (n < max && text[n] && text[n] != ' ')
        ++n;
    return std::string(text, n);
}

bool ReadNumber(const std::string& word, uint32_t& out)
{
    // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum; longer words are
    // refused even if they merely carry leading zeros.
    if (word.empty() || word.size() > 10)
        return false;
    uint64_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFu)
        return false;
    out = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

PlaybackStart ParsePlaybackCommandLine(const char* commandLine)
{
    PlaybackStart start;
    if (!commandLine)
        return start;
    const std::string line(commandLine);
    if (line == "NoneInfo")
        return start;
    // The blank is part of the test, so "automatic.dv4" is no launch text. A bare "auto" is one,
    // with an empty text.
    if (line.compare(0, 5, "auto ") == 0 || line == "auto") {
        start.kind = PlaybackStartKind::kAuto;
        start.text = Capped(line.size() > 5 ? line.substr(5) : std::string());
        return start;
    }
    std::string path = LastArgument(line);
    if (EndsWithArchiveSuffix(path)) {
        start.kind = PlaybackStartKind::kArchive;
        start.text = Capped(std::move(path));
    }
    return start;
}

PlaybackCommand ReadPlaybackCommand(const void* data, size_t size, bool fromLiveProgram)
{
    PlaybackCommand command;
    if (!data || size == 0)
        return command;
    const char* text = static_cast<const char*>(data);
    // The search stops at size, so data without a terminating zero is not read past its end.
    const size_t length = strnlen(text, size);
    if (length == size)
        return command;  // no end within what was sent: not a text
    command.kind = PlaybackCommandKind::kFront;
    const std::string word = FirstWord(text, kCommandBufferSize - 1);
    if (word == "OPEN_BACKUP") {
        command.kind = PlaybackCommandKind::kOpenBackup;
        // OPEN_BACKUP has 11 characters, so the path starts at index 12. The bare word has length
        // 11 and gives an empty path.
        const size_t from = word.size() + 1;
        command.text = Capped(from < length ? std::string(text + from, length - from) : std::string());
        return command;
    }
    if (std::strcmp(text, "NoneInfo") == 0)
        return command;
    if (word == "auto" && fromLiveProgram) {
        command.kind = PlaybackCommandKind::kAutoLogin;
        command.text = Capped(length > 5 ? std::string(text + 5, length - 5) : std::string());
    }
    return command;
}

void BuildHandOverCommand(const PlaybackStart& start, char (&buffer)[kCommandBufferSize])
{
    std::memset(buffer, 0, sizeof(buffer));
    std::string text = "OPEN_PLAYBACK";
    // Just an archive travels on: a start of kind kAuto is handed over as OPEN_PLAYBACK, without
    // its launch text.
    if (start.kind == PlaybackStartKind::kArchive)
        text = "OPEN_BACKUP " + start.text;
    std::memcpy(buffer, text.data(), std::min(text.size(), sizeof(buffer) - 1));
}

bool ParseLaunchText(const std::string& text, LaunchWords& out)
{
    std::vector<std::string> words;
    size_t begin = 0;
    // Two blanks in a row make an empty word that still counts, so the later words keep their
    // positions.
    while (words.size() < 11) {
        // The last word runs to the end: anything after it spoils it.
        const size_t blank = words.size() == 10 ? std::string::npos : text.find(' ', begin);
        words.push_back(text.substr(begin, blank == std::string::npos ? std::string::npos : blank - begin));
        if (blank == std::string::npos)
            break;
        begin = blank + 1;
    }
    if (words.size() < 11)
        return false;
    // Blanks are restored after the split; done earlier, they would cut one word into two.
    for (size_t i = 0; i < 8; ++i)
        for (char& c : words[i])
            if (c == '\x04')
                c = ' ';
    // Filled apart from out, so a bad number leaves the caller's structure unchanged.
    LaunchWords result;
    if (!ReadNumber(words[8], result.port) || !ReadNumber(words[9], result.channel) ||
        !ReadNumber(words[10], result.eventTime))
        return false;
    result.name = words[0];
    result.serial = words[1];
    result.address = words[2];
    result.phone = words[3];
    result.mac = words[4];
    result.dialIn = words[5];
    result.user = words[6];
    result.password = words[7];
    out = std::move(result);
    return true;
}
