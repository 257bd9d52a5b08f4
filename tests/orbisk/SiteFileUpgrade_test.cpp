/*
 * Checks that site files of older layouts are rewritten in the current one, and that files which
 * cannot be upgraded are handled without losing their bytes. Fixture builders make a folder, a
 * recorder and a server, which are serialised for a chosen version, often damaged at a known
 * offset, and written to a temporary folder. The upgrade is then run by kind number, by explicit
 * path or directly on a byte vector, and the result is judged by its return code, its notices and
 * the bytes at fixed offsets. Expected offsets are written as header size plus record index times
 * record size plus field offset.
 */
#include "orbisk/SiteFileUpgrade.h"

#include "SiteFixtures.h"
#include "orbisk/SiteStorage.h"
#include "support/Gtest.h"

#include <cstring>
#include <ostream>

namespace {

const uint8_t kMac[6] = {0x00, 0x1c, 0xa7, 0xaa, 0xbb, 0xcc};

// RecordNotice is a free function with no fixture to write to, so what it hears goes into these
// two globals. Notices other than kKeptAside land in g_later. SetUp clears both, or one test would
// count another's notices.
std::vector<std::string> g_notices;
std::vector<std::string> g_later;
void RecordNotice(SiteFileNotice what, const std::string& path)
{
    (what == SiteFileNotice::kKeptAside ? g_notices : g_later).push_back(path);
}

class SiteFileUpgradeTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetSiteFilePath(2, site);
        SetSiteFileNotice(RecordNotice);
        g_notices.clear();
        g_later.clear();
    }
    void TearDown() override
    {
        SetSiteStorage(nullptr);
        SetSiteFileNotice(nullptr);
    }

    // Must stay declared before site, whose initializer asks this folder for a path; members are
    // built in declaration order.
    CTempFolder folder;
    std::string site = folder.Path("zdvr.info");
};

FixtureRecord Folder()
{
    FixtureRecord f;
    f.nodeNo = 1;
    f.name = "Branch";
    f.folder = true;
    return f;
}

// Sits inside the folder with number 1. Port 3 is 9000, unlike the 8405 and 80 that upgrades fill
// in, so a test can tell a kept port from a supplied one.
FixtureRecord Recorder()
{
    FixtureRecord r;
    r.nodeNo = 2;
    r.parentNo = 1;
    r.name = "Gate";
    r.serial = "SN-77";
    r.ip = 0xC0A8000A;
    std::memcpy(r.mac, kMac, 6);
    r.address = "gate.example";
    r.login0 = {"admin", "0123456789abcdef"};  // a full 16-byte password
    r.logins1 = {{"play", "pb"}, {"guest", "g"}};
    r.logins2 = {{"live", "lv"}};
    r.port1 = 8401;
    r.port2 = 8402;
    r.port3 = 9000;
    r.model = "X16";
    r.swVersion = "3.0";
    return r;
}

FixtureDox Server()
{
    FixtureDox d;
    d.nodeNo = 1;
    d.name = "NLX-A";
    d.regServer = true;
    d.address = "nlx.example";
    return d;
}

// Takes all 16 bytes instead of stopping at a zero, because a masked password is binary and may
// contain one. The at() call throws if the field starts beyond the end of a short file.
std::string MaskedAt(const std::vector<uint8_t>& b, size_t offset)
{
    return std::string(reinterpret_cast<const char*>(&b.at(offset)), 16);
}

// Holds what differs between the starting versions; the other expectations in the test are the
// same for each of them.
struct VersionCase {
    uint32_t version;
    uint32_t port3;         // what port 3 becomes
    const char* model;      // what the model becomes
    uint32_t doxWord;       // the word at 160 of the server record
};

// GoogleTest finds this by its name and argument type and uses it to print the parameter when a
// case fails.
void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << "version 0x" << std::hex << c.version;
}

class UpgradeEveryVersion : public SiteFileUpgradeTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(UpgradeEveryVersion, ComesOutCurrentWithTheOldContent)
{
    const VersionCase& c = GetParam();
    WriteBytes(site, SiteFileBytes(c.version, {Folder(), Recorder()}, {Server()}));

