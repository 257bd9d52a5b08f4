// The registration-server protocol. Recorders with changing addresses
// report to a registration server; the site explorer asks it for the
// recorders of a group, by identifier, serial or MAC text. A request is a
// 40-byte head and one record; an answer is a head and `count` records of
// 580 bytes. Words are little-endian, texts zero-padded fixed fields.
//
// Both directions are masked: every byte except byte 13 is combined by
// exclusive or with a mask byte, which byte 13 carries. This is the
// obfuscation the server expects, not protection: anyone can unmask a
// message, so nothing secret may travel in it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kNlxHeadSize = 40;
constexpr int kNlxRecordSize = 580;   // an answer record
constexpr int kNlxFtpBodySize = 596;  // a request body over FTP
constexpr int kNlxUdpBodySize = 592;  // a request body over UDP
constexpr int kNlxMaskOffset = 13;
constexpr uint32_t kNlxMark = 0xFFFFFFFF;
constexpr uint8_t kNlxKindSearch = 32;
constexpr uint16_t kNlxUdpPort = 6839;
constexpr uint16_t kNlxFtpPort = 21;
constexpr uint32_t kNlxFtpBatch = 20;
constexpr uint32_t kNlxUdpBatch = 100;
// Model numbers of a request: the site tree of recorders asks with 1282,
// other trees with 1281; the UDP client's model word is fixed.
constexpr uint32_t kNlxModelRecorderTree = 1282;
constexpr uint32_t kNlxModelOtherTree = 1281;
constexpr uint32_t kNlxUdpModelWord = 0x05010000;

// Which search fields a request fills.
enum : uint32_t {
    NLX_FIELD_IDENTIFIER = 1u << 0,
    NLX_FIELD_SERIAL = 1u << 4,
    NLX_FIELD_MAC = 1u << 5,
    NLX_FIELD_TEXT2 = 1u << 7,
    NLX_FIELD_TEXT1 = 1u << 8,
};

enum class NlxTransport { Ftp, Udp };

struct tagNlxHead {
    uint32_t startMark;
    uint32_t modelWord;  // request: the model number shifted left 16 bits
    uint32_t secondMark;
    uint8_t kind;
    uint8_t mask;
    uint32_t fieldBits;
    uint32_t bodyLength;
    uint32_t total;       // answer: records that match
    uint32_t startIndex;  // index of the first record wanted / sent
    uint32_t count;       // records wanted / records that follow
};

// One record in table order; a request fills identifier, serial and MAC
// text, an answer everything up to search text 1.
struct tagNlxRecord {
    char identifier[68];
    char model[16];
    char textC[128];
    char name[256];
    char serial[32];
    char macText[24];      // "%02x:%02x:%02x:%02x:%02x:%02x"
    char addressText[24];  // dotted IPv4 address
    uint32_t word1;
    uint32_t word2;
    uint32_t word3;
    uint32_t word4;
    char searchText1[16];
    char searchText2[16];
};

// A query as the site-explorer dialogs hand it to the query thread.
struct tagNlxQuery {
    tagNlxRecord record;
    char serverAddress[24];
    uint32_t modelNo;  // kNlxModelRecorderTree or kNlxModelOtherTree
};

// One answer as handed to the dialogs and the device tree: a zero-filled
// heap block that the receiver frees. Every text ends with a zero byte.
struct NLX_NODE {
    char serverAddress[64];  // FTP: the server asked; UDP: the datagram's sender
    char identifier[68];
    char model[16];
    char name[256];
    char serial[32];
    char macText[24];  // FTP: capitals; UDP: small letters
    char addressText[24];
    uint32_t address;  // UDP only: first octet most significant
    uint32_t word1;    // UDP only
    uint8_t mac[6];    // UDP only
};
static_assert(sizeof(NLX_NODE) == 500, "registration-server node");

// Combines every byte except byte 13 with the mask and writes the mask at
// byte 13 (the whole message, head first).
void MaskNlxMessage(uint8_t* message, size_t size, uint8_t mask);
// Combines every byte with the mask (an answer record).
void XorNlxBytes(uint8_t* data, size_t size, uint8_t mask);

// Field bits of the filled search fields of a record.
uint32_t NlxFieldBits(const tagNlxRecord& record);

// Builds and masks a search request: head and the FTP (596) or UDP (592)
// body. Returns the bytes written, 0 when size is too small.
int BuildNlxRequest(uint8_t* out, size_t size, NlxTransport transport, uint32_t modelWord, const tagNlxRecord& record,
                    uint32_t startIndex, uint32_t count, uint8_t mask);

// Unmasks (with the mask from byte 13) and reads a received head; false
// when fewer than 40 bytes are given.
bool ReadNlxHead(const uint8_t* data, size_t size, tagNlxHead& out);
// Unmasks and reads a received answer record; false when fewer than 580
// bytes are given.
bool ReadNlxRecord(const uint8_t* data, size_t size, uint8_t mask, tagNlxRecord& out);

// The node of an answer record, as the FTP query fills it.
void MakeNlxNodeFtp(const tagNlxRecord& record, const char* serverAddress, NLX_NODE& out);
// The node of an answer record, as the UDP client fills it (texts and
// word 1; ConvertNlxNode then adds the numbers).
void MakeNlxNodeUdp(const tagNlxRecord& record, const char* senderAddress, NLX_NODE& out);
// Address text to the address value, MAC text (lower-cased first) to the
// six MAC bytes.
void ConvertNlxNode(NLX_NODE& node);

// A new mask byte for a request, derived from a time value; never 0.
uint8_t NlxMaskFromTime(uint64_t ticks);
// The UDP client's fixed mask byte.
constexpr uint8_t kNlxUdpMask = 0x5A;
