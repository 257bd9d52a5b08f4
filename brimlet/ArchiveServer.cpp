/*
 * Adds two things to the shared server: it keeps the archive's name after a successful start, and
 * it builds the disk-status reply from the open archive's index and header.
 */
#include "framework/Framework.h"

#include "brimlet/ArchiveServer.h"

#include "brimlet/PBProtocol.h"

namespace brimlet {

int CArchiveServer::Start(const char* path, bool& needsPassword)
{
    const int port = ::CArchiveServer::Start(path, needsPassword);
    // A negative port means the start failed; the name kept before then stays.
    if (port >= 0)
        ArchiveNameFromPath(path, m_archiveName);
    return port;
}

std::vector<uint8_t> CArchiveServer::DiskStatusReply()
{
    CArchiveFile& archive = Archive();
    const tagARCHIVEHEADER& h = archive.Header();
    tagLocalDiskStatus status = {};
    status.fileSize = archive.FileSize();
    tagARCHIVEINDEX first = {}, last = {};
    // Without a video frame in the index, the header's whole seconds are used and the microseconds
    // stay 0 from the initialisation.
    if (archive.FindFirstVideo(first)) {
        status.firstTime = first.seconds;
        status.firstMicros = first.micros;
    } else {
        status.firstTime = h.firstVideoTime;
    }
    if (archive.FindLastVideo(last)) {
        status.lastTime = last.seconds;
        status.lastMicros = last.micros;
    } else {
        status.lastTime = h.lastVideoTime;
    }
    status.startTime = h.nfsTime;
    status.entryCount = h.indexCount;
    status.timeZone = h.timeZoneIndex;
    status.dstFlag = h.dstFlag;
    return BuildLocalDiskStatusReply(status);
}

}  // namespace brimlet