    ASSERT_EQ(TreeFileUpgrade(2), kSiteFileCurrent);

    std::vector<uint8_t> b = ReadBytes(site);
    // Two tree records and one server: 132 + 2128 + 164 = 2424 bytes, with nothing left over.
    ASSERT_EQ(b.size(), 132u + 2 * 1064 + 164);
    EXPECT_EQ(FolderFiles(folder.path()), std::vector<std::string>{"zdvr.info"});  // no temporary file left
    EXPECT_EQ(LE32(b, 0), 0x1000003u);
    EXPECT_EQ(LE32(b, 116), 1064u);
    EXPECT_EQ(LE32(b, 120), 2u);
    EXPECT_EQ(LE32(b, 124), 164u);
    EXPECT_EQ(LE32(b, 128), 1u);

    // The folder keeps its fields and gains nothing.
    EXPECT_EQ(TextAt(b, 132 + 8, 50), "Branch");
    EXPECT_EQ(b[132 + 58], 1);
    // Port 3 stays 0 here even for the versions whose recorders are given 8405.
    EXPECT_EQ(LE32(b, 132 + 1012), 0u);

    // The recorder is the second record, so it starts at 132 + 1064 = 1196.
    size_t r = 132 + 1064;
    EXPECT_EQ(LE32(b, r), 2u);
    EXPECT_EQ(LE32(b, r + 4), 1u);
    EXPECT_EQ(TextAt(b, r + 156, 24), "SN-77");
    EXPECT_EQ(LE32(b, r + 180), 0xC0A8000Au);
    EXPECT_EQ(TextAt(b, r + 190, 128), "gate.example");
    EXPECT_EQ(TextAt(b, r + 332, 16), "admin");
    EXPECT_EQ(MaskedAt(b, r + 348), Masked("0123456789abcdef", kMac));
    EXPECT_EQ(TextAt(b, r + 364, 16), "play");
    EXPECT_EQ(MaskedAt(b, r + 380), Masked("pb", kMac));
    // Login entries are 32 bytes, 16 for the user and 16 for the password, so the second entry of
    // this group starts at 364 + 32 = 396.
    EXPECT_EQ(TextAt(b, r + 396, 16), "guest");
    EXPECT_EQ(MaskedAt(b, r + 412), Masked("g", kMac));
    EXPECT_EQ(TextAt(b, r + 684, 16), "live");
    EXPECT_EQ(MaskedAt(b, r + 700), Masked("lv", kMac));
    // Each slot's first entry holds a password, so each is marked saved.
    EXPECT_EQ(LE32(b, r + 320), 1u);
    EXPECT_EQ(LE32(b, r + 324), 1u);
    EXPECT_EQ(LE32(b, r + 328), 1u);
    EXPECT_EQ(LE32(b, r + 1004), 8401u);
    EXPECT_EQ(LE32(b, r + 1008), 8402u);
    EXPECT_EQ(LE32(b, r + 1012), c.port3);
    EXPECT_EQ(TextAt(b, r + 1016, 16), c.model);
    // An empty expected model marks the versions whose upgrade leaves both the model and the
    // software version blank, although the fixture names X16 and 3.0.
    EXPECT_EQ(TextAt(b, r + 1032, 32), c.model[0] ? "3.0" : "");

    size_t d = 132 + 2 * 1064;
    EXPECT_EQ(TextAt(b, d + 8, 50), "NLX-A");
    EXPECT_EQ(TextAt(b, d + 61, 64), "nlx.example");
    EXPECT_EQ(LE32(b, d + 160), c.doxWord);

    // A second run finds nothing to do.
    EXPECT_EQ(TreeFileUpgrade(2), kSiteFileCurrent);
    EXPECT_EQ(ReadBytes(site), b);
}

// The first two versions end with 8405 although the fixture's port 3 is 9000; 0x1000002 keeps 9000
// and the model, and leaves the server's word at 0.
INSTANTIATE_TEST_SUITE_P(SiteFileUpgrade, UpgradeEveryVersion,
                         testing::Values(VersionCase{0x1000000, 8405, "", 8405},
                                         VersionCase{0x1000001, 8405, "", 8405},
                                         VersionCase{0x1000002, 9000, "X16", 0}));

