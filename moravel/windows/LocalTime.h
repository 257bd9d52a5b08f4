// The PC's own time zone. Date and time pickers work in the PC's local
// time; the playback dialogs show recorder-local wall-clock times in them
// by shifting recorder times by the PC's offset from UTC.
#pragma once

#include <cstdint>

// The PC's local time minus UTC at t, in seconds, daylight saving included.
int GetLocalUtcOffset(int64_t t);

// Calendar fields of a time in the PC's local time.
struct tagLocalFields {
    int year;
    int month;   // 1..12
    int day;     // 1..31
    int hour;
    int minute;
    int second;
};

tagLocalFields LocalFieldsOf(int64_t t);
// The time whose PC-local fields these are; in a daylight-saving change
// the system decides which of two readings applies.
int64_t TimeOfLocalFields(const tagLocalFields& fields);
