#include "framework/Framework.h"

#include "tests/tessaly/shell/SiteSharingWorker.h"

#include "orbisk/SiteStorage.h"
#include "orbisk/Win32SiteStorage.h"
#include "orbisk/tree/MySuperGrid.h"
#include "support/WindowCapture.h"
#include "tessaly/shell/MySuperGrid.h"
#include "tessaly/shell/SiteFilePaths.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace {

constexpr DWORD kPumpBound = 5000;  // a bound for a queue that never empties

// The steps of a worker, the same for the work and for its expected end:
// at step i a recorder R<i> is added under the root and R<i-1> renamed
// S<i-1>; every tenth step a folder F<i/10> is added; every third step
// S<i-2> is dragged into F<(i-2)/10>; every fourth step S<i-3> is deleted.
struct tagStep {
    bool addFolder;
    int rename;  // -1: none
    int move;
    int remove;
};

tagStep StepOf(int i)
{
    tagStep s;
    s.addFolder = i % 10 == 0;
    s.rename = i >= 1 ? i - 1 : -1;
    s.move = i >= 2 && i % 3 == 0 ? i - 2 : -1;
    s.remove = i >= 3 && i % 4 == 0 ? i - 3 : -1;
    return s;
}

std::string Name(const std::string& prefix, char kind, int n)
{
    return prefix + "-" + kind + std::to_string(n);
}

// Message boxes are answered as the operator would answer them. A
// question (the delete's "are you sure") is part of the work; any other
// box is noted: a worker that was told a save failed has failed.
template <class Grid>
class CWorkerGrid : public Grid {
public:
    using Grid::DropDraggedNode;
    using Grid::HowToInsertFolder;
    using Grid::OnEndLabelEdit;
    int boxes = 0;
    int TreeMessageBox(UINT, const CString& text, UINT type) override
    {
        if ((type & 0xF) == MB_YESNO)
            return IDYES;
        ++boxes;
        std::fprintf(stderr, "worker box: %s\n", static_cast<const char*>(text));
        return IDOK;
    }
};

template <class Grid>
class CWorker {
public:
    CWorker(const std::string& prefix, int count) : m_prefix(prefix), m_count(count) {}

    bool Create(int kind)
    {
        if (!m_host.CreateEx(0, nullptr, "site sharing worker", WS_POPUP, 0, 0, 400, 600, nullptr, nullptr))
            return false;
        m_grid.noLanRoot = 1;
        m_grid.loginSlot = 2;
        Prepare();
        if (!m_grid.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 380, 580), &m_host, 4097))
            return false;
        m_grid.ResetFileIfNoFileIs(kind);
        m_grid.InitializeGrid();
        if (!m_grid.ReadTreeFileAndConsistLlist())
            return Fail("read", 0);
        m_grid.CreateTreeCtrl();
        m_grid.DeleteLlist();
        return true;
    }

    bool Run()
    {
        for (int i = 0; i < m_count; ++i) {
            const tagStep step = StepOf(i);
            if (!Add(i) || (step.addFolder && !AddFolder(i / 10)))
                return Fail("add", i);
            Pump();
            if (step.rename >= 0 && !Rename(step.rename))
                return Fail("rename", i);
            Pump();
            if (step.move >= 0 && !Move(step.move))
                return Fail("move", i);
            Pump();
            if (step.remove >= 0 && !Remove(step.remove))
                return Fail("delete", i);
            Pump();
        }
        m_grid.CheckSiteFile(true);
        if (m_grid.boxes)
            std::fprintf(stderr, "worker %s: told %d times that something failed\n", m_prefix.c_str(), m_grid.boxes);
        return m_grid.boxes == 0 && !m_grid.SaveStillPending();
    }

