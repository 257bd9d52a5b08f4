/*
 * Puts a real site tree window into an owner window that answers the tree's prompts and keeps a
 * record of the messages and requests it gets. Create prepares the folder and storage, opens both
 * windows and loads the tree in a fixed order; after that a test adds nodes, or posts mouse input
 * and pumps messages until the tree has handled it. What the tree did is then read from the host's
 * lists, the grid's boxes and the storage counters. The helpers at the end build recorder records,
 * discovery answers and server results with fixed values, so tests name only what matters to them.
 */
#include "framework/Framework.h"

#include "tests/orbisk/tree/SiteTreeBench.h"

#include "orbisk/ExploreMessages.h"
#include "orbisk/NlxProtocol.h"
#include "support/FocusTries.h"
#include "support/WindowCapture.h"

#include <cstring>

namespace {

// A thread timer that fires while a pop-up menu's own loop runs (the loop
// hands timer messages on): it closes the menu, or picks an entry with the
// keys an operator would press.
HWND g_menuOwner = nullptr;
// From 0 up it is the number of presses of Down before Enter.
int g_menuDowns = -1;  // -1: close the menu

// Works once for each timer: it stops the timer first, so a second tick cannot type into a later
// menu.
void CALLBACK MenuTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    if (g_menuDowns < 0) {
        ::EndMenu();
        return;
    }
    // The keys are posted, as the menu's loop takes its input from the thread's message queue.
    for (int i = 0; i < g_menuDowns; ++i)
        ::PostMessage(g_menuOwner, WM_KEYDOWN, VK_DOWN, 1);
    ::PostMessage(g_menuOwner, WM_CHAR, '\r', 1);
}

}  // namespace

// Shows no window, which would block the test, but keeps the call and answers at once.
int CTreeTestGrid::TreeMessageBox(UINT stringId, const CString& text, UINT type)
{
    boxes.push_back({stringId, text.GetString(), type});
    // The low four bits are the button set, so added icon flags do not matter: MB_YESNO with a
    // question icon is 0x24, and 0x24 & 0xF is 4, MB_YESNO.
    return (type & 0xF) == MB_YESNO ? yesNoAnswer : IDOK;
}

LRESULT CTreeTestGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Windows tells the menu's owner when its loop starts, so this counts menus that really
    // opened.
    if (message == WM_ENTERMENULOOP)
        ++menusShown;
    return CMySuperGrid::WindowProc(message, wParam, lParam);
}

int CTreeTestGrid::BoxesWith(UINT id) const
{
    int n = 0;
    for (const tagBox& box : boxes)
        n += box.id == id ? 1 : 0;
    return n;
}

bool CTreeHost::ReqListMsg(const CString& server, const CString& id)
{
    // Nothing is sent; the request is kept for the test and reported as a success.
    listRequests.emplace_back(server.GetString(), id.GetString());
    return true;
}

bool CTreeHost::ReqFindMsg(const char* server, const char* identifier, const char* serial, const char* macText)
{
    // One string in the order server, identifier, serial, MAC, with a null argument kept as an
    // empty part.
    findRequests.push_back(std::string(server ? server : "") + "|" + (identifier ? identifier : "") + "|" +
                           (serial ? serial : "") + "|" + (macText ? macText : ""));
    return true;
}

bool CTreeHost::ReqUniQuestMsg(const CString& address)
{
    // Recorded before the socket is looked at, so a test sees the probe with or without one.
    // Without a socket the probe counts as sent.
    probed.push_back(address.GetString());
    if (!socket)
        return true;
    CString to = address;
    return socket->ReqUniQuestMsg(to);
}

bool CTreeHost::AskFolderName(const CString& caption, CString& name)
{
    // The caption is kept even when the prompt is then cancelled. An empty folderName stands for
    // Cancel and leaves name untouched; the two prompts below follow the same rule.
    lastCaption = caption.GetString();
    if (folderName.empty())
        return false;
    name = folderName.c_str();
    return true;
}

bool CTreeHost::AskServer(CString& server)
{
    if (serverName.empty())
        return false;
    server = serverName.c_str();
    return true;
}

bool CTreeHost::AskGroupId(CString& id)
{
    if (groupId.empty())
        return false;
    id = groupId.c_str();
    return true;
}

int CTreeHost::Count(UINT message) const
{
    int n = 0;
    for (const tagOwnerMessage& m : messages)
        n += m.message == message ? 1 : 0;
    return n;
}

