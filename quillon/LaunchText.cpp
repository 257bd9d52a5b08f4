/*
 * Builds the one-line launch text by turning each field of a recorder record into a single word
 * and joining the words with blanks, so that a reader can split the line at its blanks and find
 * each value by its position.
 */
#include "quillon/LaunchText.h"

#include <cstdio>
#include <cstring>

namespace {

// A text field as one word: only the field's own characters (a field may
// be full without a zero), blanks marked, "none" when empty.
std::string Word(const char* field, size_t size)
{
    // strnlen stops at the field's end, so a field filled to its last byte is not read past it.
    std::string word(field, strnlen(field, size));
    if (word.empty())
        return "none";
    for (char& c : word)
        if (c == ' ')
            c = kLaunchBlank;
    return word;
}

template <size_t N>
std::string Word(const char (&field)[N])
{
    return Word(field, N);
}

std::string MacText(const uint8_t mac[6])
{
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    return text;
}

}  // namespace

std::string BuildLaunchText(const tagDVrInfo* record, int channel, uint32_t eventTime)
{
    if (!record)
        return "NoneInfo";
    std::string text = "auto";
    for (const std::string& word :
         {Word(record->name), Word(record->serial), Word(record->address), Word(record->phone), MacText(record->mac),
          Word(record->dialInAddress), Word(record->liveLogin.user), Word(record->liveLogin.password)})
        text += " " + word;
    text += " " + std::to_string(record->port2) + " " + std::to_string(channel) + " " + std::to_string(eventTime);
    // Cut so that the text and its closing zero fit the 4096-byte buffer: at most 4095 characters
    // stay.
    if (text.size() >= kLaunchBufferSize)
        text.resize(kLaunchBufferSize - 1);
    return text;
}
