// Names of instant recordings: the recorder's subfolder, the file named
// after the moment the recording starts, and the caption file of an AVI
// recording.
#pragma once

#include <ctime>
#include <functional>
#include <string>

// "NAME_CHn" with every character that a folder name cannot hold
// (" * / : < > ? \ |) in the recorder's name turned into a hyphen.
std::string RecordSubfolder(const char* recorderName, int channel);

// folder\YYYYMMDD_HHMMSS.ext for the local time `when`. When that file
// exists, a number goes before the extension (YYYYMMDD_HHMMSS_1.ext, _2,
// ...), so that the name still ends in the extension the players open and
// an AVI recording's caption file gets a name of its own.
std::string RecordFilePath(const std::string& folder, const std::tm& when, const char* extension,
                           const std::function<bool(const std::string&)>& exists);

// The caption file beside an AVI file: the path up to its last '.', then
// ".smi".
std::string CaptionPathOf(const std::string& path);

// The recording folder as the Options dialog keeps it: blanks trimmed on
// both sides, the first character replaced by a backslash, the characters
// " * / : < > ? \ | left out of the rest ("C:\video" gives "\video").
std::string RecordFolderText(const std::string& typed);