// Searches from the newest message back and returns null if there is none. The pointer leads into
// the list, so read it before more messages come in.
const tagOwnerMessage* CTreeHost::Last(UINT message) const
{
    for (auto m = messages.rbegin(); m != messages.rend(); ++m) {
        if (m->message == message)
            return &*m;
    }
    return nullptr;
}

LRESULT CTreeHost::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TREE_ITEM_CLICK:
    case WM_BEGIN_DRAG: {
        tagOwnerMessage m{message, wParam, lParam, {}, {}, {}, 0};
        // The node info is copied byte for byte, since the sender's memory need not outlive the
        // message.
        if (wParam) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(wParam);
            m.record.assign(bytes, bytes + sizeof(tagDVrNodeInfo));
        }
        messages.push_back(m);
        return 0;
    }
    case WM_MOVE_ITEM:
    case WM_DELETE_ITEM:
    case WM_RENAME_DVR:
    case WM_EDIT_ITEM: {
        // A rename carries its item in wParam, the other three in lParam.
        const CItemInfo* item = reinterpret_cast<const CItemInfo*>(message == WM_RENAME_DVR ? wParam : lParam);
        tagOwnerMessage m{message, wParam, lParam, {}, {}, {}, 0};
        if (item) {
            m.itemText = item->itemText.GetString();
            // The length is bounded by the field, as a serial that fills it has no closing zero.
            m.serial = std::string(item->serial, strnlen(item->serial, sizeof item->serial));
            m.dialOut = item->dialOut;
        }
        // Texts are taken before the item is deleted below. From then on the lParam kept for an
        // edit message points to nothing and must not be followed.
        messages.push_back(m);
        if (message == WM_EDIT_ITEM)
            delete item;  // the receiver owns the copy
        return 0;
    }
    case WM_INSERT_DVR:
    case WM_DROP_ITEM:
    case WM_DIALUP:
    case WM_ITEM_LOGIN:
        messages.push_back({message, wParam, lParam, {}, {}, {}, 0});
        return 0;
    case WM_RES_DISCOVER:
        // grid is null until the bench's Create has set it; an answer before that is dropped.
        if (grid && wParam) {
            // The tree works on a copy, so the sender's answer stays as it was.
            RES_DISCOVER_IVREL answer = *reinterpret_cast<const RES_DISCOVER_IVREL*>(wParam);
            grid->ResDiscoverProc(&answer);
        }
        return 0;
    case WM_NOTIFY:
        if (reinterpret_cast<const NMHDR*>(lParam)->code == LVN_ENDLABELEDITA)
            ++endLabelNotices;
        // Falls through to CWnd, which hands the notice back to the grid; returning here would
        // keep it from the tree.
        break;
    case WM_ACTIVATEAPP:
        // A zero wParam means that the program lost activation. Drag uses the count to tell a
        // disturbed try.
        if (!wParam)
            ++deactivations;
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

CSiteTreeBench::CSiteTreeBench() = default;

CSiteTreeBench::~CSiteTreeBench()
{
    // Destroys the grid as well, being its child window, while the storage is still in place.
    host.DestroyWindow();
    // The storage is a member of this bench, so the global pointer to it must be cleared before
    // the bench is gone.
    SetSiteStorage(nullptr);
    // MFC normally frees its temporary window objects when idle; done here, none is carried into
    // the next test.
    AfxDeleteTempObjects();
}

bool CSiteTreeBench::Create(bool allRoots, int loginSlot, const std::vector<uint8_t>* file)
{
    // Folder, storage and the optional file come first, because the steps below read the site
    // file.
    SetUpSiteFilesIn(folder.path().c_str());
    SetSiteStorage(&storage);
    if (file)
        WinWriteBytes(SitePath(), *file);
    if (!host.CreateEx(0, nullptr, "site tree test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 460, 420, nullptr,
                       nullptr))
        return false;
    host.grid = &grid;
    // Roots, login slot, owner and prompts are set before the window is created, so they hold for
    // the whole start-up.
    grid.noLanRoot = allRoots ? 0 : 1;
    grid.loginSlot = loginSlot;
    grid.SetSiteTreeOwner(&host);
    grid.SetPrompts(&host);
    if (!grid.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, CRect(10, 10, 430, 360), &host, 4097))
        return false;
    if (!grid.ResetFileIfNoFileIs(2))
        return false;
    grid.InitializeGrid();
    grid.ReadTreeFileAndConsistLlist();
    grid.CreateTreeCtrl();
    grid.DeleteLlist();
    grid.OpenLastCam(loginSlot);
    grid.RedrawTree();
    // Start-up may write the file itself; from here the counters show only what the test causes.
    storage.replaces = storage.patches = 0;
    host.SetForegroundWindow();
    PumpFor(30);
    return true;
}

