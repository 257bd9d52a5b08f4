// Site files of every version, built byte by byte at the offsets the other
// programs read, and a temporary folder that holds them.
#pragma once

#include "orbisk/SiteStorage.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool Exists(const std::string& path);
void RemoveTree(const std::string& path);
void MakeFolder(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> FolderFiles(const std::string& path);

uint32_t LE32(const std::vector<uint8_t>& b, size_t offset);
void PutLE32At(std::vector<uint8_t>& b, size_t offset, uint32_t value);
std::string TextAt(const std::vector<uint8_t>& b, size_t offset, size_t size);

struct FixtureLogin {
    std::string user;
    std::string password;  // in clear
};

// One record of any version.
struct FixtureRecord {
    uint32_t nodeNo = 0;
    uint32_t parentNo = 0;
    std::string name;
    bool folder = false;
    std::string serial;
    uint32_t ip = 0;
    uint8_t mac[6] = {};
    std::string address;
    FixtureLogin login0;
    std::vector<FixtureLogin> logins1;
    std::vector<FixtureLogin> logins2;
    uint32_t port1 = 0, port2 = 0, port3 = 0;  // port 3 from version 0x1000002 on
    std::string model, swVersion;              // from version 0x1000002 on
    uint32_t saved[3] = {};                    // version 0x1000003 only

    FixtureRecord() = default;
    FixtureRecord(uint32_t no, uint32_t parent, std::string text, bool isFolder)
        : nodeNo(no), parentNo(parent), name(std::move(text)), folder(isFolder) {}
};

struct FixtureDox {
    uint32_t nodeNo = 0, parentNo = 0;
    std::string name;
    bool regServer = false, regGroup = false;
    std::string address, groupId;

    FixtureDox() = default;
    FixtureDox(uint32_t no, uint32_t parent, std::string text, bool server, bool group, std::string host,
               std::string id)
        : nodeNo(no), parentNo(parent), name(std::move(text)), regServer(server), regGroup(group),
          address(std::move(host)), groupId(std::move(id)) {}
};

// The mask, written out independently of the library: MAC, MAC, MAC[0..3].
std::string Masked(const std::string& password, const uint8_t mac[6]);

// Record bytes in the layout of `version`; passwords masked unless the
// version is 0x1000000. recordSize pads (or is the stride of) each record.
std::vector<uint8_t> RecordBytes(const FixtureRecord& r, uint32_t version, size_t recordSize);
std::vector<uint8_t> DoxBytes(const FixtureDox& d, size_t recordSize = 164);
// A whole file.
std::vector<uint8_t> SiteFileBytes(uint32_t version, const std::vector<FixtureRecord>& records,
                                   const std::vector<FixtureDox>& doxes = {}, uint32_t nodeSize = 1064,
                                   uint32_t doxSize = 164);

// A storage whose whole-file writes and patches can be made to fail the
// way a full disk or a crash would: part of the bytes reach the temporary
// file, then the write stops.
class CFaultyStorage : public CStdioSiteStorage {
public:
    bool failReplace = false;
    bool failWriteAt = false;
    bool ReplaceFile(const std::string& path, const std::string& tempPath,
                     const std::vector<uint8_t>& bytes) override;
    bool WriteAt(const std::string& path, uint64_t offset, const void* data, size_t n) override;
};
