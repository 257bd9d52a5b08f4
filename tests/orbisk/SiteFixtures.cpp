/*
 * Builds site files in memory and gives tests the folder and file helpers they need to store and
 * inspect them. SiteFileBytes writes a 132-byte header and appends what RecordBytes and DoxBytes
 * return; both start from a zeroed buffer and drop fields in at fixed offsets, so a field left
 * unset reads as zero. CFaultyStorage passes its calls on to the stdio storage until a test sets
 * one of its flags.
 */
#include "SiteFixtures.h"

#include "protocol/ByteWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

// POSIX calls rather than std::filesystem, which the Winelib build's
// short wchar_t breaks.
CTempFolder::CTempFolder()
{
    // An empty TMPDIR counts as unset; otherwise the folder would land in the root.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sitefile-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated buffer
    // and not the string itself.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    m_path = mkdtemp(buffer.data());
}

CTempFolder::~CTempFolder()
{
    RemoveTree(m_path);
}

// Whether opendir succeeds decides the case: a folder is emptied by recursion and then removed,
// anything else is unlinked.
void RemoveTree(const std::string& path)
{
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            // Following "." would recurse without end, and ".." would climb out of the tree.
            if (name != "." && name != "..")
                RemoveTree(path + "/" + name);
        }
        closedir(dir);
        // rmdir takes only an empty folder, so it comes after the loop.
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

void MakeFolder(const std::string& path)
{
    mkdir(path.c_str(), 0700);
}