void CSiteTreeBench::ShowAll()
{
    // A node gets a row only once its parent is open, so passes repeat until one opens nothing.
    // Each expansion leaves one collapsed node fewer, which ends the loop.
    for (bool changed = true; changed;) {
        changed = false;
        for (CTreeItem* root : grid.roots) {
            // The nodes are collected before any is expanded, so expanding does not disturb the
            // walk.
            std::vector<CTreeItem*> nodes;
            grid.CollectSubtree(root, nodes);
            for (CTreeItem* node : nodes) {
                const int row = grid.GetRowOfItem(node);
                if (row >= 0 && node->collapsed && !node->children.empty()) {
                    grid.ExpandItem(node, row);
                    changed = true;
                }
            }
        }
    }
    // Switching redraw on does not repaint what was missed while it was off, hence the explicit
    // invalidation and update.
    grid.SetRedraw(TRUE);
    grid.Invalidate();
    grid.UpdateWindow();
}

CTreeItem* CSiteTreeBench::Node(const char* text)
{
    return grid.SearchTreeItem(text);
}

CRect CSiteTreeBench::RowRect(int row)
{
    CRect rect;
    grid.GetItemRect(row, &rect, LVIR_BOUNDS);
    return rect;
}

// The label begins behind the node's image. With indent 1 and images 16 wide the point is (1 + 1)
// * 16 + 12 = 44 from the row's left edge. The row must show a node.
CPoint CSiteTreeBench::LabelPoint(int row)
{
    const CRect rect = RowRect(row);
    CTreeItem* node = grid.GetTreeItemOfRow(row);
    return CPoint(rect.left + (node->indent + 1) * grid.imageWidth + 12, rect.CenterPoint().y);
}

// The middle of the node's image: with indent 1 and images 16 wide, 16 + 8 = 24 from the left
// edge.
CPoint CSiteTreeBench::ImagePoint(int row)
{
    const CRect rect = RowRect(row);
    CTreeItem* node = grid.GetTreeItemOfRow(row);
    return CPoint(rect.left + node->indent * grid.imageWidth + grid.imageWidth / 2, rect.CenterPoint().y);
}

CPoint CSiteTreeBench::BoxPoint(int row)
{
    const CRect rect = RowRect(row);
    CTreeItem* node = grid.GetTreeItemOfRow(row);
    // The place comes from ExpandBoxAt, so a change of the box's geometry moves the click along
    // with it.
    const CExpandBox box =
        ExpandBoxAt(node->indent, grid.imageWidth, grid.imageHeight, rect.left, rect.top, rect.bottom);
    return CPoint(box.centreX, box.centreY);
}

bool CSiteTreeBench::Pump(const std::function<bool()>& condition, DWORD maxMilliseconds)
{
    return PumpThroughFilters(condition, maxMilliseconds);
}

void CSiteTreeBench::Click(CPoint point)
{
    // Posted, not sent: a list view can wait inside the button-down handler for the button to come
    // up, and the release must already be in the queue.
    grid.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    grid.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    PumpFor(40);
}

// The order in which Windows delivers a double click: the second press arrives as
// WM_LBUTTONDBLCLK, with a release of its own.
void CSiteTreeBench::DoubleClick(CPoint point)
{
    grid.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    grid.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    grid.PostMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    grid.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    PumpFor(40);
}

void CSiteTreeBench::RightClick(CPoint point)
{
    PickFromMenu(point, -1);
}

void CSiteTreeBench::PickFromMenu(CPoint point, int downs)
{
    g_menuOwner = grid.m_hWnd;
    g_menuDowns = downs;
    // Started before the click, since the menu's loop holds up PumpFor until something closes it.
    // At 150 ms the tick falls within the 250 ms of pumping.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 150, MenuTimer);
    grid.PostMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(point.x, point.y));
    grid.PostMessage(WM_RBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    PumpFor(250);
    ::KillTimer(nullptr, timer);
}

// Sends the notice a list view gives its parent when a drag starts, without depending on the real
// pointer. The host passes it on to the grid, whose dragging flag tells whether the drag was taken
// up.
bool CSiteTreeBench::BeginDrag(int fromRow)
{
    NMLISTVIEW notice = {};
    notice.hdr.hwndFrom = grid.m_hWnd;
    notice.hdr.idFrom = 4097;
    notice.hdr.code = LVN_BEGINDRAG;
    notice.iItem = fromRow;
    notice.ptAction = LabelPoint(fromRow);
    host.SendMessage(WM_NOTIFY, 4097, reinterpret_cast<LPARAM>(&notice));
    return grid.dragging == 1;
}