// Calls the path-level function directly with 80 as the port to fill in. The same number must
// reach both the recorder's port 3 and the server's word at 160, where the call by kind gives
// 8405.
TEST_F(SiteFileUpgradeTest, ConfigurationProgramFormGivesPort80)
{
    WriteBytes(site, SiteFileBytes(0x1000001, {Recorder()}, {Server()}));
    ASSERT_EQ(UpgradeSiteFile(SiteStorage(), site, SiteTempPath(site), 80, nullptr), kSiteFileCurrent);
    std::vector<uint8_t> b = ReadBytes(site);
    EXPECT_EQ(LE32(b, 132 + 1012), 80u);
    EXPECT_EQ(LE32(b, 132 + 1064 + 160), 80u);
}

TEST_F(SiteFileUpgradeTest, FullTwentyFourByteAddressIsKept)
{
    FixtureRecord r = Recorder();
    r.address = "abcdefghijklmnopqrstuvwx";  // fills the old field, no terminator
    std::vector<uint8_t> old = SiteFileBytes(0x1000002, {r});
    // The address field covers offsets 190 to 213 of the record. With a Z right behind it, a
    // reader that ran on to the next zero would return 25 characters.
    old[132 + 214] = 'Z';  // the old login slot 0 starts right after it
    old[132 + 215] = 0;
    WriteBytes(site, old);
    ASSERT_EQ(TreeFileUpgrade(2), kSiteFileCurrent);
    std::vector<uint8_t> b = ReadBytes(site);
    EXPECT_EQ(TextAt(b, 132 + 190, 128), "abcdefghijklmnopqrstuvwx");
    // From 214 to 319 lies the rest of the widened address and the gap before the saved flags;
    // stray bytes of the old login must not remain there.
    for (size_t i = 190 + 24; i < 320; ++i)
        EXPECT_EQ(b[132 + i], 0) << "byte " << i;
}

// The saved flag follows the password, not the user: slot 0 has a user but an empty password and
// gets 0, slot 1 has one and gets 1, and slot 2 has no entries and gets 0.
TEST_F(SiteFileUpgradeTest, SlotWithoutPasswordIsNotMarkedSaved)
{
    FixtureRecord r = Recorder();
    r.login0 = {"admin", ""};
    r.logins2.clear();
    WriteBytes(site, SiteFileBytes(0x1000002, {r}));
    ASSERT_EQ(TreeFileUpgrade(2), kSiteFileCurrent);
    std::vector<uint8_t> b = ReadBytes(site);
    EXPECT_EQ(LE32(b, 132 + 320), 0u);
    EXPECT_EQ(LE32(b, 132 + 324), 1u);
    EXPECT_EQ(LE32(b, 132 + 328), 0u);
}

struct InvalidCase {
    const char* what;
    std::vector<uint8_t> bytes;
};

void PrintTo(const InvalidCase& c, std::ostream* os)
{
    *os << c.what;
}

class InvalidFirstWords : public SiteFileUpgradeTest, public testing::WithParamInterface<InvalidCase> {};

TEST_P(InvalidFirstWords, KeepsTheFileAsideAndStartsAnew)
{
    const std::vector<uint8_t>& bytes = GetParam().bytes;
    WriteBytes(site, bytes);

    EXPECT_EQ(TreeFileUpgrade(2), kSiteFileInvalid);

    ASSERT_TRUE(Exists(site + ".bad"));
    EXPECT_EQ(ReadBytes(site + ".bad"), bytes);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0], site + ".bad");
    std::vector<uint8_t> fresh = ReadBytes(site);
    // The replacement is a bare header that counts no records.
    ASSERT_EQ(fresh.size(), 132u);
    EXPECT_EQ(LE32(fresh, 0), 0x1000003u);
    EXPECT_EQ(LE32(fresh, 120), 0u);

    // A second bad file does not overwrite the first one kept.
    WriteBytes(site, bytes);
    EXPECT_EQ(TreeFileUpgrade(2), kSiteFileInvalid);
    EXPECT_TRUE(Exists(site + ".bad2"));
    EXPECT_EQ(ReadBytes(site + ".bad"), bytes);
}