std::vector<std::string> FolderFiles(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    // readdir promises no order; sorting lets a test compare against a fixed list. A missing
    // folder gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, the same as an empty file; Exists tells
    // the two apart.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

uint32_t LE32(const std::vector<uint8_t>& b, size_t o)
{
    // at() throws past the end. The bytes 03 00 00 01 give 0x01000003.
    return uint32_t(b.at(o)) | uint32_t(b.at(o + 1)) << 8 | uint32_t(b.at(o + 2)) << 16 | uint32_t(b.at(o + 3)) << 24;
}

void PutLE32At(std::vector<uint8_t>& b, size_t o, uint32_t v)
{
    if (!CByteWriter(b.data(), b.size()).PatchLE32(o, v))
        throw std::out_of_range("PutLE32At: no word at that offset");
}

std::string TextAt(const std::vector<uint8_t>& b, size_t o, size_t size)
{
    std::string s;
    // Stops at the first zero or after size bytes, so a field filled to its last byte needs no
    // terminator.
    for (size_t i = 0; i < size && b.at(o + i); ++i)
        s += char(b[o + i]);
    return s;
}

std::string Masked(const std::string& password, const uint8_t mac[6])
{
    std::string out(16, '\0');
    std::memcpy(&out[0], password.data(), std::min<size_t>(16, password.size()));
    // The zero padding is masked too: a two-letter password leaves mac[2] itself in byte 2.
    // Masking twice gives the clear text back.
    for (int i = 0; i < 16; ++i)
        out[i] = char(uint8_t(out[i]) ^ mac[i < 12 ? i % 6 : i - 12]);
    return out;
}

namespace {

// Writes no terminator and relies on the zeroed buffer for it; the caller must keep the text
// inside its field.
void PutText(std::vector<uint8_t>& b, size_t o, const std::string& text)
{
    std::memcpy(b.data() + o, text.data(), text.size());
}

void PutLogin(std::vector<uint8_t>& b, size_t o, const FixtureLogin& login, const uint8_t mac[6], bool mask)
{
    // Without a user the whole 32-byte slot stays zero, with no masked padding in it.
    if (login.user.empty())
        return;
    PutText(b, o, login.user);
    std::string password = login.password;
    password.resize(16, '\0');
    PutText(b, o + 16, mask ? Masked(password, mac) : password);
}

}  // namespace

std::vector<uint8_t> RecordBytes(const FixtureRecord& r, uint32_t version, size_t recordSize)
{
    // Every offset below fits in 1064 bytes, so a shorter recordSize is cut only at the end, after
    // all fields are in place.
    std::vector<uint8_t> b(std::max<size_t>(recordSize, 1064), 0);
    PutLE32At(b, 0, r.nodeNo);
    PutLE32At(b, 4, r.parentNo);
    PutText(b, 8, r.name);
    b[58] = r.folder;
    PutText(b, 156, r.serial);
    PutLE32At(b, 180, r.ip);
    std::memcpy(&b[184], r.mac, 6);
    PutText(b, 190, r.address);
    bool mask = version != 0x1000000;
    bool current = version == 0x1000003;
    // Each list has room for ten logins of 32 bytes, for example 364 + 320 = 684; an eleventh
    // would overwrite what follows.
    size_t login0 = current ? 332 : 214, logins1 = current ? 364 : 246, logins2 = current ? 684 : 566;
    PutLogin(b, login0, r.login0, r.mac, mask);
    for (size_t i = 0; i < r.logins1.size(); ++i)
        PutLogin(b, logins1 + 32 * i, r.logins1[i], r.mac, mask);
    for (size_t i = 0; i < r.logins2.size(); ++i)
        PutLogin(b, logins2 + 32 * i, r.logins2[i], r.mac, mask);
    size_t ports = current ? 1004 : 888;
    PutLE32At(b, ports, r.port1);
    PutLE32At(b, ports + 4, r.port2);
    if (version >= 0x1000002) {
        PutLE32At(b, ports + 8, r.port3);
        PutText(b, ports + 12, r.model);
        PutText(b, ports + 28, r.swVersion);
    }
    if (current) {
        // These three words fill 320 to 331, right before the first login at 332.
        for (int i = 0; i < 3; ++i)
            PutLE32At(b, 320 + 4 * i, r.saved[i]);
    }
    b.resize(recordSize);
    return b;
}

std::vector<uint8_t> DoxBytes(const FixtureDox& d, size_t recordSize)
{
    std::vector<uint8_t> b(std::max<size_t>(recordSize, 164), 0);
    PutLE32At(b, 0, d.nodeNo);
    PutLE32At(b, 4, d.parentNo);
    PutText(b, 8, d.name);
    b[59] = d.regServer;
    b[60] = d.regGroup;
    PutText(b, 61, d.address);
    PutText(b, 125, d.groupId);
    b.resize(recordSize);
    return b;
}

std::vector<uint8_t> SiteFileBytes(uint32_t version, const std::vector<FixtureRecord>& records,
                                   const std::vector<FixtureDox>& doxes, uint32_t nodeSize, uint32_t doxSize)
{
    std::vector<uint8_t> b(132, 0);
    PutLE32At(b, 0, version);
    PutLE32At(b, 4, 132);
    PutLE32At(b, 116, nodeSize);
    PutLE32At(b, 120, uint32_t(records.size()));
    PutLE32At(b, 124, doxSize);
    PutLE32At(b, 128, uint32_t(doxes.size()));
    for (const FixtureRecord& r : records) {
        // Version 0x1000000 records are 1064 bytes whatever nodeSize says, though the header still
        // carries nodeSize.
        std::vector<uint8_t> rec = RecordBytes(r, version, version == 0x1000000 ? 1064 : nodeSize);
        b.insert(b.end(), rec.begin(), rec.end());
    }
    for (const FixtureDox& d : doxes) {
        std::vector<uint8_t> rec = DoxBytes(d, doxSize);
        b.insert(b.end(), rec.begin(), rec.end());
    }
    return b;
}

// On the failing path the file at path is never touched, and half of the bytes stay behind in the
// temporary file.
bool CFaultyStorage::ReplaceFile(const std::string& path, const std::string& tempPath,
                                 const std::vector<uint8_t>& bytes)
{
    if (!failReplace)
        return CStdioSiteStorage::ReplaceFile(path, tempPath, bytes);
    // The process dies half-way through the temporary file.
    FILE* f = std::fopen(tempPath.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size() / 2, f);
        std::fclose(f);
    }
    return false;
}

// Unlike a failed ReplaceFile, a failed patch writes nothing at all.
bool CFaultyStorage::WriteAt(const std::string& path, uint64_t offset, const void* data, size_t n)
{
    return failWriteAt ? false : CStdioSiteStorage::WriteAt(path, offset, data, n);
}