void CSiteTreeBench::Drag(int fromRow, CPoint to)
{
    // A drag can be lost when another program takes the foreground, so it is tried again within
    // the limits of CFocusTries.
    for (CFocusTries tries(host, host.deactivations); tries.Next();) {
        // Counted anew in each try, so that drops from earlier drags are not taken for this one.
        const int drops = host.Count(WM_DROP_ITEM);
        BeginDrag(fromRow);
        // Posted together: posted messages come before any move the system
        // makes up from the real pointer.
        grid.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        grid.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        PumpFor(60);
        if (host.Count(WM_DROP_ITEM) > drops)
            return;
    }
}

// Five bytes are fixed and the last tells recorders apart: 7 gives 00:1a:2b:ac:bd:07.
void TestMac(uint8_t macLast, uint8_t mac[6])
{
    const uint8_t base[6] = {0x00, 0x1A, 0x2B, 0xAC, 0xBD, macLast};
    std::memcpy(mac, base, 6);
}

FixtureRecord TestRecorderRecord(uint32_t no, uint32_t parent, const char* name, uint8_t macLast, uint32_t ip,
                                 const char* serial)
{
    FixtureRecord r(no, parent, name, false);
    r.serial = serial;
    r.ip = ip;
    TestMac(macLast, r.mac);
    // The same three ports as in AddRecorder, so a recorder read from a file and one added
    // directly agree.
    r.port1 = 8001;
    r.port2 = 8002;
    r.port3 = 8000;
    r.model = "TELVA";
    r.swVersion = "SW 2.3";
    return r;
}

CTreeItem* CSiteTreeBench::AddRecorder(CTreeItem* parent, const char* name, uint32_t ip, uint8_t macLast,
                                       const char* serial)
{
    auto* item = new CItemInfo;
    item->SetItemText(name);
    item->ip = ip;
    SetField(item->address, sizeof item->address, DottedAddress(ip));
    TestMac(macLast, item->mac);
    SetField(item->serial, sizeof item->serial, serial);
    item->port1 = 8001;
    item->port2 = 8002;
    item->port3 = 8000;
    item->fromFile = 1;
    CTreeItem* node = grid.InsertItem(parent, item, !parent->collapsed);
    // The tree owns the item only if the insert succeeded; a refused item is still ours to delete,
    // and the caller gets null.
    if (!node)
        delete item;
    return node;
}

CTreeItem* CSiteTreeBench::AddFolder(CTreeItem* parent, const char* name)
{
    auto* item = new CItemInfo;
    item->SetItemText(name);
    item->folder = 1;
    item->image = CSuperGridCtrl::kImageFolderClosed;
    // Ownership works as in AddRecorder: the item is deleted here only when no node was made for
    // it.
    CTreeItem* node = grid.InsertItem(parent, item, !parent->collapsed);
    if (!node)
        delete item;
    return node;
}

RES_DISCOVER_IVREL MakeAnswer(uint32_t ip, uint8_t macLast, uint32_t port, const char* serial)
{
    RES_DISCOVER_IVREL answer;
    // Fields not set below read as zero or as empty text.
    std::memset(&answer, 0, sizeof answer);
    SetField(answer.model, sizeof answer.model, "TELVA");
    SetField(answer.hwVersion, sizeof answer.hwVersion, "HW 1.0");
    SetField(answer.swVersion, sizeof answer.swVersion, "SW 2.3");
    SetField(answer.serial, sizeof answer.serial, serial);
    answer.address = ip;
    TestMac(macLast, answer.mac);
    SetField(answer.description, sizeof answer.description, "Front door");
    answer.fromNamedAddress = 1;  // sent from the address its body names, as a recorder sends it
    answer.settingsPort = port;
    return answer;
}

NLX_NODE MakeServerResult(const char* server, const char* group, const char* name, const char* macText,
                          const char* address)
{
    NLX_NODE node;
    std::memset(&node, 0, sizeof node);
    SetField(node.serverAddress, sizeof node.serverAddress, server);
    SetField(node.identifier, sizeof node.identifier, group);
    SetField(node.model, sizeof node.model, "TELVA");
    SetField(node.name, sizeof node.name, name);
    // The serial is the same for each result, so a test tells results apart by name, MAC or
    // address.
    SetField(node.serial, sizeof node.serial, "NX0001");
    SetField(node.macText, sizeof node.macText, macText);
    SetField(node.addressText, sizeof node.addressText, address);
    return node;
}
