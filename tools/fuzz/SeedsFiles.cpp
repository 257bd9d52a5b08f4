// Seeds of the file targets: the site file of every version, the channel
// names, the camera groups, the site-change notice and the daylight-saving
// rules (text and image).
#include "FuzzSeeds.h"

#include "brimlet/DstResource.h"
#include "moravel/windows/ChNameRecord.h"
#include "moravel/windows/SiteInfo.h"
#include "moravel/windows/TimeZone.h"
#include "orbisk/SiteFileFormat.h"
#include "orbisk/SiteFixtures.h"
#include "protocol/ByteWriter.h"
#include "quillon/GroupFile.h"

#include <cstdio>
#include <cstring>

namespace {

// ---- site file ----------------------------------------------------------------

FixtureRecord Recorder(uint32_t no, uint32_t parent, const char* name, const char* serial, uint8_t macLast)
{
    FixtureRecord r(no, parent, name, false);
    r.serial = serial;
    // Only the last MAC byte and the low byte of ip follow macLast: 5 gives 0x0A000005. The
    // address text below is the same for each recorder, so what tells two of them apart is the
    // node number, name, serial, MAC or ip.
    r.mac[5] = macLast;
    r.ip = 0x0A000000u | macLast;
    r.address = "10.0.0.20";
    r.login0 = {"admin", "1234"};
    r.logins1 = {{"viewer", "view"}};
    r.port1 = 8016;
    r.port2 = 8017;
    r.port3 = kDefaultPort3;
    r.model = "TELVA";
    r.swVersion = "3.2.1";
    r.saved[0] = 1;
    return r;
}

// A file of the current version whose first last-camera slot names record
// `slotRecord` (1-based; 0 for none).
Bytes CurrentSiteFile(const std::vector<FixtureRecord>& records, bool withDox, size_t slotRecord)
{
    std::vector<FixtureDox> doxes;
    if (withDox)
        doxes.emplace_back(1, 0, "Registration", true, false, "reg.example", "group-7");
    Bytes file = SiteFileBytes(kSiteVersion, records, doxes);
    // Slot 0 must skip this block, because slotRecord - 1 would wrap round. Any other value has to
    // be at most records.size(), since nothing checks it here; an empty record list therefore goes
    // with 0.
    if (slotRecord > 0) {
        const FixtureRecord& cam = records[slotRecord - 1];
        PutLE32At(file, offsetof(tagSiteFileHeader, lastCam), cam.nodeNo);
        // Copies the serial's characters without a terminator and without a length check, so the
        // serial has to fit the slot's field. An empty serial copies nothing and leaves the MAC
        // and the node number to name the camera.
        std::memcpy(file.data() + offsetof(tagSiteFileHeader, lastCam) + offsetof(LastCamInfo, serial),
                    cam.serial.data(), cam.serial.size());
        std::memcpy(file.data() + offsetof(tagSiteFileHeader, lastCam) + offsetof(LastCamInfo, mac), cam.mac, 6);
    }
    return file;
}

void SiteFileSeeds(const std::string& root)
{
    CSeedFolder folder(root, "site_file");
    // Recorders 2 and 3 hang under record 1, and recorder 5 under record 4. Yard has no serial on
    // purpose: "current-dox-in-tree" points its last-camera slot at record 3, so that slot carries
    // an empty serial, while "current" uses record 2, which has one.
    const std::vector<FixtureRecord> tree = {FixtureRecord(1, 0, "Head office", true),
                                             Recorder(2, 1, "Lobby", "SN-0001", 1), Recorder(3, 1, "Yard", "", 2),
                                             FixtureRecord(4, 0, "Branch", true), Recorder(5, 4, "Gate", "SN-0005", 5)};
    folder.Write("current", Prefixed({0}, CurrentSiteFile(tree, true, 2)));
    folder.Write("current-dox-in-tree", Prefixed({4 | 1}, CurrentSiteFile(tree, true, 3)));
    folder.Write("current-empty", Prefixed({2}, CurrentSiteFile({}, false, 0)));
    // The first record names parent 9, a number no record in this list has. The second is a
    // top-level record with an empty name.
    const std::vector<FixtureRecord> orphans = {Recorder(1, 9, "Orphan", "SN-0009", 9), FixtureRecord(2, 0, "", true)};
    folder.Write("orphans", Prefixed({0}, CurrentSiteFile(orphans, false, 1)));
    Bytes cut = CurrentSiteFile(tree, true, 2);
    // Keeps the header, the length of two nodes and 100 bytes more, so the file stops at an uneven
    // place. The cut is made before the mode byte goes in front, so that byte does not count
    // towards the length.
    cut.resize(kSiteHeaderSize + 2 * kFileNodeSize + 100);
    folder.Write("cut", Prefixed({1}, cut));

    // Older versions, as the other programs wrote them.
    const std::vector<FixtureRecord> records = {FixtureRecord(1, 0, "Head office", true),
                                                Recorder(2, 1, "Lobby", "SN-0001", 1)};
    const std::vector<FixtureDox> doxes = {FixtureDox(1, 0, "Registration", true, false, "reg.example", "g")};
    for (uint32_t version : {kSiteVersion0, kSiteVersion1, kSiteVersion2}) {
        // The name holds "version-", at most eight hex digits and the terminator, 17 bytes in all,
        // so 32 are enough for any 32-bit version.
        char name[32];
        std::snprintf(name, sizeof name, "version-%x", version);
        folder.Write(name, Prefixed({0}, SiteFileBytes(version, records, doxes)));
    }
    folder.Write("version-1000002-wide-records", Prefixed({0}, SiteFileBytes(kSiteVersion2, records, doxes, 1100, 170)));
    folder.Write("later-version", Prefixed({0}, SiteFileBytes(kSiteVersion + 1, records, doxes)));
}

// ---- channel names, groups, site change ------------------------------------------

void ChNameSeeds(const std::string& root)
{
    CSeedFolder folder(root, "chname");
    std::vector<tagChNameRecord> records(2);
    // Clears whole records, so unused names and the bytes behind each short text are zero and the
    // seed comes out the same on every run.
    std::memset(records.data(), 0, records.size() * sizeof(tagChNameRecord));
    std::strcpy(records[0].szSerial, "SN-0001");
    std::strcpy(records[0].szAddress, "10.0.0.20");
    records[0].nPort = 8016;
    for (int i = 0; i < kChNameChannels; ++i)
        std::snprintf(records[0].szNames[i], kChNameSize, "Camera %d", i + 1);
    // Unlike the first record, this one has no serial and no address text; it is known by its MAC
    // and has the dial-out mark and a phone number set.
    records[1].Mac[5] = 7;
    records[1].bDialOut = 1;
    std::strcpy(records[1].szPhone, "0123456789");
    std::strcpy(records[1].szNames[0], "Door");
    folder.Write("two-records", EncodeChNameFile(records));
    folder.Write("empty", EncodeChNameFile({}));
    Bytes cut = EncodeChNameFile(records);
    cut.resize(cut.size() - 100);
    folder.Write("cut", cut);
}

// Builds one group entry. The position in `windows` is the channel and the value its window
// number, with 0 for a channel that has no window: {1, 0, 2} puts channel 0 in window 1 and
// channel 2 in window 2. The list must not be longer than the Windows array, as the loop does not
// check. Texts too long for their fields are cut and still terminated.
tagGroupMember Member(const char* name, const char* serial, std::initializer_list<int> windows)
{
    tagGroupMember m;
    std::memset(&m, 0, sizeof m);
    std::snprintf(m.szName, sizeof m.szName, "%s", name);
    std::snprintf(m.szSerial, sizeof m.szSerial, "%s", serial);
    std::snprintf(m.szAddress, sizeof m.szAddress, "%s", "10.0.0.20");
    m.nPort3 = 8405;
    int channel = 0;
    for (int w : windows)
        m.Windows[channel++] = static_cast<uint8_t>(w);
    return m;
}

void GroupSeeds(const std::string& root)
{
    CSeedFolder folder(root, "group_file");
    CGroupList list;
    tagGroupRecord group;
    std::memset(&group, 0, sizeof group);
    std::strcpy(group.szName, "Entrances");
    group.Entries[0] = Member("Lobby", "SN-0001", {1, 0, 2});
    group.Entries[1] = Member("Gate", "", {0, 3});
    group.nEntryCount = 2;
    // Counts the window numbers that are not 0 over both entries: 1 and 2 from Lobby, 3 from Gate.
    // With Gate gone, the second group has 2.
    group.nWindowCount = 3;
    list.Add(group);
    std::strcpy(group.szName, "Lobby only");
    // Resets the entry as well as lowering the count, so Gate's data does not stay behind in a
    // slot the count no longer covers. Lobby remains in both groups, which matters because the
    // fuzz target removes the first entry of the first group from the whole list.
    group.Entries[1] = tagGroupMember{};
    group.nEntryCount = 1;
    group.nWindowCount = 2;
    list.Add(group);
    // The first byte answers the purge one bit per call, lowest bit first. 0x55 keeps the first
    // entry asked about, drops the second, keeps the third and so on; 0xFF keeps each one.
    folder.Write("two-groups", Prefixed({0x55}, list.Encode()));
    folder.Write("keep-all", Prefixed({0xFF}, list.Encode()));
    folder.Write("empty", Prefixed({0}, CGroupList().Encode()));
}

void SiteChangeSeeds(const std::string& root)
{
    CSeedFolder folder(root, "site_change");
    tagDVrSiteInfo before, after;
    std::memset(&before, 0, sizeof before);
    before.nOrigin = kSiteOriginLive;
    std::strcpy(before.szName, "Lobby");
    std::strcpy(before.szAddress, "10.0.0.20");
    std::strcpy(before.szSerial, "SN-0001");
    before.nPort1 = 8016;
    before.nPort2 = 8017;
    before.nPort3 = 8405;
    std::strcpy(before.szLiveUser, "admin");
    std::strcpy(before.szLivePassword, "1234");
    // The copy has to come after the last field of `before` is set, so that the two sides differ
    // only in the name, the dial-out mark and the phone number changed below.
    after = before;
    std::strcpy(after.szName, "Lobby east");
    after.bDialOut = 1;
    std::strcpy(after.szPhone, "0123456789");
    uint8_t out[kSiteChangeSize];
    EncodeSiteChange(before, after, out);
    folder.Write("renamed", Bytes(out, out + sizeof out));
    tagDVrSiteInfo removed;
    // An all-zero record as the new side is how this seed expresses a removed site.
    std::memset(&removed, 0, sizeof removed);
    EncodeSiteChange(before, removed, out);
    folder.Write("removed", Bytes(out, out + sizeof out));
}

// ---- daylight-saving rules ---------------------------------------------------------

struct tagRule {
    const char* name;
    int32_t fields[14];  // start m d h mi w wd, end m d h mi w wd, UTC, shift (the image's order)
};
// Pacific Time reads: from month 3, week 2, weekday 0 at 2:00 to month 11, week 1, weekday 0 at
// 2:00, shift 60 minutes. The others each vary something: a UTC mark of 1, a start month later in
// the year than the end month, and a day of the month in place of a week, with a shift of 30.
const tagRule kRules[] = {
    {"Pacific Time", {3, 0, 2, 0, 2, 0, 11, 0, 2, 0, 1, 0, 0, 60}},
    {"Central Europe", {3, 0, 1, 0, 5, 0, 10, 0, 1, 0, 5, 0, 1, 60}},
    {"Santiago", {10, 0, 0, 0, 2, 0, 3, 0, 0, 0, 2, 0, 0, 60}},
    {"Lord Howe", {10, 1, 2, 0, 0, 0, 4, 1, 2, 0, 0, 0, 0, 30}},
};
// Pairs of zone index and rule number. Rule numbers count from 1 in the order of kRules, so {4, 1}
// gives zone 4 Pacific Time; zones not listed get 0. Reordering kRules changes what these pairs
// mean.
const int kZoneRules[][2] = {{4, 1}, {31, 2}, {11, 3}, {70, 4}};

// Writes the rules as text, a line with a lone semicolon, then one rule number per zone. The text
// puts week and weekday before hour and minute, unlike kRules, hence the jumping indices. Pacific
// Time becomes "Pacific Time:0-3,0,2,0,2,0-11,0,1,0,2,0-60".
std::string DstText()
{
    std::string text;
    for (const tagRule& r : kRules) {
        const int32_t* f = r.fields;
        char line[160];
        // name:u-m,d,w,wd,h,mi-m,d,w,wd,h,mi-shift
        std::snprintf(line, sizeof line, "%s:%d-%d,%d,%d,%d,%d,%d-%d,%d,%d,%d,%d,%d-%d\r\n", r.name, f[12], f[0], f[1],
                      f[4], f[5], f[2], f[3], f[6], f[7], f[10], f[11], f[8], f[9], f[13]);
        text += line;
    }
    text += ";\r\n";
    for (int zone = 0; zone < kZoneCount; ++zone) {
        int rule = 0;
        for (const auto& z : kZoneRules)
            if (z[0] == zone)
                rule = z[1];
        text += (zone ? "," : "") + std::to_string(rule);
    }
    return text + "\r\n";
}

// Lays the same rules out as the binary image. Each slot has the name at its start and the
// fourteen fields from byte 64, little-endian and in table order, so the last field takes bytes
// 116 to 119. The zero fill ends the names, which must stay shorter than 64 bytes, and gives
// unlisted zones rule 0.
Bytes DstImage()
{
    Bytes image(kDstImageSize, 0);
    CByteWriter w(image.data(), image.size());
    auto putLE32 = [&w](size_t at, uint32_t v) { w.PatchLE32(at, v); };
    size_t slot = 0;
    for (const tagRule& r : kRules) {
        std::memcpy(image.data() + slot * kDstRuleSlotSize, r.name, std::strlen(r.name));
        for (int i = 0; i < 14; ++i)
            putLE32(slot * kDstRuleSlotSize + 64 + 4 * i, static_cast<uint32_t>(r.fields[i]));
        ++slot;
    }
    for (const auto& z : kZoneRules)
        image[kDstZoneRulesOffset + z[0]] = static_cast<uint8_t>(z[1]);
    // After the loop `slot` is the number of rules written, here 4.
    putLE32(kDstRuleCountOffset, static_cast<uint32_t>(slot));
    return image;
}

// Puts the mode byte first, then the time, then the payload. The seeds below use mode 0 for text,
// 1 for an image and 2 for a single rule's fields.
Bytes Timed(uint8_t mode, uint32_t t, const Bytes& payload)
{
    Bytes out = {mode};
    AppendWriter(out, 4).PutU32(t);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

void DstSeeds(const std::string& root)
{
    CSeedFolder folder(root, "dst_config");
    const std::string text = DstText();
    const Bytes textBytes(text.begin(), text.end());
    folder.Write("text-summer", Timed(0, 1719792000, textBytes));
    folder.Write("text-winter", Timed(0, 1704067200, textBytes));
    // Cuts right behind the semicolon line: the 3 is the length of ";\r\n". This works because no
    // rule line contains a semicolon.
    folder.Write("text-no-zone-line", Timed(0, 0, Bytes(textBytes.begin(), textBytes.begin() + text.find(";\r\n") + 3)));
    folder.Write("image-summer", Timed(1, 1719792000, DstImage()));
    // This time is 01:00 UTC on the fifth Sunday of a March, exactly the start that the Central
    // Europe rule describes; the summer and winter times lie well away from any change.
    folder.Write("image-change-day", Timed(1, 1711846800, DstImage()));
    // A rule put in place by hand: its fourteen fields, most significant
    // byte first; each rule of the table, and one with an hour far out of
    // range.
    auto fields = [](const int32_t (&f)[14]) {
        // The cast to unsigned comes before the shift, so a negative field would not drag its sign
        // along. A shift of 60 goes out as 0, 0, 0, 60, the reverse of the image's byte order.
        Bytes out;
        for (int32_t v : f)
            for (int shift = 24; shift >= 0; shift -= 8)
                out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
        return out;
    };
    int n = 0;
    for (const tagRule& r : kRules)
        folder.Write("rule-" + std::to_string(n++), Timed(2, 1719792000, fields(r.fields)));
    tagRule bad = kRules[0];
    // Field 2 is the start hour. The value is 83886080, which overflows 32 bits if it is turned
    // into seconds.
    bad.fields[2] = 0x05000000;
    folder.Write("rule-hour-out-of-range", Timed(2, 1719792000, fields(bad.fields)));
}

// The dial-up program's command: a mode byte, the phone number and user
// name with their lengths, then the configured argument text (the example
// of the dial-up configuration) or an argument vector, or output lines.
Bytes DialInput(uint8_t mode, const std::string& phone, const std::string& user, const std::string& payload)
{
    // Each length is a single byte, so phone and user must stay within 255 characters or the
    // lengths no longer match the text. The payload needs no length, being all that follows: "123"
    // and "u" give mode, 3, 1, then the four characters and the payload.
    Bytes out = {mode, uint8_t(phone.size()), uint8_t(user.size())};
    out.insert(out.end(), phone.begin(), phone.end());
    out.insert(out.end(), user.begin(), user.end());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

void DialSeeds(const std::string& root)
{
    CSeedFolder folder(root, "dial_command");
    const std::string example = "/dev/ttyS0 115200 nodetach noauth user {user} connect "
                                "\"/usr/sbin/chat -s -v -T {phone} -f /etc/chatscripts/dialout\" plugin passwordfd.so "
                                "passwordfd 0";
    folder.Write("example", DialInput(0, "0123456789", "operator", example));
    folder.Write("number-with-parentheses", DialInput(0, "+49 (30) 1234", "op.name@site", example));
    // Without the C++ escapes the text holds a quoted part with an escaped quote in it, an empty
    // quoted part, and two placeholders joined directly to a quoted third.
    folder.Write("escaped-quotes", DialInput(0, "9,W5551234", "x", "\"a \\\" b\" \"\" {phone}{user}\"{phone}\""));
    folder.Write("unclosed-quote", DialInput(0, "123", "u", "connect \"chat -T {phone}"));
    const char vector[] = "user\0{user}\0chat -T {phone} {phone}\0{other}";
    // The arguments are separated by zero bytes, so the length must be passed; building the string
    // from the pointer alone would stop after "user". Taking 1 off drops the literal's own
    // terminator, leaving four arguments and three separators.
    folder.Write("vector", DialInput(1, "*70#123", "u_1", std::string(vector, sizeof vector - 1)));
    folder.Write("bad-number", DialInput(0, "123;reboot", "u", example));
    folder.Write("output", DialInput(0, "1", "u", "Connect: ppp0 <--> /dev/ttyS0\nNO CARRIER\nlocal  IP address 10.0.0.2\n"
                                                 "BUSY\nauthentication failed\nNO ANSWER\nNO DIALTONE\n"));
}

}  // namespace

// The writers share only the root and the constant tables, and each opens a folder of its own, so
// their order does not matter.
void WriteFileSeeds(const std::string& root)
{
    DialSeeds(root);
    SiteFileSeeds(root);
    ChNameSeeds(root);
    GroupSeeds(root);
    SiteChangeSeeds(root);
    DstSeeds(root);
}
