// Registration-server answers: the masked head, as many masked records as
// the head announces and the bytes hold, and the node each client makes of
// a record (the FTP query's or the UDP client's, with its conversion of the
// address and MAC texts). Every text of a node ends inside its field; a
// record sent back in our own request reads back the same.
//
// Input: a mode byte (bit 0: the FTP client's node, else the UDP client's),
// then the answer as received, head first.
#include "FuzzSupport.h"

#include "orbisk/NlxProtocol.h"

#include <algorithm>
#include <cctype>

namespace {

template <size_t N>
bool SameText(const char (&a)[N], const char (&b)[N])
{
    return std::strncmp(a, b, N) == 0;
}

void CheckNode(const NLX_NODE& node, bool ftp)
{
    FUZZ_CHECK(FuzzTerminated(node.serverAddress, sizeof(node.serverAddress)));
    FUZZ_CHECK(FuzzTerminated(node.identifier, sizeof(node.identifier)));
    FUZZ_CHECK(FuzzTerminated(node.model, sizeof(node.model)));
    FUZZ_CHECK(FuzzTerminated(node.name, sizeof(node.name)));
    FUZZ_CHECK(FuzzTerminated(node.serial, sizeof(node.serial)));
    FUZZ_CHECK(FuzzTerminated(node.macText, sizeof(node.macText)));
    FUZZ_CHECK(FuzzTerminated(node.addressText, sizeof(node.addressText)));
    for (char c : node.macText)
        FUZZ_CHECK(ftp ? !std::islower(static_cast<unsigned char>(c)) : !std::isupper(static_cast<unsigned char>(c)));
}

// Our request carrying the record reads back as the record.
void CheckRequestReadBack(const tagNlxRecord& record, uint32_t startIndex, uint8_t mask)
{
    if (mask == 0)
        mask = 0x6B;
    uint8_t request[kNlxHeadSize + kNlxFtpBodySize];
    const int n = BuildNlxRequest(request, sizeof(request), NlxTransport::Ftp, kNlxModelRecorderTree << 16, record,
                                  startIndex, kNlxFtpBatch, mask);
    FUZZ_CHECK(n == kNlxHeadSize + kNlxFtpBodySize);
    tagNlxHead head;
    FUZZ_CHECK(ReadNlxHead(request, size_t(n), head));
    FUZZ_CHECK(head.startMark == kNlxMark && head.secondMark == kNlxMark && head.kind == kNlxKindSearch);
    FUZZ_CHECK(head.mask == mask && head.modelWord == (kNlxModelRecorderTree << 16));
    FUZZ_CHECK(head.fieldBits == NlxFieldBits(record) && head.bodyLength == uint32_t(kNlxFtpBodySize));
    FUZZ_CHECK(head.startIndex == startIndex && head.count == kNlxFtpBatch);
    tagNlxRecord back;
    FUZZ_CHECK(ReadNlxRecord(request + kNlxHeadSize, kNlxRecordSize, mask, back));
    FUZZ_CHECK(SameText(back.identifier, record.identifier) && SameText(back.model, record.model));
    FUZZ_CHECK(SameText(back.textC, record.textC) && SameText(back.name, record.name));
    FUZZ_CHECK(SameText(back.serial, record.serial) && SameText(back.macText, record.macText));
    FUZZ_CHECK(SameText(back.addressText, record.addressText) && SameText(back.searchText1, record.searchText1));
    FUZZ_CHECK(back.word1 == record.word1 && back.word2 == record.word2 && back.word3 == record.word3 &&
               back.word4 == record.word4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput in(data, size);
    const bool ftp = in.Byte() & 1;
    CExactCopy answer(in.Rest());

    tagNlxHead head;
    const bool read = ReadNlxHead(answer.data(), answer.size(), head);
    FUZZ_CHECK(read == (answer.size() >= size_t(kNlxHeadSize)));
    if (!read)
        return 0;
    FUZZ_CHECK(head.mask == answer.data()[kNlxMaskOffset]);

    // Both clients take no more records than were asked for.
    const size_t held = (answer.size() - kNlxHeadSize) / kNlxRecordSize;
    const size_t records = std::min<size_t>({head.count, held, ftp ? kNlxFtpBatch : kNlxUdpBatch});
    for (size_t i = 0; i < records; ++i) {
        CExactCopy raw(answer.data() + kNlxHeadSize + i * kNlxRecordSize, kNlxRecordSize);
        tagNlxRecord record;
        FUZZ_CHECK(!ReadNlxRecord(raw.data(), kNlxRecordSize - 1, head.mask, record));
        FUZZ_CHECK(ReadNlxRecord(raw.data(), raw.size(), head.mask, record));
        NLX_NODE node;
        if (ftp) {
            MakeNlxNodeFtp(record, "registration.example", node);
        } else {
            MakeNlxNodeUdp(record, "10.0.0.1", node);
            ConvertNlxNode(node);
        }
        CheckNode(node, ftp);
        CheckRequestReadBack(record, head.startIndex, head.mask);
    }
    return 0;
}
