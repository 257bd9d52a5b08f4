// The site file "zdvr.info": the operator's folders, recorders and
// registration-server nodes, shared with the configuration and live
// monitoring programs. Fixed-size little-endian records; every offset
// below is read by the other programs, so none may move.
//
//   tagSiteFileHeader   132 bytes, then
//   FILE_NODE           1064 bytes per folder or recorder, then
//   FILE_DOX_NODE       164 bytes per registration-server node.
//
// The structs are the in-memory form with the file's field order; bytes
// go in and out only through DecodeXxx (a CByteReader) and EncodeXxx, so
// the host's byte order never reaches the file.
#pragma once

#include <cstddef>
#include <cstdint>

class CByteReader;

constexpr uint32_t kSiteVersion0 = 0x1000000;  // passwords in clear
constexpr uint32_t kSiteVersion1 = 0x1000001;  // passwords masked
constexpr uint32_t kSiteVersion2 = 0x1000002;  // port 3, model, software version
constexpr uint32_t kSiteVersion = 0x1000003;   // 128-byte address, saved-password flags

constexpr uint32_t kSiteHeaderSize = 132;
constexpr uint32_t kFileNodeSize = 1064;
constexpr uint32_t kFileDoxNodeSize = 164;
constexpr int kLastCamSlots = 3;
constexpr int kLoginTableSize = 10;
constexpr uint32_t kDefaultPort3 = 8405;

// Every field sits at its natural alignment, so the structs need no
// packing; the asserts hold the file's offsets.

struct LastCamInfo {
    uint32_t nodeNo;  // record number of the recorder; 0 = empty slot
    char serial[24];
    uint8_t mac[6];
    uint8_t unused[2];
};
static_assert(sizeof(LastCamInfo) == 36, "LastCamInfo is 36 bytes");
static_assert(offsetof(LastCamInfo, mac) == 28, "LastCamInfo MAC at 28");

struct tagSiteFileHeader {
    uint32_t version;
    uint32_t headerSize;
    LastCamInfo lastCam[kLastCamSlots];
    uint32_t nodeSize;
    uint32_t nodeCount;
    uint32_t doxNodeSize;
    uint32_t doxNodeCount;
};
static_assert(sizeof(tagSiteFileHeader) == kSiteHeaderSize, "header is 132 bytes");
static_assert(offsetof(tagSiteFileHeader, lastCam) == 8, "slots at 8");
static_assert(offsetof(tagSiteFileHeader, nodeSize) == 116, "record size at 116");
static_assert(offsetof(tagSiteFileHeader, doxNodeCount) == 128, "server count at 128");

struct tagSiteLogin {
    char user[16];
    char password[16];  // masked in the file, in clear in memory; may fill all 16
};
static_assert(sizeof(tagSiteLogin) == 32, "a login entry is 32 bytes");

// A FILE_NODE seen from its serial on: the part the record comparisons
// look at.
struct FileItemType {
    char serial[24];
    uint32_t ip;  // most significant byte = first octet
    uint8_t mac[6];
    char address[128];  // host name or dotted address
    uint8_t reserved[2];
    uint32_t passwordSaved[3];
    tagSiteLogin login0;
    tagSiteLogin logins1[kLoginTableSize];
    tagSiteLogin logins2[kLoginTableSize];
    uint32_t port1;  // live monitoring
    uint32_t port2;  // playback
    uint32_t port3;  // settings
    char model[16];
    char swVersion[32];
};
static_assert(sizeof(FileItemType) == 908, "FileItemType is 908 bytes");
static_assert(offsetof(FileItemType, mac) == 28, "MAC at 28 of the view");
static_assert(offsetof(FileItemType, address) == 34, "address at 34 of the view");
static_assert(offsetof(FileItemType, port3) == 856, "port 3 at 856 of the view");

struct FILE_NODE {
    uint32_t nodeNo;
    uint32_t parentNo;  // 0 = the root of the recorder list
    char name[50];
    uint8_t folder;
    uint8_t dialOut;
    char phone[64];
    char dialIn[16];
    uint8_t reserved[16];
    FileItemType item;
};
static_assert(sizeof(FILE_NODE) == kFileNodeSize, "FILE_NODE is 1064 bytes");
static_assert(offsetof(FILE_NODE, item) == 156, "serial at 156");
static_assert(offsetof(FILE_NODE, item) + offsetof(FileItemType, address) == 190, "address at 190");
static_assert(offsetof(FILE_NODE, item) + offsetof(FileItemType, passwordSaved) == 320, "flags at 320");
static_assert(offsetof(FILE_NODE, item) + offsetof(FileItemType, login0) == 332, "slot 0 at 332");
static_assert(offsetof(FILE_NODE, item) + offsetof(FileItemType, logins1) == 364, "slot 1 at 364");
static_assert(offsetof(FILE_NODE, item) + offsetof(FileItemType, logins2) == 684, "slot 2 at 684");
static_assert(offsetof(FILE_NODE, item) + offsetof(FileItemType, port1) == 1004, "ports at 1004");
static_assert(offsetof(FILE_NODE, item) + offsetof(FileItemType, model) == 1016, "model at 1016");

