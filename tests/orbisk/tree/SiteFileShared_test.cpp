// The site tree and a site file that other programs change too: a save
// joins what they wrote meanwhile, the tree takes their changes when the
// file changed or they announce it, a record is written in its place only
// in the file the tree knows, a failed save is told once and written later,
// and discovery answers move a recorder only by the rules of its address.
#include "framework/Framework.h"

#include "orbisk/ExploreMessages.h"
#include "orbisk/SiteFileNotice.h"
#include "support/Gtest.h"
#include "tests/orbisk/tree/SiteTreeBench.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kVersion = 0x1000003;
constexpr size_t kHeader = 132;
constexpr size_t kNode = 1064;

FixtureRecord Recorder(uint32_t no, uint32_t parent, const char* name, uint8_t macLast, uint32_t ip = 0x0A000001)
{
    return TestRecorderRecord(no, parent, name, macLast, ip, (std::string("SN") + name).c_str());
}

// The records of a file as "NAME" or "FOLDER/NAME".
std::vector<std::string> FilePaths(const std::vector<uint8_t>& file)
{
    std::vector<std::string> paths;
    if (file.size() < kHeader)
        return paths;
    std::vector<std::pair<uint32_t, std::string>> numbers;
    const uint32_t count = LE32(file, 120);
    for (uint32_t i = 0; i < count && kHeader + (i + 1) * kNode <= file.size(); ++i) {
        const size_t at = kHeader + i * kNode;
        const uint32_t no = LE32(file, at), parent = LE32(file, at + 4);
        std::string path = TextAt(file, at + 8, 50);
        for (const auto& n : numbers)
            if (parent && n.first == parent)
                path = n.second + "/" + path;
        numbers.emplace_back(no, path);
        paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The tree's recorders and folders under the user root, as FilePaths.
std::vector<std::string> TreePaths(CMySuperGrid& grid)
{
    std::vector<std::string> paths;
    std::function<void(CTreeItem*, const std::string&)> walk = [&](CTreeItem* node, const std::string& above) {
        for (CTreeItem* child : node->children) {
            if (child->data->channelNo)
                continue;
            const std::string path = above.empty() ? std::string(child->data->itemText) : above + "/" + child->data->itemText.GetString();
            paths.push_back(path);
            walk(child, path);
        }
    };
    walk(grid.userRoot, "");
    std::sort(paths.begin(), paths.end());
    return paths;
}

class SiteFileShared : public ::testing::Test {
protected:
    void Start(const std::vector<FixtureRecord>& records)
    {
        const std::vector<uint8_t> file = SiteFileBytes(kVersion, records);
        ASSERT_TRUE(bench.Create(false, 2, &file));
        bench.ShowAll();
    }
    // Another program's write of the whole file.
    void OtherProgramWrites(const std::vector<FixtureRecord>& records)
    {
        WinWriteBytes(bench.SitePath(), SiteFileBytes(kVersion, records));
    }

    CSiteTreeBench bench;
    CTreeTestGrid& grid = bench.grid;
};

TEST_F(SiteFileShared, ASaveKeepsWhatAnotherProgramWroteMeanwhile)
{
    Start({FixtureRecord(1, 0, "Hall", true), Recorder(2, 1, "Gate", 1)});
    // Another program adds a recorder to the folder and one to the root.
    OtherProgramWrites({FixtureRecord(1, 0, "Hall", true), Recorder(2, 1, "Gate", 1), Recorder(3, 1, "Dock", 2),
                        Recorder(4, 0, "Pump", 3)});
    // This tree, still showing the old file, adds a folder.
    grid.HowToInsertFolder(bench.Row(grid.userRoot), "Yard");
    EXPECT_EQ(FilePaths(bench.FileBytes()),
              (std::vector<std::string>{"Hall", "Hall/Dock", "Hall/Gate", "Pump", "Yard"}));
    EXPECT_EQ(TreePaths(grid), FilePaths(bench.FileBytes())) << "the tree shows what the file holds";
    EXPECT_TRUE(grid.boxes.empty());
}

TEST_F(SiteFileShared, TheTreeTakesAnotherProgramsChangesWhenTheFileChanged)
{
    Start({FixtureRecord(1, 0, "Hall", true), Recorder(2, 1, "Gate", 1), Recorder(3, 1, "Dock", 2),
           Recorder(4, 0, "Pump", 3)});
    CTreeItem* gate = bench.Node("Gate");
    ASSERT_NE(gate, nullptr);
    // Another program renames Gate, moves Dock to the root, deletes Pump,
    // adds a folder with a recorder in it.
    FixtureRecord renamed = Recorder(2, 1, "Front gate", 1);
    renamed.serial = "SNGate";
    renamed.port3 = 9100;
    OtherProgramWrites({FixtureRecord(1, 0, "Hall", true), renamed, Recorder(3, 0, "Dock", 2),
                        FixtureRecord(4, 0, "Yard", true), Recorder(5, 4, "Shed", 4)});
    const int writes = bench.storage.Writes();
    grid.RedrawTree();  // the periodic look at the file
    EXPECT_EQ(TreePaths(grid), (std::vector<std::string>{"Dock", "Hall", "Hall/Front gate", "Yard", "Yard/Shed"}));
    EXPECT_EQ(bench.Node("Front gate"), gate) << "a node the other program changed is the same node";
    EXPECT_EQ(gate->data->port3, 9100u);
    EXPECT_EQ(bench.storage.Writes(), writes) << "taking the file's changes writes nothing";
    ASSERT_EQ(bench.host.reloads.size(), 1u);
    EXPECT_EQ(bench.host.reloads[0], std::vector<std::string>{"Shed"});
    ASSERT_EQ(bench.host.Count(WM_DELETE_ITEM), 1);
    EXPECT_EQ(bench.host.Last(WM_DELETE_ITEM)->itemText, "Pump") << "as a delete reports a removed recorder";
    // The rows are the nodes again: every shown row is a node of the tree.
    for (int row = 0; row < grid.GetItemCount(); ++row)
        EXPECT_EQ(grid.GetRowOfItem(grid.GetTreeItemOfRow(row)), row);
}

TEST_F(SiteFileShared, AFailedSaveIsToldOnceAndWrittenWhenTheFileCanBeWritten)
{
    Start({FixtureRecord(1, 0, "Hall", true), Recorder(2, 1, "Gate", 1)});
    const std::vector<uint8_t> before = bench.FileBytes();
    bench.storage.failWrites = true;
    grid.HowToInsertFolder(bench.Row(grid.userRoot), "Yard");
    grid.HowToInsertFolder(bench.Row(grid.userRoot), "Shed");
    grid.RedrawTree();  // tries again, and fails again
    EXPECT_EQ(bench.FileBytes(), before);
    ASSERT_EQ(grid.boxes.size(), 1u) << "told once";
    EXPECT_NE(grid.boxes[0].text.find("could not be saved"), std::string::npos) << grid.boxes[0].text;
    EXPECT_TRUE(grid.SaveStillPending());
    EXPECT_EQ(TreePaths(grid), (std::vector<std::string>{"Hall", "Hall/Gate", "Shed", "Yard"}))
        << "the change stays in the tree";

    bench.storage.failWrites = false;
    grid.RedrawTree();
    EXPECT_EQ(FilePaths(bench.FileBytes()), (std::vector<std::string>{"Hall", "Hall/Gate", "Shed", "Yard"}));
    EXPECT_FALSE(grid.SaveStillPending());
    EXPECT_EQ(grid.boxes.size(), 1u);
}

TEST(SiteFileWithoutInstallFolder, TheTreeWritesNoFileAndTheOperatorIsToldOnce)
{
    // The program runs in a folder of its own; "InstallDir" is not set.
    CWinSiteFolder runFolder;
    char current[MAX_PATH] = {};
    ::GetCurrentDirectoryA(sizeof current, current);
    ASSERT_TRUE(::SetCurrentDirectoryA(runFolder.path().c_str()));
    static std::vector<SiteFileNotice> notices;
    notices.clear();
    SetUpSiteFilesIn("");
    SetSiteFileNotice([](SiteFileNotice what, const std::string&) { notices.push_back(what); });
    {
        CTreeHost host;
        ASSERT_TRUE(host.CreateEx(0, nullptr, "no folder", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
        CTreeTestGrid grid;
        grid.noLanRoot = 1;
        grid.loginSlot = 2;
        grid.SetSiteTreeOwner(&host);
        ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &host, 4097));
        grid.ResetFileIfNoFileIs(2);
        grid.InitializeGrid();
        grid.ReadTreeFileAndConsistLlist();
        grid.CreateTreeCtrl();
        grid.DeleteLlist();
        grid.HowToInsertFolder(0, "Yard");
        grid.HowToInsertFolder(0, "Shed");
        EXPECT_TRUE(grid.boxes.empty()) << "no save failure on top";
        grid.DestroyWindow();
        host.DestroyWindow();
    }
    ::SetCurrentDirectoryA(current);
    SetSiteFileNotice(nullptr);
    EXPECT_EQ(WinFolderFiles(runFolder.path()), std::vector<std::string>{}) << "no zdvr.info where the program runs";
    EXPECT_EQ(notices, std::vector<SiteFileNotice>{SiteFileNotice::kNoInstallFolder});
}

TEST_F(SiteFileShared, AWriteIsAnnouncedAndAnotherTreeShowsItWithoutWaitingForItsLook)
{
    Start({FixtureRecord(1, 0, "Hall", true), Recorder(2, 1, "Gate", 1)});
    // A second tree on the same file, as another program shows it.
    CTreeHost otherHost;
    ASSERT_TRUE(otherHost.CreateEx(0, nullptr, "other", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
    CTreeTestGrid other;
    other.noLanRoot = 1;
    other.loginSlot = 2;
    other.SetSiteTreeOwner(&otherHost);
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &otherHost, 4097));
    ASSERT_TRUE(other.ResetFileIfNoFileIs(2));
    other.InitializeGrid();
    ASSERT_TRUE(other.ReadTreeFileAndConsistLlist());
    other.CreateTreeCtrl();
    other.DeleteLlist();
    grid.HowToInsertFolder(bench.Row(grid.userRoot), "Yard");
    // Only messages: neither tree's periodic look runs.
    EXPECT_TRUE(bench.Pump([&] { return TreePaths(other) == TreePaths(grid); }));
    EXPECT_EQ(TreePaths(other), (std::vector<std::string>{"Hall", "Hall/Gate", "Yard"}));
    other.DestroyWindow();
    otherHost.DestroyWindow();
}

// Discovery answers: a recorder moves to another address only by its rules.
TEST_F(SiteFileShared, AnAnswerFromAnotherAddressMovesARecorderWithStoredLoginsOnlyWhenItComesFromTheAddressItNames)
{
    FixtureRecord gate = Recorder(1, 0, "Gate", 1, 0x0A000001);
    gate.login0 = {"admin", "secret"};
    gate.saved[0] = 1;
    Start({gate, Recorder(2, 0, "Dock", 2, 0x0A000002)});
    CTreeItem* g = bench.Node("Gate");
    CTreeItem* d = bench.Node("Dock");
    ASSERT_TRUE(g && d);
    grid.ResetCamOfRoots();
    grid.ResetCamOfRoots();  // two rounds in which neither answered at its address
    // A host answers for both with their MACs, from 10.0.0.66, naming
    // another address in its body.
    RES_DISCOVER_IVREL forGate = MakeAnswer(0x0A000042, 1, 8000, "SNGate");
    RES_DISCOVER_IVREL forDock = MakeAnswer(0x0A000042, 2, 8000, "SNDock");
    forGate.fromNamedAddress = forDock.fromNamedAddress = 0;
    grid.ResDiscoverProc(&forGate);
    grid.ResDiscoverProc(&forDock);
    EXPECT_EQ(g->data->ip, 0x0A000001u) << "a recorder with a stored password stays";
    EXPECT_EQ(d->data->ip, 0x0A000042u) << "one without follows the merge";
    // Sent from the address it names, the answer moves it.
    grid.ResetCamOfRoots();
    grid.ResetCamOfRoots();
    forGate.fromNamedAddress = 1;
    grid.ResDiscoverProc(&forGate);
    EXPECT_EQ(g->data->ip, 0x0A000042u);
}

TEST_F(SiteFileShared, ARecorderAnsweringFromTwoAddressesStaysWhereItsOwnAddressStillAnswers)
{
    Start({Recorder(1, 0, "Gate", 1, 0x0A000001)});
    CTreeItem* g = bench.Node("Gate");
    ASSERT_NE(g, nullptr);
    const RES_DISCOVER_IVREL own = MakeAnswer(0x0A000001, 1, 8000, "SNGate");
    const RES_DISCOVER_IVREL other = MakeAnswer(0x0A000077, 1, 8000, "SNGate");
    for (int round = 0; round < 10; ++round) {
        grid.ResetCamOfRoots();
        // The broadcast's answer from the other address comes first, then
        // the probe's from its own.
        RES_DISCOVER_IVREL a = own, b = other;
        if (round > 0) {
            grid.ResDiscoverProc(&b);
            ASSERT_EQ(g->data->ip, 0x0A000001u) << "moved away in round " << round;
        }
        grid.ResDiscoverProc(&a);
        ASSERT_EQ(g->data->ip, 0x0A000001u) << "round " << round;
    }
    // Two rounds without an answer at its own address: the other one is
    // taken.
    grid.ResetCamOfRoots();
    grid.ResetCamOfRoots();
    RES_DISCOVER_IVREL b = other;
    grid.ResDiscoverProc(&b);
    EXPECT_EQ(g->data->ip, 0x0A000077u);
}

}  // namespace
