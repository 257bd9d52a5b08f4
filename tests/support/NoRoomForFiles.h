// While a CNoRoomForFiles lives, no file of this process can grow: every
// write that would lengthen a file fails, as on a full disk. Creating,
// truncating and renaming files still work.
#pragma once

#include <csignal>
#include <cstdint>
#include <sys/resource.h>

class CNoRoomForFiles {
public:
    CNoRoomForFiles()
    {
        struct rlimit limit;
        if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
            return;
        m_saved = limit.rlim_cur;
        // A write past the limit then fails with EFBIG instead of a signal.
        std::signal(SIGXFSZ, SIG_IGN);
        limit.rlim_cur = 0;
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
