// A test dialog that hosts the site tree with a recording owner: the real
// grid in a real window under Xvfb, its site file in a temporary folder,
// every owner message, owner call and message box written down, and the
// operator's clicks, keys and drags sent as the system would send them.
#pragma once

#include "framework/Framework.h"

#include "orbisk/MsgSocket.h"
#include "orbisk/NlxProtocol.h"
#include "orbisk/Win32SiteStorage.h"
#include "orbisk/tree/MySuperGrid.h"
#include "tests/orbisk/SiteFixtures.h"
#include "tests/orbisk/WinSiteFolder.h"

#include <string>
#include <vector>

// The site tree with its message boxes written down instead of shown.
class CTreeTestGrid : public CMySuperGrid {
public:
    struct tagBox {
        UINT id;
        std::string text;
        UINT type;
    };
    std::vector<tagBox> boxes;
    int yesNoAnswer = IDYES;
    int editLimit = 0;  // 0: the grid's own

    int TreeMessageBox(UINT stringId, const CString& text, UINT type) override;
    int NameEditLimit() const override { return editLimit ? editLimit : CMySuperGrid::NameEditLimit(); }
    int BoxesWith(UINT id) const;

    // The pointer the drag timer sees: the display's own unless held.
    bool holdsDragCursor = false;
    CPoint heldDragCursor;
    CPoint DragCursor() override { return holdsDragCursor ? heldDragCursor : CMySuperGrid::DragCursor(); }

    int menusShown = 0;  // pop-up menus this grid ran

    using CSuperGridCtrl::CollectSubtree;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// What the owner dialog received.
struct tagOwnerMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::vector<uint8_t> record;  // the lent tagDVrNodeInfo, when there was one
    std::string itemText;         // the lent or handed CItemInfo's row text
    std::string serial;
    BYTE dialOut = 0;
};

class CTreeHost : public CWnd, public ISiteTreeOwner, public ISiteTreePrompts {
public:
    std::vector<tagOwnerMessage> messages;
    int endLabelNotices = 0;
    int deactivations = 0;  // times this program lost the activation
    CMySuperGrid* grid = nullptr;
    CMsgSocket* socket = nullptr;  // probes go out through it when set

    // Owner calls.
    std::vector<CItemInfo*> handedOver;
    std::vector<std::string> probed;
    std::vector<std::string> awaited;
    std::vector<std::pair<std::string, std::string>> listRequests;
    std::vector<std::string> findRequests;  // "server|group|serial|mac"
    // Prompts: the text the operator "types", or cancel when empty.
    std::string folderName, serverName, groupId;
    std::string lastCaption;

    void GetConnectCamAndCloseDlg(CItemInfo* item) override { handedOver.push_back(item); }
    // The recorders each reload brought, by name.
    std::vector<std::vector<std::string>> reloads;
    void SiteFileReloaded(const std::vector<CItemInfo*>& added) override
    {
        std::vector<std::string> names;
        for (CItemInfo* item : added)
            names.push_back(item->itemText.GetString());
        reloads.push_back(names);
    }
    bool ReqListMsg(const CString& server, const CString& id) override;
    bool ReqFindMsg(const char* server, const char* identifier, const char* serial, const char* macText) override;
    bool ReqUniQuestMsg(const CString& address) override;
    void AwaitDoxAnswer(const CString& address) override { awaited.push_back(address.GetString()); }
    bool AskFolderName(const CString& caption, CString& name) override;
    bool AskServer(CString& server) override;
    bool AskGroupId(CString& id) override;

    int Count(UINT message) const;
    const tagOwnerMessage* Last(UINT message) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Counts whole-file writes and single-record patches of the site file; a
// test may make every write fail, as a full or read-only disk does.
class CCountingStorage : public CWin32SiteStorage {
public:
    int replaces = 0;
    int patches = 0;
    bool failWrites = false;
    bool ReplaceFile(const std::string& path, const std::string& tempPath,
                     const std::vector<uint8_t>& bytes) override
    {
        ++replaces;
        return !failWrites && CWin32SiteStorage::ReplaceFile(path, tempPath, bytes);
    }
    bool WriteAt(const std::string& path, uint64_t offset, const void* data, size_t n) override
    {
        ++patches;
        return !failWrites && CWin32SiteStorage::WriteAt(path, offset, data, n);
    }
    int Writes() const { return replaces + patches; }
};

class CSiteTreeBench {
public:
    CSiteTreeBench();
    ~CSiteTreeBench();

    // Puts the file (when given) in place, then builds the tree as the
    // dialogs do: the window, the file's check, the roots, the content
    // from the file, the last recorder of the login slot.
    bool Create(bool allRoots, int loginSlot = 2, const std::vector<uint8_t>* file = nullptr);
    std::string SitePath() const { return folder.Path("zdvr.info"); }
    std::vector<uint8_t> FileBytes() const { return WinReadBytes(SitePath()); }

    // Expands every node that has children, top down.
    void ShowAll();
    CTreeItem* Node(const char* text);
    int Row(CTreeItem* node) { return grid.GetRowOfItem(node); }
    CRect RowRect(int row);
    CPoint LabelPoint(int row);
    CPoint ImagePoint(int row);
    CPoint BoxPoint(int row);

    // Posts the mouse messages of a click, or a double click, and lets
    // them be handled.
    void Click(CPoint point);
    void DoubleClick(CPoint point);
    // A right click: the list's own right-button handling runs, and a menu
    // it opens is closed again without a choice.
    void RightClick(CPoint point);
    // A right click whose menu the operator answers with `downs` presses of
    // the down arrow and Enter.
    void PickFromMenu(CPoint point, int downs);
    // The list's begin-drag notice for a row; true when the drag runs.
    bool BeginDrag(int fromRow);
    // The list's begin-drag notice for a row, then the moves and the drop.
    // A drag whose capture another program's window took (no drop came) is
    // made again.
    void Drag(int fromRow, CPoint to);
    // Dispatches this thread's messages, the windows' own filters first.
    bool Pump(const std::function<bool()>& condition, DWORD maxMilliseconds = 5000);
    void PumpFor(DWORD milliseconds) { Pump([] { return false; }, milliseconds); }

    // A recorder under parent, as an answer adds it.
    CTreeItem* AddRecorder(CTreeItem* parent, const char* name, uint32_t ip, uint8_t macLast,
                           const char* serial = "");
    CTreeItem* AddFolder(CTreeItem* parent, const char* name);

    CWinSiteFolder folder;
    CCountingStorage storage;
    CTreeHost host;
    CTreeTestGrid grid;
};

// A discovery answer record as the socket hands it to the dialog.
RES_DISCOVER_IVREL MakeAnswer(uint32_t ip, uint8_t macLast, uint32_t port = 0, const char* serial = "SN0001");
// A registration-server result as the query thread posts it.
NLX_NODE MakeServerResult(const char* server, const char* group, const char* name, const char* macText,
                          const char* address);
// The bytes of a MAC ending in macLast, as the tests give them.
void TestMac(uint8_t macLast, uint8_t mac[6]);
// A recorder's record of the site file: ports 8001, 8002 and 8000, model
// "TELVA", software "SW 2.3".
FixtureRecord TestRecorderRecord(uint32_t no, uint32_t parent, const char* name, uint8_t macLast, uint32_t ip,
                                 const char* serial);
