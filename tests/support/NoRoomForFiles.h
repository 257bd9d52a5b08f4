// While a CNoRoomForFiles lives, no file of this process can grow: every
// write that would lengthen a file fails, as on a full disk. Creating,
// truncating and renaming files still work.
//
// With a size, files may hold that many bytes and no more: a disk that fills
// while a file is written. A write that reaches past the size is cut short
// there (the next one fails), and the bytes below it can still be written
// again, as on a full disk.
#pragma once

#include <csignal>
#include <cstdint>
#include <sys/resource.h>

class CNoRoomForFiles {
public:
    explicit CNoRoomForFiles(uint64_t mostBytes = 0)
    {
        struct rlimit limit;
        if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
            return;
        m_saved = limit.rlim_cur;
        // A write past the limit then fails with EFBIG instead of a signal.
        std::signal(SIGXFSZ, SIG_IGN);
        limit.rlim_cur = static_cast<rlim_t>(mostBytes);
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~CNoRoomForFiles()
    {
        struct rlimit limit;
        if (m_ok && getrlimit(RLIMIT_FSIZE, &limit) == 0) {
            limit.rlim_cur = static_cast<rlim_t>(m_saved);
            setrlimit(RLIMIT_FSIZE, &limit);
        }
    }
    CNoRoomForFiles(const CNoRoomForFiles&) = delete;
    CNoRoomForFiles& operator=(const CNoRoomForFiles&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
    uint64_t m_saved = 0;
};
