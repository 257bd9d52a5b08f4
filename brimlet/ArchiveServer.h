// The archive playback program's form of the local archive server: the
// shared server with a 36-byte disk-status reply (the first and last video
// frames' times with their microseconds, the start-time word, the zone) and
// the served archive's name kept for the window title. The playback control
// thread runs it in callback mode; the authenticity check over the wire.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/ArchiveServer.h"

namespace brimlet {

constexpr size_t kArchiveNameSize = 512;

class CArchiveServer : public ::CArchiveServer {
public:
    CArchiveServer() = default;
    ~CArchiveServer() override = default;

    // As the shared server's; on success the archive's name is kept too.
    int Start(const char* path, bool& needsPassword) override;
    const char* ArchiveName() const { return m_archiveName; }

protected:
    std::vector<uint8_t> DiskStatusReply() override;

private:
    char m_archiveName[kArchiveNameSize] = {};
};

}  // namespace brimlet
