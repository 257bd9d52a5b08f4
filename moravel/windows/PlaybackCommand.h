// The texts that start or steer the playback program: its command line,
// the text commands other programs send it by WM_COPYDATA, and the launch
// text the live program sends to log in at a recorder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The launch buffer holds at most this many characters (plus the end).
constexpr size_t kLaunchTextMax = 4095;
// A sender passes its command in a buffer of this size.
constexpr size_t kCommandBufferSize = 1024;

// What a command line asks for.
enum class PlaybackStartKind {
    kPlain,    // nothing particular
    kAuto,     // log in from a launch text
    kArchive,  // open an archive file
};

struct PlaybackStart {
    PlaybackStartKind kind = PlaybackStartKind::kPlain;
    std::string text;  // the launch text or the archive path
};

// Reads the whole command line as the system gives it:
// - exactly "NoneInfo": a plain start;
// - first word "auto": the launch text is what follows "auto" and its blank;
// - otherwise, when the last argument ends in ".dv4" (in any case) it is
//   the archive to open. The last argument is a quoted one at the end, or
//   else the unquoted text after the last quoted argument (or after the
//   program name when nothing is quoted), blanks included.
// Texts longer than the launch buffer are cut to kLaunchTextMax.
PlaybackStart ParsePlaybackCommandLine(const char* commandLine);

// What a received WM_COPYDATA text command asks for.
enum class PlaybackCommandKind {
    kIgnored,     // not a text command: nothing is done, not even activation
    kFront,       // bring the program to the front only
    kOpenBackup,  // to the front, then open the archive in text
    kAutoLogin,   // to the front, then log in from the launch text in text
};

struct PlaybackCommand {
    PlaybackCommandKind kind = PlaybackCommandKind::kIgnored;
    std::string text;
};

// Takes a text command (dwData 0) apart. The text counts only when it
// ends within the size the sender gave; anything else is ignored. A launch
// text ("auto ...") is taken only when fromLiveProgram (the sender's
// window belongs to the live program); from anyone else it only brings the
// program to the front.
PlaybackCommand ReadPlaybackCommand(const void* data, size_t size, bool fromLiveProgram);

// The command a second start sends to the running program: "OPEN_BACKUP"
// and the archive path, or "OPEN_PLAYBACK", zero-filled to the buffer size
// (a path too long for the buffer is cut).
void BuildHandOverCommand(const PlaybackStart& start, char (&buffer)[kCommandBufferSize]);

// The eleven words of a launch text. Text words are "none" when the sender
// had nothing; the sender writes blanks inside a word as the byte 0x04,
// and they are blanks again here.
struct LaunchWords {
    std::string name, serial, address, phone, mac, dialIn, user, password;
    uint32_t port = 0;
    uint32_t channel = 255;
    uint32_t eventTime = 0;
};

// False when the text has fewer than eleven words or a number word is not
// a decimal number that fits 32 bits.
bool ParseLaunchText(const std::string& text, LaunchWords& out);
