// Helpers over the system: whole-file reads and writes, host lookup and the
// wall clock.
#pragma once

#include "framework/Framework.h"

#include <cstdint>
#include <vector>

// Reads at most maxBytes of a file. False when the file cannot be opened
// or read; a file larger than maxBytes gives its first maxBytes.
bool ReadFileBytes(LPCSTR path, std::vector<uint8_t>& out, size_t maxBytes);
// Creates or truncates the file and writes the bytes. False on any failure.
bool WriteFileBytes(LPCSTR path, const void* data, size_t size);
bool FileExists(LPCSTR path);
// "folder\name".
CString JoinPath(LPCSTR folder, LPCSTR name);

// The first IPv4 address the system resolver gives for a host name or a
// dotted address, in host order; 0 when there is none. Needs Winsock started.
uint32_t ResolveHost(LPCSTR name);

// Wall clock: seconds since 1970 with the microseconds as a fraction.
double GetClockSeconds();
// Seconds since 1970 and microseconds (milliseconds × 1000); returns 0.
int GetUnixSeconds(long out[2]);