struct FILE_DOX_NODE {
    uint32_t nodeNo;
    uint32_t parentNo;  // 0 = the registration-server root
    char name[50];
    uint8_t dialOut;
    uint8_t regServer;
    uint8_t regGroup;
    char address[64];  // the registration server's address
    char groupId[16];
    uint8_t reserved[16];
    uint8_t tail[7];  // carries nothing; files from the 0x1000001 upgrade hold 8405 at 160
};
static_assert(sizeof(FILE_DOX_NODE) == kFileDoxNodeSize, "FILE_DOX_NODE is 164 bytes");
static_assert(offsetof(FILE_DOX_NODE, address) == 61, "server address at 61");
static_assert(offsetof(FILE_DOX_NODE, groupId) == 125, "group ID at 125");
static_assert(offsetof(FILE_DOX_NODE, tail) == 157, "unused tail at 157");

// The identity the tree hands out for the last camera.
struct CAM_SERIAL_MAC_INFO {
    char serial[24];
    uint8_t mac[6];
    uint8_t unused[2];
    uint32_t ip;
};
static_assert(sizeof(CAM_SERIAL_MAC_INFO) == 36, "CAM_SERIAL_MAC_INFO is 36 bytes");

// A fresh header: current version, empty slots, no records.
tagSiteFileHeader NewSiteFileHeader();

bool DecodeSiteHeader(CByteReader& reader, tagSiteFileHeader& out);
void EncodeSiteHeader(const tagSiteFileHeader& header, uint8_t out[kSiteHeaderSize]);
bool DecodeFileNode(CByteReader& reader, FILE_NODE& out);
void EncodeFileNode(const FILE_NODE& node, uint8_t out[kFileNodeSize]);
bool DecodeFileDoxNode(CByteReader& reader, FILE_DOX_NODE& out);
void EncodeFileDoxNode(const FILE_DOX_NODE& node, uint8_t out[kFileDoxNodeSize]);

// The password mask, the same in every program that reads the file: a
// 16-byte key of the record's MAC, the MAC again and its first four bytes,
// XORed over the password. Masking and unmasking are one operation.
void MaskPassword(uint8_t password[16], const uint8_t mac[6]);
inline void MaskPassword(char password[16], const uint8_t mac[6])
{
    MaskPassword(reinterpret_cast<uint8_t*>(password), mac);
}
// Masks (or unmasks) every login of a record whose user name is not
// empty: slot 0 and each table entry up to the first empty user name.
void MaskLogins(FileItemType& item);
// Clears a login table from its first empty user name on.
void TrimLoginTable(tagSiteLogin table[kLoginTableSize]);

// Length of a fixed text field up to its first zero.
size_t FieldLength(const char* field, size_t size);
bool FieldEmpty(const char* field);
bool FieldsEqual(const char* a, const char* b, size_t size);
bool MacIsZero(const uint8_t mac[6]);
// "%02x:%02x:%02x:%02x:%02x:%02x"
void FormatMac(const uint8_t mac[6], char out[18]);
// A MAC text read as "%x:%x:%x:%x:%x:%x" (either case), at most size
// characters of it: the parts read go into mac from the first on, the
// others stay; returns how many were read (6 for a whole MAC).
int ParseMacText(const char* text, size_t size, uint8_t mac[6]);
// Copies text into a fixed field, cut to size - 1 characters, zero-filled.
void SetField(char* field, size_t size, const char* text);

// What a site-file record is compared with: a recorder of the tree.
struct SiteRecordKey {
    const char* serial = nullptr;   // char[24]
    const uint8_t* mac = nullptr;   // byte[6]
    const char* address = nullptr;  // char[128]
    uint32_t port3 = 0;
    bool addressNeedsPort3 = false;  // the site tree's form also compares port 3
};

// Serials when both are non-empty; else MACs when both are not all zero
// (different MACs: no match); else equal non-empty address texts (with
// equal port 3 in the site tree's form); else no match.
bool ComparUlmo(const FileItemType& rec, const SiteRecordKey& key);
// As above, with IPv4 addresses above 0 in place of the address texts.
bool ComparUlmo(const FileItemType& rec, const CAM_SERIAL_MAC_INFO& cam);
// Serials when both are non-empty; else MACs when both are not all zero.
bool CompareCAM(const FileItemType& rec, const LastCamInfo& slot);