std::vector<uint8_t> WithVersion(uint32_t version)
{
    std::vector<uint8_t> b = SiteFileBytes(0x1000003, {Recorder()});
    PutLE32At(b, 0, version);
    return b;
}

// Built as 0x1000002 because the record size in the header matters there; a file of the current
// version is read with fixed sizes whatever this word says.
std::vector<uint8_t> WithNodeSize(uint32_t size)
{
    std::vector<uint8_t> b = SiteFileBytes(0x1000002, {Recorder()});
    PutLE32At(b, 116, size);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    SiteFileUpgrade, InvalidFirstWords,
    testing::Values(InvalidCase{"below the first version", WithVersion(0x0FFFFFF)},
                    InvalidCase{"top bit set", WithVersion(0x80000000)},
                    InvalidCase{"shorter than a header", {0x03, 0x00, 0x00, 0x01, 0x84}},
                    InvalidCase{"record size of zero", WithNodeSize(0)},
                    InvalidCase{"record size below the old layout", WithNodeSize(900)}));

// With no bytes worth keeping, the file is removed without a .bad copy or a notice, and the result
// is missing instead of invalid.
TEST_F(SiteFileUpgradeTest, EmptyFileIsDeleted)
{
    WriteBytes(site, {});
    EXPECT_EQ(TreeFileUpgrade(2), kSiteFileMissing);
    EXPECT_FALSE(Exists(site));
    EXPECT_TRUE(g_notices.empty());
}

TEST_F(SiteFileUpgradeTest, MissingFileAndKindsWithoutFile)
{
    EXPECT_EQ(TreeFileUpgrade(2), kSiteFileMissing);
    SetSiteFilePath(0, folder.path());  // a folder, as the library's kind 0 path is
    EXPECT_EQ(TreeFileUpgrade(0), kSiteFileMissing);
    EXPECT_EQ(TreeFileUpgrade(1), kSiteFileMissing);
    // The upgrade reports a missing file but does not create one; that is left to
    // ResetFileIfNoFileIs.
    EXPECT_FALSE(Exists(site));
}

TEST_F(SiteFileUpgradeTest, LaterVersionIsLeftAlone)
{
    std::vector<uint8_t> b = WithVersion(0x1000004);
    WriteBytes(site, b);
    // Shares its return code with damaged files, so a caller can't tell from the code alone
    // whether the file was replaced or left in place.
    EXPECT_EQ(TreeFileUpgrade(2), kSiteFileInvalid);
    EXPECT_EQ(ReadBytes(site), b);
    EXPECT_FALSE(Exists(site + ".bad"));
    EXPECT_TRUE(g_notices.empty());
    // The operator is told once, not at every look at the file.
    ASSERT_EQ(g_later.size(), 1u);
    EXPECT_EQ(g_later[0], site);
    EXPECT_EQ(TreeFileUpgrade(2), kSiteFileInvalid);
    EXPECT_EQ(g_later.size(), 1u);
}

TEST_F(SiteFileUpgradeTest, CountsAreBoundedByTheFile)
{
    std::vector<uint8_t> b = SiteFileBytes(0x1000002, {Folder(), Recorder()}, {Server()});
    // Multiplying this count by 164 would overflow 32 bits, so the count has to be limited by the
    // bytes present: one server follows the two records.
    PutLE32At(b, 128, 0xFFFFFFFF);  // far more server records than the file holds
    WriteBytes(site, b);
    ASSERT_EQ(TreeFileUpgrade(2), kSiteFileCurrent);
    std::vector<uint8_t> out = ReadBytes(site);
    EXPECT_EQ(LE32(out, 120), 2u);
    EXPECT_EQ(LE32(out, 128), 1u);
    EXPECT_EQ(out.size(), 132u + 2 * 1064 + 164);

    b = SiteFileBytes(0x1000001, {Folder(), Recorder()});
    PutLE32At(b, 120, 0xFFFFFFFF);
    WriteBytes(site, b);
    ASSERT_EQ(TreeFileUpgrade(2), kSiteFileCurrent);
    out = ReadBytes(site);
    EXPECT_EQ(LE32(out, 120), 2u);
    EXPECT_EQ(TextAt(out, 132 + 1064 + 156, 24), "SN-77");
}

