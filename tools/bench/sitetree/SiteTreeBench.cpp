// Site tree benchmark, run by hand (not part of the tests):
//   SiteTreeBench [RECORDERS]    default 1000
// A site file of RECORDERS recorders in folders of 20 is written to a
// temporary folder; the site tree (CMySuperGrid, in a hidden window) loads
// it, then merges one discovery answer per recorder twice: a first round
// whose answers change a stored field of every recorder (the burst is
// written once) and a steady round whose answers change nothing.
// Beside them, in the same run: the same lookups by a walk of the tree,
// and the cost of one whole-file rewrite (what each changing answer cost
// when every change rewrote the file). Goal: each of load and merge under
// 100 ms for 1,000 recorders.
#include "framework/Framework.h"

#include "orbisk/OrbiskResources.h"
#include "orbisk/SiteFileFormat.h"
#include "orbisk/SiteStorage.h"
#include "orbisk/Win32SiteStorage.h"
#include "orbisk/tree/MySuperGrid.h"

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kGoalMs = 100.0;

double Milliseconds(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

void MacOf(int n, uint8_t mac[6])
{
    const uint8_t base[6] = {0x00, 0x1A, 0x2B, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    std::memcpy(mac, base, 6);
}

uint32_t AddressOf(int n)
{
    return 0x0A000000u + uint32_t(n);
}

// The site file: folders of 20 recorders each, passwords masked.
std::vector<uint8_t> MakeSiteFile(int recorders)
{
    const int folders = (recorders + 19) / 20;
    std::vector<uint8_t> file(kSiteHeaderSize, 0);
    tagSiteFileHeader header = NewSiteFileHeader();
    uint32_t count = 0;
    uint32_t number = 0;
    int made = 0;
    for (int f = 0; f < folders; ++f) {
        FILE_NODE folder;
        std::memset(&folder, 0, sizeof folder);
        folder.nodeNo = ++number;
        const uint32_t folderNo = folder.nodeNo;
        char name[50];
        snprintf(name, sizeof name, "Site %03d", f);
        SetField(folder.name, sizeof folder.name, name);
        folder.folder = 1;
        uint8_t bytes[kFileNodeSize];
        EncodeFileNode(folder, bytes);
        file.insert(file.end(), bytes, bytes + kFileNodeSize);
        ++count;
        for (int r = 0; r < 20 && made < recorders; ++r, ++made) {
            FILE_NODE rec;
            std::memset(&rec, 0, sizeof rec);
            rec.nodeNo = ++number;
            rec.parentNo = folderNo;
            snprintf(name, sizeof name, "Recorder %04d", made);
            SetField(rec.name, sizeof rec.name, name);
            snprintf(name, sizeof name, "SN%06d", made);
            SetField(rec.item.serial, sizeof rec.item.serial, name);
            rec.item.ip = AddressOf(made);
            MacOf(made, rec.item.mac);
            SetField(rec.item.address, sizeof rec.item.address, DottedAddress(rec.item.ip));
            SetField(rec.item.login0.user, sizeof rec.item.login0.user, "admin");
            SetField(rec.item.login0.password, sizeof rec.item.login0.password, "secret");
            rec.item.port1 = 8001;
            rec.item.port2 = 8002;
            rec.item.port3 = 8000;
            SetField(rec.item.model, sizeof rec.item.model, "TELVA");
            SetField(rec.item.swVersion, sizeof rec.item.swVersion, "SW 2.3");
            FILE_NODE stored;
            EncodeTreeRecord(rec, stored);
            EncodeFileNode(stored, bytes);
            file.insert(file.end(), bytes, bytes + kFileNodeSize);
            ++count;
        }
    }
    header.nodeCount = count;
    EncodeSiteHeader(header, file.data());
    return file;
}

RES_DISCOVER_IVREL AnswerOf(int n, const char* hwVersion)
{
    RES_DISCOVER_IVREL a;
    std::memset(&a, 0, sizeof a);
    SetField(a.model, sizeof a.model, "TELVA");
    SetField(a.hwVersion, sizeof a.hwVersion, hwVersion);
    SetField(a.swVersion, sizeof a.swVersion, "SW 2.3");
    char serial[24];
    snprintf(serial, sizeof serial, "SN%06d", n);
    SetField(a.serial, sizeof a.serial, serial);
    a.address = AddressOf(n);
    MacOf(n, a.mac);
    SetField(a.description, sizeof a.description, "bench");
    a.settingsPort = 8000;
    return a;
}

// A grid that shows no message box.
class CQuietGrid : public CMySuperGrid {
public:
    int TreeMessageBox(UINT, const CString&, UINT) override { return IDOK; }
};

// Counts what reaches the disk.
class CCountingStorage : public CWin32SiteStorage {
public:
    int replaces = 0;
    int patches = 0;
    bool ReplaceFile(const std::string& path, const std::string& temp, const std::vector<uint8_t>& bytes) override
    {
        ++replaces;
        return CWin32SiteStorage::ReplaceFile(path, temp, bytes);
    }
    bool WriteAt(const std::string& path, uint64_t offset, const void* data, size_t n) override
    {
        ++patches;
        return CWin32SiteStorage::WriteAt(path, offset, data, n);
    }
};

void Report(const char* what, double ms, int recorders)
{
    printf("%-44s %9.1f ms   %6.2f x the goal (%d recorders)\n", what, ms, ms / kGoalMs, recorders);
}

}  // namespace

int main(int argc, char** argv)
{
    const int recorders = argc > 1 ? atoi(argv[1]) : 1000;
    if (recorders <= 0)
        return 2;
    if (!OrbiskResourceModule()) {
        fprintf(stderr, "Orbisk.dll not found beside the program\n");
        return 1;
    }
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    const std::string folder = std::string(temp) + "sitetree-bench";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "\\zdvr.info";
    SetUpSiteFilesIn(folder.c_str());
    CCountingStorage storage;
    SetSiteStorage(&storage);
    {
        const std::vector<uint8_t> bytes = MakeSiteFile(recorders);
        std::string temporary = SiteTempPath(path);
        if (!storage.ReplaceFile(path, temporary, bytes)) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }

    CWnd host;
    host.CreateEx(0, nullptr, "bench", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr);
    CQuietGrid grid;
    grid.noLanRoot = 1;
    grid.loginSlot = 2;
    if (!grid.Create(WS_CHILD, CRect(0, 0, 380, 280), &host, 4097)) {
        fprintf(stderr, "the grid could not be made\n");
        return 1;
    }
    grid.ResetFileIfNoFileIs(2);
    grid.InitializeGrid();
    storage.replaces = storage.patches = 0;

    Clock::time_point t0 = Clock::now();
    grid.ReadTreeFileAndConsistLlist();
    grid.CreateTreeCtrl();
    grid.DeleteLlist();
    grid.OpenLastCam(2);
    const double load = Milliseconds(t0);
    printf("loaded %d recorders\n", grid.CountRecorders(grid.userRoot));
    Report("load from the site file", load, recorders);

    // A first round: every answer carries a hardware version the file does
    // not hold and a new port, so every recorder's record is rewritten.
    std::vector<RES_DISCOVER_IVREL> first, steady;
    for (int n = 0; n < recorders; ++n) {
        first.push_back(AnswerOf(n, "HW 1.0"));
        first.back().settingsPort = 9000;
        steady.push_back(first.back());
    }
    t0 = Clock::now();
    for (RES_DISCOVER_IVREL& a : first)
        grid.ResDiscoverProc(&a);
    grid.FlushPendingRecords();  // what the burst's posted message does
    const double changing = Milliseconds(t0);
    printf("first round: %d whole-file writes, %d records rewritten in place\n", storage.replaces,
           storage.patches);
    Report("merge, every answer changing its recorder", changing, recorders);

    storage.replaces = storage.patches = 0;
    t0 = Clock::now();
    for (RES_DISCOVER_IVREL& a : steady)
        grid.ResDiscoverProc(&a);
    grid.FlushPendingRecords();
    const double unchanged = Milliseconds(t0);
    printf("steady round: %d writes\n", storage.replaces + storage.patches);
    Report("merge, no answer changing anything", unchanged, recorders);

    // Like with like: the same lookups by walking the tree for each answer.
    t0 = Clock::now();
    int found = 0;
    for (const RES_DISCOVER_IVREL& a : steady) {
        std::vector<CTreeItem*> nodes;
        CTreeItem* node = grid.userRoot;
        while (node) {
            CTreeItem* next = grid.GetNextTreeItem(grid.userRoot, node);
            if (next == node)
                break;
            node = next;
            if (!node->data->folder && std::memcmp(node->data->mac, a.mac, 6) == 0) {
                ++found;
                break;
            }
        }
    }
    const double walked = Milliseconds(t0);
    printf("walks found %d\n", found);
    Report("lookups by a walk of the tree instead", walked, recorders);

    t0 = Clock::now();
    grid.ConsistLlistAndUpdateFile();
    const double rewrite = Milliseconds(t0);
    Report("one whole-file rewrite", rewrite, recorders);
    Report("(a rewrite per changing answer would take)", rewrite * recorders, recorders);

    grid.DestroyWindow();
    host.DestroyWindow();
    ::DeleteFileA(path.c_str());
    ::RemoveDirectoryA(folder.c_str());
    SetSiteStorage(nullptr);
    return 0;
}
