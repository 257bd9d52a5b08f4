// A trace file in the current folder that stays small: past its limit
// (1 MB) the file becomes NAME.old, replacing the one before, and a new
// NAME begins. What is written is kept, the last limit's worth and the
// one before it; the folder never fills up with a program that runs for
// weeks.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class CTraceFile {
public:
    static constexpr long kLimit = 1 << 20;

    explicit CTraceFile(const char* name, long limit = kLimit);
    ~CTraceFile();
    CTraceFile(const CTraceFile&) = delete;
    CTraceFile& operator=(const CTraceFile&) = delete;

    // Opens the file: empty when `fresh`, else to append (a file already
    // past the limit is first put aside). False when it cannot be opened.
    bool Open(bool fresh);
    bool IsOpen() const { return m_file != nullptr; }
    void Printf(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void Puts(const char* text);
    void Flush();
    void Close();

    std::string OldName() const { return m_name + ".old"; }

private:
    // Past the limit: the file goes aside and a new one begins.
    void KeepSmall();

    std::string m_name;
    long m_limit;
    std::FILE* m_file = nullptr;
    long m_written = 0;  // the file's size
};
