/*
 * Walks the drive letters from A to Z and gives every fixed drive with free space the next list
 * position. The combo entry and g_RecordDriveLetters share that position, so a saved selection can
 * be turned back into a letter.
 */
#include "framework/Framework.h"

#include "quillon/RecordDrives.h"

char g_RecordDriveLetters[26] = {};

namespace {

// Free gigabytes for the caller on the drive, or -1 when they cannot be
// read.
double FreeGigabytes(const char* root)
{
    ULARGE_INTEGER available = {}, total = {}, free = {};
    if (::GetDiskFreeSpaceExA(root, &available, &total, &free))
        return static_cast<double>(available.QuadPart) / (1024.0 * 1024.0 * 1024.0);
    // Falls back to cluster figures when the 64-bit query fails.
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (!::GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        return -1;
    // The cast comes first so that the whole product is computed in double and cannot overflow 32
    // bits.
    return static_cast<double>(bytesPerSector) * sectorsPerCluster * freeClusters / (1024.0 * 1024.0 * 1024.0);
}

}  // namespace

int EnumerateRecordDrives(CComboBox* combo)
{
    const CString format = AfxLoadFormat(IDS_RECORD_DRIVE_ENTRY, " %c:\\ Free Space : %.2f  GB");
    const DWORD drives = ::GetLogicalDrives();
    int count = 0;
    for (int i = 0; i < 26; ++i) {
        if (!(drives & (1u << i)))
            continue;
        const char letter = static_cast<char>('A' + i);
        const char root[] = {letter, ':', '\\', '\0'};
        if (::GetDriveTypeA(root) != DRIVE_FIXED)
            continue;
        const double gigabytes = FreeGigabytes(root);
        // Drops full drives (0) and unreadable ones (-1) alike.
        if (gigabytes <= 0)
            continue;
        if (combo && combo->m_hWnd) {
            CString entry;
            entry.Format(format, letter, gigabytes);
            combo->InsertString(count, entry);
        }
        // With C and E fixed and D a CD drive, C gets position 0 and E position 1.
        g_RecordDriveLetters[count] = letter;
        ++count;
    }
    return count;
}