private:
    bool Fail(const char* what, int step)
    {
        std::fprintf(stderr, "worker %s: %s failed at step %d\n", m_prefix.c_str(), what, step);
        return false;
    }

    // Lets the notices of the other program in, and the redraw look at the
    // file, as a program's message loop and timers would. What has come is
    // handled; nothing is waited for (a later notice is taken at a later
    // step, and the redraw finds the other program's write by the file).
    void Pump()
    {
        PumpUntil(
            [] {
                MSG msg;
                return !::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
            },
            kPumpBound);
        m_grid.RedrawTree();
    }

    void ShowAll()
    {
        for (bool opened = true; opened;) {
            opened = false;
            for (int row = 0; row < m_grid.GetItemCount(); ++row) {
                CTreeItem* node = m_grid.GetTreeItemOfRow(row);
                if (node && !node->children.empty() && node->collapsed) {
                    m_grid.ExpandItem(node, row);
                    opened = true;
                }
            }
        }
    }

    CTreeItem* Find(const std::string& name)
    {
        ShowAll();
        for (int row = 0; row < m_grid.GetItemCount(); ++row) {
            CTreeItem* node = m_grid.GetTreeItemOfRow(row);
            if (node && node->data->itemText == name.c_str())
                return node;
        }
        return nullptr;
    }

    bool Add(int i)
    {
        ShowAll();
        RES_DISCOVER_IVREL answer = {};
        SetField(answer.model, sizeof answer.model, "TELVA");
        const std::string serial = m_prefix + "SN" + std::to_string(i);
        SetField(answer.serial, sizeof answer.serial, serial.c_str());
        const uint8_t mac[6] = {0x00, 0x1A, uint8_t(m_prefix[0]), 0x00, uint8_t(i >> 8), uint8_t(i)};
        std::memcpy(answer.mac, mac, 6);
        answer.address = 0x0A000000u | (uint32_t(uint8_t(m_prefix[0])) << 16) | uint32_t(i + 1);
        answer.settingsPort = 8000;
        return m_grid.HowToInsertItemsAfterTheGridHasBeenInitialized(0, Name(m_prefix, 'R', i).c_str(), &answer) !=
               nullptr;
    }

    bool AddFolder(int n)
    {
        ShowAll();
        const int before = m_grid.GetItemCount();
        m_grid.HowToInsertFolder(0, Name(m_prefix, 'F', n).c_str());
        return Find(Name(m_prefix, 'F', n)) != nullptr && m_grid.GetItemCount() >= before;
    }

    bool Rename(int n)
    {
        CTreeItem* node = Find(Name(m_prefix, 'R', n));
        if (!node)
            return false;
        const std::string text = Name(m_prefix, 'S', n);
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back(0);
        NMLVDISPINFOA info = {};
        info.hdr.hwndFrom = m_grid.m_hWnd;
        info.hdr.idFrom = 4097;
        info.hdr.code = LVN_ENDLABELEDITA;
        info.item.mask = LVIF_TEXT;
        info.item.iItem = m_grid.GetRowOfItem(node);
        info.item.pszText = buffer.data();
        info.item.cchTextMax = int(buffer.size());
        LRESULT result = 0;
        m_grid.OnEndLabelEdit(&info.hdr, &result);
        return Find(text) != nullptr;
    }

    bool Move(int n)
    {
        CTreeItem* node = Find(Name(m_prefix, 'S', n));
        CTreeItem* folder = Find(Name(m_prefix, 'F', n / 10));
        if (!node || !folder)
            return false;
        m_grid.dragRow = m_grid.GetRowOfItem(node);
        m_grid.dropRow = m_grid.GetRowOfItem(folder);
        m_grid.dragging = 1;
        m_grid.DropDraggedNode();
        m_grid.dragging = 0;
        CTreeItem* moved = Find(Name(m_prefix, 'S', n));
        return moved && moved->parent && moved->parent->data->itemText == Name(m_prefix, 'F', n / 10).c_str();
    }

    bool Remove(int n)
    {
        CTreeItem* node = Find(Name(m_prefix, 'S', n));
        if (!node)
            return false;
        m_grid.SelectRow(m_grid.GetRowOfItem(node));
        DeleteSelected();
        return Find(Name(m_prefix, 'S', n)) == nullptr;
    }

    void DeleteSelected();
    void Prepare();

    std::string m_prefix;
    int m_count;
    CWnd m_host;
    CWorkerGrid<Grid> m_grid;
};

template <>
void CWorker<shell::CMySuperGrid>::Prepare()
{
    // As the device-family pane makes its lists: the root "List of DVRs" alone.
    m_grid.lanRootWanted = false;
    m_grid.serverRootWanted = false;
}

template <>
void CWorker<CMySuperGrid>::Prepare()
{
}

template <>
void CWorker<shell::CMySuperGrid>::DeleteSelected()
{
    m_grid.OnDelete();
}

template <>
void CWorker<CMySuperGrid>::DeleteSelected()
{
    m_grid.OnDelete(false);
}

}  // namespace

std::string SiteWorkerPrefix(const std::string& role)
{
    return role == "config" ? "C" : "E";
}

std::vector<std::string> SiteWorkerResult(const std::string& role, int count)
{
    const std::string prefix = SiteWorkerPrefix(role);
    std::map<int, std::string> where;  // recorder -> folder ("" the root)
    std::map<int, char> kind;          // 'R' or 'S'
    std::set<std::string> folders;
    for (int i = 0; i < count; ++i) {
        const tagStep step = StepOf(i);
        where[i] = "";
        kind[i] = 'R';
        if (step.addFolder)
            folders.insert(Name(prefix, 'F', i / 10));
        if (step.rename >= 0)
            kind[step.rename] = 'S';
        if (step.move >= 0)
            where[step.move] = Name(prefix, 'F', step.move / 10);
        if (step.remove >= 0) {
            where.erase(step.remove);
            kind.erase(step.remove);
        }
    }
    std::vector<std::string> result(folders.begin(), folders.end());
    for (const auto& w : where) {
        const std::string name = Name(prefix, kind[w.first], w.first);
        result.push_back(w.second.empty() ? name : w.second + "/" + name);
    }
    return result;
}

int RunSiteWorker(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    const std::string role = argv[2];
    const std::string folder = argv[3];
    const int count = std::atoi(argv[4]);
    SetUpSiteFilesIn(folder.c_str());
    // As the configuration program finds its list in the installation folder.
    const std::string site = folder + "\\zdvr.info";
    std::snprintf(g_SiteFilePaths[kRecorderList], sizeof g_SiteFilePaths[kRecorderList], "%s", site.c_str());
    SetSiteFilePath(shell::CMySuperGrid::kRecorderFamily, site);
    const std::string prefix = SiteWorkerPrefix(role);
    bool ok = false;
    if (role == "config") {
        CWorker<shell::CMySuperGrid> worker(prefix, count);
        ok = worker.Create(shell::CMySuperGrid::kRecorderFamily) && worker.Run();
    } else {
        CWorker<CMySuperGrid> worker(prefix, count);
        ok = worker.Create(2) && worker.Run();
    }
    return ok ? 0 : 1;
}