TEST_F(SiteFileUpgradeTest, LargerOldRecordsAreReadAtTheirStride)
{
    // With records of 1200 bytes the second starts at 132 + 1200 = 1332. Stepping by the layout
    // size of 1064 would read it from the middle of the first one's padding.
    WriteBytes(site, SiteFileBytes(0x1000002, {Folder(), Recorder()}, {Server()}, 1200, 200));
    ASSERT_EQ(TreeFileUpgrade(2), kSiteFileCurrent);
    std::vector<uint8_t> b = ReadBytes(site);
    ASSERT_EQ(b.size(), 132u + 2 * 1064 + 164);
    EXPECT_EQ(TextAt(b, 132 + 1064 + 156, 24), "SN-77");
    EXPECT_EQ(LE32(b, 132 + 1064 + 1012), 9000u);
    EXPECT_EQ(TextAt(b, 132 + 2 * 1064 + 8, 50), "NLX-A");
}

// A replacement that fails has to leave the old bytes as they were, since they are what the next
// attempt starts from.
TEST_F(SiteFileUpgradeTest, FailedUpgradeWriteKeepsTheOldFile)
{
    std::vector<uint8_t> old = SiteFileBytes(0x1000000, {Folder(), Recorder()});
    WriteBytes(site, old);
    CFaultyStorage faulty;
    faulty.failReplace = true;
    SetSiteStorage(&faulty);
    EXPECT_EQ(TreeFileUpgrade(2), kSiteFileInvalid);
    EXPECT_EQ(ReadBytes(site), old);

    // With the disk back, the same file upgrades from where it was.
    faulty.failReplace = false;
    EXPECT_EQ(TreeFileUpgrade(2), kSiteFileCurrent);
    std::vector<uint8_t> b = ReadBytes(site);
    EXPECT_EQ(MaskedAt(b, 132 + 1064 + 348), Masked("0123456789abcdef", kMac));
}

}  // namespace

namespace {

// Damaged files of every version, under the sanitizers: the upgrade either
// refuses them or gives a file whose header counts match its records.
TEST(SiteFileUpgradeBytes, DamagedFilesGiveConsistentResults)
{
    // The seed is fixed, so the version and round in a failure message are enough to repeat it.
    // Dropping the low eight bits avoids the short cycles that low bits have in such a generator.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    FixtureRecord r = Recorder();
    for (uint32_t version : {0x1000000u, 0x1000001u, 0x1000002u, 0x1000003u}) {
        const std::vector<uint8_t> good = SiteFileBytes(version, {Folder(), r, r}, {Server(), Server()});
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> bytes = good;
            int changes = 1 + int(next() % 8);
            for (int i = 0; i < changes; ++i) {
                // A header hit is rounded down to its word, so 118 becomes 116. next() yields 24
                // bits, and the multiplication spreads them over 32 so that huge counts occur too.
                size_t at = next() % bytes.size();
                // Header words get whole random values, the rest single bytes.
                if (at < 132 && next() % 2)
                    PutLE32At(bytes, at & ~size_t(3), next() * 2654435761u);
                else
                    bytes[at] = uint8_t(next());
            }
            // The remainder is less than the current size, so this always shortens the file,
            // sometimes to nothing.
            if (next() % 4 == 0)
                bytes.resize(next() % bytes.size());
            std::vector<uint8_t> out;
            SiteBytesUpgrade result = UpgradeSiteBytes(bytes, out);
            if (result != SiteBytesUpgrade::kUpgraded)
                continue;
            ASSERT_GE(out.size(), 132u);
            EXPECT_EQ(LE32(out, 0), 0x1000003u);
            EXPECT_EQ(out.size(), 132u + LE32(out, 120) * 1064u + LE32(out, 128) * 164u)
                << "version 0x" << std::hex << version << " round " << std::dec << round;
        }
    }
}

}  // namespace
