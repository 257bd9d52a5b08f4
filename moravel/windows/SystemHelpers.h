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
// Writes the bytes to a temporary file of this write's own beside path,
// flushes it and renames it over path, so a reader sees the old file or
// the new one, never a part. On failure path is left as it was and the
// temporary file is removed.
bool ReplaceFileBytes(LPCSTR path, const void* data, size_t size);
bool FileExists(LPCSTR path);
// "folder\name".
CString JoinPath(LPCSTR folder, LPCSTR name);

// What a host lookup told: an address; that the name has none (the
// resolver's definite answer, or an empty name); or nothing certain (no
// resolver reachable, a time-out, any other failure), as on a machine
// that is offline.
enum class HostAnswer { kAddress, kNoSuchHost, kNoAnswer };
// The first IPv4 address the system resolver gives for a host name or a
// dotted address, in host order, in `address` (0 unless kAddress). Needs
// Winsock started.
HostAnswer LookUpHost(LPCSTR name, uint32_t& address);
// LookUpHost's address; 0 when there is none, for whatever reason.
uint32_t ResolveHost(LPCSTR name);

// Wall clock: seconds since 1970 with the microseconds as a fraction.
double GetClockSeconds();
// Seconds since 1970 and microseconds (milliseconds × 1000); returns 0.
int GetUnixSeconds(long out[2]);
