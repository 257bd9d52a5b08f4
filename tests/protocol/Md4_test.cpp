/*
 * Checks the MD4 digest against published vectors, then the parts around it: the fixed 16-byte
 * credential field, the padding and the bit functions. The tests compare digests as lowercase hex
 * text, so a failure prints something readable. One test runs many digests in parallel to show
 * that calls do not disturb each other.
 */
#include "support/Gtest.h"
#include "protocol/Md4.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The high half of each byte comes first, so 0xA5 gives "a5", the notation of the expected
// digests.
std::string Hex(const uint8_t d[16])
{
    static const char* kDigits = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        s += kDigits[d[i] >> 4];
        s += kDigits[d[i] & 15];
    }
    return s;
}

// The length comes from size(), so zero bytes inside the text are digested too; the credential
// tests need that for their zero padding.
std::string DigestOf(const std::string& text)
{
    uint8_t d[16];
    MD4Digest(text.data(), text.size(), d);
    return Hex(d);
}

struct Rfc1320Case {
    const char* message;
    const char* digest;
};

// The test suite of RFC 1320, appendix A.5.
const Rfc1320Case kRfc1320[] = {
    {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
    {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
    {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
    {"message digest", "d9130a8164549fe818874806e1c7014b"},
    {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "043f8582f241db351ce627e153e7f0e4"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "e33b4ddc9c38f2199c3e7b164fcc0536"},
};

TEST(Md4, MatchesRfc1320Suite)
{
    for (const auto& c : kRfc1320)
        EXPECT_EQ(DigestOf(c.message), c.digest) << "message \"" << c.message << "\"";
}

// An empty text is padded to 16 zero bytes before it is digested, so the result differs from the
// digest of an empty message.
TEST(Md4, EmptyCredentialFieldIsDigestOfSixteenZeros)
{
    uint8_t field[16];
    DigestField("", field);
    const std::string zeros(16, '\0');
    EXPECT_EQ(Hex(field), DigestOf(zeros));
    EXPECT_NE(Hex(field), "31d6cfe0d16ae931b73c59d7e0c089c0");
}

TEST(Md4, CredentialFieldTakesFirstSixteenBytes)
{
    uint8_t a[16], b[16], c[16];
    DigestField("0123456789abcdef", a);           // exactly 16, no terminator
    DigestField("0123456789abcdefEXTRA", b);       // cut at 16
    DigestField("admin", c);
    EXPECT_EQ(Hex(a), Hex(b));
    EXPECT_EQ(Hex(a), DigestOf("0123456789abcdef"));
    EXPECT_EQ(Hex(c), DigestOf(std::string("admin") + std::string(11, '\0')));
}

TEST(Md4, PadEndsOnBlockBoundaryWithBitLength)
{
    // The lengths sit around the block edge. The padding needs at least 9 bytes, one for 0x80 and
    // eight for the length: 55 + 9 = 64 still fits one block, while 56 + 9 = 65 spills over and
    // pads to 128.
    for (size_t len : {0u, 16u, 55u, 56u, 63u, 64u, 119u}) {
        // 72 spare bytes are the worst case, 9 + 63: a length of 56 grows to 128.
        std::vector<uint8_t> buf(len + 72, 0xEE);
        const size_t padded = MD4Pad(buf.data(), len);
        EXPECT_EQ(padded % 64, 0u) << len;
        EXPECT_GE(padded, len + 9) << len;
        EXPECT_EQ(buf[len], 0x80) << len;
        // The bit count is 64 bits wide with its low word first; 119 bytes give 952 there and 0 in
        // the upper word.
        EXPECT_EQ(LoadLE32(buf.data() + padded - 8), len * 8) << len;
        EXPECT_EQ(LoadLE32(buf.data() + padded - 4), 0u) << len;
    }
}

// The digest keeps no shared state: threads digesting different texts at
// the same time, without DigestLock, each get their own text's digest.
TEST(Md4, ConcurrentDigestsWithoutTheLockAreCorrect)
{
    const std::vector<std::string> texts = {
        "message digest", "abc", std::string(119, 'q'), "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
        "", "a", std::string(64, '\xA5'), "abcdefghijklmnopqrstuvwxyz"};
    // The expected digests are made on this thread before the others start.
    std::vector<std::string> expected;
    for (const std::string& t : texts)
        expected.push_back(DigestOf(t));
    std::vector<std::thread> threads;
    std::vector<int> wrong(texts.size(), 0);
    for (size_t t = 0; t < texts.size(); ++t) {
        // t is captured by value because the loop changes it while the threads run. Each thread
        // writes only its own element of wrong, so the counters need no lock.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 4000; ++i) {
                uint8_t d[16];
                MD4Digest(texts[t].data(), texts[t].size(), d);
                if (Hex(d) != expected[t])
                    ++wrong[t];
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (size_t t = 0; t < texts.size(); ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

TEST(Md4, RoundFunctionsAndRotate)
{
    EXPECT_EQ(MD4Rotl(0x80000001u, 1), 0x00000003u);
    // Bits set in the first argument choose from the second, clear bits from the third: 1234 from
    // one, DEF0 from the other.
    EXPECT_EQ(MD4F(0xFFFF0000u, 0x12345678u, 0x9ABCDEF0u), 0x1234DEF0u);
    EXPECT_EQ(MD4G(0xFF00FF00u, 0xF0F0F0F0u, 0x0000FFFFu), 0xF000FFF0u);  // bitwise majority
    EXPECT_EQ(MD4H(1, 2, 4), 7u);
    uint8_t b[8];
    StoreLE64(b, 0x11223344u);
    EXPECT_EQ(0, std::memcmp(b, "\x44\x33\x22\x11\0\0\0\0", 8));
}

}  // namespace
