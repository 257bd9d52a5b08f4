/*
 * Keeps the site tree shown in a dialog's grid in step with the recorders on the network and with
 * the operator's edits. Broadcasts go out on a timer or on Refresh, and each answer comes back as
 * a window message that is filtered by model family, then given to a pending add, to an awaited
 * single answer or to the general merge. A pending add sits in a slot of m_NewItemBuf until its
 * answer or its deadline comes, and both ways end in AddDVRToTree. Server queries run on a worker
 * thread, made at the first request, that must end before the dialog does.
 */
#include "framework/Framework.h"

#include "orbisk/dialogs/SiteExplorerDlg.h"

#include "orbisk/ExploreMessages.h"
#include "orbisk/PortQuerySocket.h"
#include "orbisk/ThreadNLX.h"
#include "orbisk/Win32SiteStorage.h"
#include "protocol/DeviceUtil.h"
#include "resources/orbisk/OrbiskRes.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

const char kRegistryKey[] = "SOFTWARE\\Pelmora\\Velko Manager";
const char kLastTreeValue[] = "LastTreeNo_Pb_Mon";

// The model text of an answer, lower-cased in place by the family tests.
void LowerInPlace(unsigned char* text)
{
    // The text is unsigned because std::tolower is undefined for negative values other than EOF,
    // which a plain char above 127 could give. The text must end in a zero byte.
    for (; *text; ++text)
        *text = static_cast<unsigned char>(std::tolower(*text));
}

// Changes the caller's buffer to lower case and then looks for each key anywhere in it, so a key
// matches only if it is itself written in lower case. Null keys are skipped.
bool ContainsAnyKey(unsigned char* model, const char* const* keys, int count)
{
    LowerInPlace(model);
    for (int i = 0; i < count; ++i) {
        if (keys[i] && std::strstr(reinterpret_cast<const char*>(model), keys[i]))
            return true;
    }
    return false;
}

// Copies size raw bytes and takes no notice of a terminator, so both fields must be at least that
// long.
void CopyField(char* to, const char* from, size_t size) { std::memcpy(to, from, size); }

// A text into a zero-padded field of a request, at most size - 1 bytes.
void PutText(char* field, size_t size, const char* text)
{
    // The zero fill is what ends the text: strncpy adds no terminator when it fills its limit, but
    // the last byte is never written. A field of 16 bytes keeps 15 characters, and a null text
    // leaves it empty.
    std::memset(field, 0, size);
    if (text)
        std::strncpy(field, text, size - 1);
}

}  // namespace

// WM_TIMER has no entry here. A derived dialog such as CSel2Dlg declares its own OnTimer, and the
// ticks have to get from there to OnStartTimer and OnAddTimer.
BEGIN_MESSAGE_MAP(CSiteExplorerDlg, COrbiskDialog)
    ON_MESSAGE(WM_RES_DISCOVER, OnResDiscover)
    ON_MESSAGE(WM_RET_NLX_MSG, OnRetNlxMsg)
    ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

CSiteExplorerDlg::CSiteExplorerDlg(UINT templateId, CWnd* pOwner, bool bNoLanRoot)
    : COrbiskDialog(templateId, pOwner), m_nLoginSlot(2), m_pOwner(pOwner), m_bNoLanRoot(bNoLanRoot ? 1 : 0)
{
    COrbiskScope scope;
    // Brings every slot to the state that SlotInUse reads as free: no IP and a zero MAC.
    for (int i = 0; i < kPendingSlots; ++i)
        FreeSlot(i);
    m_hIcon = ::LoadIconA(OrbiskResourceModule(), MAKEINTRESOURCEA(IDI_EXPLORE));
}

// The thread goes first, because it was given this dialog and the address of m_nNlxPostsInFlight
// and must not outlive either. Freeing the slots then wipes the logins of adds that never
// finished.
CSiteExplorerDlg::~CSiteExplorerDlg()
{
    EndQueryThread();
    for (int i = 0; i < kPendingSlots; ++i)
        FreeSlot(i);
}

// ---- Registry ----

void CSiteExplorerDlg::OpenRegistry()
{
    SetUpSiteFiles();
    // This default stays when the key or the value is absent or has another type.
    m_nLastTree = 0;
    HKEY key;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegistryKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD value = 0, type = 0, size = sizeof value;
        // A short value of another type would also fit into the four bytes and be read with
        // success, so the type is checked as well as the result.
        if (::RegQueryValueExA(key, kLastTreeValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD)
            m_nLastTree = static_cast<int>(value);
        ::RegCloseKey(key);
    }
}

// Saves the kind of the tree now shown, not m_nLastTree. The key is opened but not created, so
// without the key, or without the right to write under HKEY_LOCAL_MACHINE, nothing is saved and no
// message appears.
void CSiteExplorerDlg::SetLastTree()
{
    HKEY key;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegistryKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        const DWORD value = static_cast<DWORD>(m_nTreeKind);
        ::RegSetValueExA(key, kLastTreeValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        ::RegCloseKey(key);
    }
}

// Only stores the target. UdpSocket applies it when it creates the socket, so this call has to
// come first. A null or empty address, or port 0, leaves the socket's own setting in place.
void CSiteExplorerDlg::SetDiscoveryTarget(const char* broadcastAddress, uint16_t port)
{
    m_strBroadcastAddr = broadcastAddress ? broadcastAddress : "";
    m_nDiscoveryPort = port;
}

// ---- Sockets and cycles ----

void CSiteExplorerDlg::UdpSocket()
{
    // Port 0 lets the system pick a free local port.
    if (!m_MsgSocket.Create(0, SOCK_DGRAM, FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE)) {
        ::AfxMessageBox("UDP Socket Creation Fails", MB_OK);
        // The dialog goes on without discovery: SendBroadcast, AddDVR and ReqUniQuestMsg each test
        // for INVALID_SOCKET before they send.
        return;
    }
    m_MsgSocket.Init(this);
    if (m_nDiscoveryPort)
        m_MsgSocket.SetDiscoveryPort(m_nDiscoveryPort);
    if (!m_strBroadcastAddr.IsEmpty())
        m_MsgSocket.SetDestination(m_strBroadcastAddr);
}

void CSiteExplorerDlg::DoxSocket()
{
    if (!m_DoxSocket.Create(0, SOCK_DGRAM)) {
        ::AfxMessageBox("NLX_UDP_CREATE_FAIL", MB_OK);
        return;
    }
    m_DoxSocket.Init(this);
    // As with the discovery port, 0 means that the socket keeps the server port it already has.
    if (m_nRegServerUdpPort)
        m_DoxSocket.SetServerPort(m_nRegServerUdpPort);
}

void CSiteExplorerDlg::SendBroadcast()
{
    if (static_cast<SOCKET>(m_MsgSocket) == INVALID_SOCKET)
        return;
    // Only sends that the socket reports as successful are counted. This count is separate from
    // m_nBroadcastCount, which counts timer ticks.
    if (m_MsgSocket.ReqDiscoveryMsg())
        ++m_nBroadcastsSent;
}

void CSiteExplorerDlg::StartTimer400()
{
    // The first broadcast goes out one period from now, not at once. m_nBroadcastCount is not
    // reset here.
    SetTimer(kStartTimer, kStartPeriod, nullptr);
}

// One tick of timer 400: a broadcast; after the fourth the timer ends.
// True when it ended. Every dialog counts its own four (one count for the
// whole process left every later dialog with a single broadcast).
bool CSiteExplorerDlg::OnStartTimer()
{
    if (CMySuperGrid* grid = ShownGrid())
        grid->RedrawTree();
    SendBroadcast();
    // The test comes after the send and before the increment. With four broadcasts the ticks find
    // the counts 0, 1, 2 and 3, so the fourth tick still sends and then stops the timer.
    if (m_nBroadcastCount >= kStartBroadcasts - 1) {
        KillTimer(kStartTimer);
        return true;
    }
    ++m_nBroadcastCount;
    return false;
}

void CSiteExplorerDlg::EndQueryThread()
{
    if (m_pThreadNLX) {
        delete m_pThreadNLX;  // closes the server connection, waits for a running query, joins
        m_pThreadNLX = nullptr;
    }
}

void CSiteExplorerDlg::Refresh()
{
    // Ends the queries of the previous round. The next ReqFindMsg makes a new thread.
    EndQueryThread();
    CMySuperGrid* grid = ShownGrid();
    if (!grid)
        return;
    grid->ConfirmCamOfRoots();
    grid->ResetCamOfRoots();
    SendBroadcast();
    grid->SendDoxMsg();
}

// ---- Discovery answers ----

LRESULT CSiteExplorerDlg::OnResDiscover(WPARAM wParam, LPARAM)
{
    if (!wParam)
        return 0;
    RES_DISCOVER_IVREL answer;
    // wParam is the address of the answer. The work goes on with a local copy, and the original is
    // neither changed nor freed here.
    std::memcpy(&answer, reinterpret_cast<const void*>(wParam), sizeof answer);
    ResDiscoverProc(&answer);
    return 0;
}

void CSiteExplorerDlg::ResDiscoverProc(RES_DISCOVER_IVREL* answer)
{
    // FilterModel lower-cases its argument, so it gets a copy and the answer keeps its spelling.
    // Only 15 of the 16 bytes are filled, which leaves a terminator even when the model field is
    // full.
    unsigned char model[16] = {};
    std::memcpy(model, answer->model, 15);
    // This filter comes before the pending adds are looked at. A recorder whose model belongs to
    // another tree kind therefore never completes its add by answering; that add ends at its
    // deadline.
    if (FilterModel(model) != m_nTreeKind)
        return;
    CMySuperGrid* grid = ShownGrid();
    if (!grid)
        return;
    // Non-zero as long as an add is waiting, so the slots are searched only then.
    if (m_nAddTimer) {
        const int slot = FindNewItemIndx(answer->mac, static_cast<int>(answer->address),
                                         static_cast<int>(answer->settingsPort));
        if (slot >= 0) {
            ResUniQuestMsg(answer, slot);
            return;
        }
        // An answer of no pending recorder is merged as any other.
    }
    if (m_bWaitDoxAnswer) {
        char sender[16] = {};
        FormatDottedNumbers(answer->address, sender, sizeof sender);
        if (m_strWaitDoxAddr == sender) {
            // The wait is cleared before the hand-over, so only the first answer from that address
            // goes to SetDoxItem; later ones are merged like any other. NotifyMerged is not called
            // on this path.
            m_bWaitDoxAnswer = 0;
            m_strWaitDoxAddr.Empty();
            grid->SetDoxItem(answer);
            return;
        }
    }
    grid->ResDiscoverProc(answer);
    NotifyMerged(answer);
}

// ---- Pending adds ----

bool CSiteExplorerDlg::SlotInUse(int slot) const
{
    // Either one marks the slot as taken. AddDVR refuses an item that has neither, since its slot
    // would look free at once.
    return m_NewItemBuf[slot].ip != 0 || !MacIsZero(m_NewItemBuf[slot].mac);
}

// Clearing both the MAC and the IP is what releases the slot. Callers must be done with its
// contents, because AddDVRToTree reads them from the slot itself.
void CSiteExplorerDlg::FreeSlot(int slot)
{
    CItemInfo& s = m_NewItemBuf[slot];
    // The logins the slot held are not left behind.
    SecureZeroMemory(&s.login0, sizeof s.login0);
    SecureZeroMemory(s.logins1, sizeof s.logins1);
    SecureZeroMemory(s.logins2, sizeof s.logins2);
    std::memset(s.passwordSaved, 0, sizeof s.passwordSaved);
    std::memset(s.phone, 0, sizeof s.phone);
    std::memset(s.address, 0, sizeof s.address);
    std::memset(s.mac, 0, sizeof s.mac);
    s.itemText.Empty();
    s.dialOut = 0;
    s.ip = 0;
    s.port1 = s.port2 = s.port3 = 0;
    m_dwSlotDeadline[slot] = 0;
}

int CSiteExplorerDlg::FindEmptyNewItemBuf()
{
    for (int i = 0; i < kPendingSlots; ++i) {
        if (!SlotInUse(i))
            return i;
    }
    // No slot is free; AddDVR then reports WM_INSERT_DVR to the owner.
    return -1;
}

// Searches all slots by MAC before it tries IP and port3, so a MAC match in slot 1 wins over an
// address match in slot 0. A zero MAC identifies nothing and skips the first pass.
int CSiteExplorerDlg::FindNewItemIndx(unsigned char* mac, int ip, int port)
{
    if (!MacIsZero(mac)) {
        for (int i = 0; i < kPendingSlots; ++i) {
            if (SlotInUse(i) && std::memcmp(m_NewItemBuf[i].mac, mac, 6) == 0)
                return i;
        }
    }
    for (int i = 0; i < kPendingSlots; ++i) {
        if (SlotInUse(i) && m_NewItemBuf[i].ip == static_cast<DWORD>(ip) && m_NewItemBuf[i].port3 == static_cast<DWORD>(port))
            return i;
    }
    return -1;
}

// The result points into the item, so a write through it changes the item. Any slot other than 1
// and 2 gives login0, a single entry, so code that copies a whole table must pass 1 or 2.
tagSiteLogin* CSiteExplorerDlg::LoginTable(CItemInfo* item, int slot)
{
    return slot == 2 ? item->logins2 : slot == 1 ? item->logins1 : &item->login0;
}

// Asks the recorder for an answer and parks the item in a slot. The owner learns the result later
// through WM_DVR_ADDED: wParam 1 with the item, or 0 when the tree did not take it.
void CSiteExplorerDlg::AddDVR(CItemInfo* item)
{
    if (!item)
        return;
    // Without address and MAC nothing could ever match or time out: the
    // caller hears at once that nothing was added.
    if (item->ip == 0 && MacIsZero(item->mac)) {
        if (m_pOwner && m_pOwner->GetSafeHwnd())
            m_pOwner->SendMessage(WM_DVR_ADDED, 0, 0);
        return;
    }
    // The address may fill its field without a terminator, so its length is bounded by the field.
    CString address(item->address, static_cast<int>(strnlen(item->address, sizeof item->address)));
    if (static_cast<SOCKET>(m_MsgSocket) != INVALID_SOCKET)
        m_MsgSocket.ReqUniQuestMsg(address);
    const int slot = FindEmptyNewItemBuf();
    // The request has already gone out at this point. An answer that matches no slot simply goes
    // through the usual merge.
    if (slot < 0) {
        if (m_pOwner && m_pOwner->GetSafeHwnd())
            m_pOwner->SendMessage(WM_INSERT_DVR, 0, 0);
        return;
    }
    CItemInfo& s = m_NewItemBuf[slot];
    s.itemText = item->itemText;
    s.treeKind = 2;
    s.login0 = item->login0;
    std::memcpy(s.logins1, item->logins1, sizeof s.logins1);
    std::memcpy(s.logins2, item->logins2, sizeof s.logins2);
    // A login slot outside 0 to 2 falls back to 2; AddDVRToTree applies the same rule when it
    // reads the slot.
    const int own = m_nLoginSlot >= 0 && m_nLoginSlot <= 2 ? m_nLoginSlot : 2;
    s.passwordSaved[own] = item->passwordSaved[own];
    // A password the operator did not ask to save is dropped here, before AddDVRToTree can pass it
    // to the tree item.
    if (!s.passwordSaved[own])
        SecureZeroMemory(LoginTable(&s, own)->password, sizeof LoginTable(&s, own)->password);
    s.dialOut = item->dialOut;
    CopyField(s.phone, item->phone, sizeof s.phone);
    CopyField(s.address, item->address, sizeof s.address);
    s.ip = item->ip;
    std::memcpy(s.mac, item->mac, 6);
    s.port1 = item->port1;
    s.port2 = item->port2;
    s.port3 = item->port3;
    m_dwSlotDeadline[slot] = ::GetTickCount() + AddWait();
    // Runs for every add, while AddWaitEnded runs once, when the last waiting add is gone.
    // Overrides must cope with several calls here before one end.
    BeforeAddWait();
    ArmAddTimer();
}

// Timer 1 runs while any add waits, set for the earliest deadline: every
// pending add has its own wait, whatever answers come for the others.
void CSiteExplorerDlg::ArmAddTimer()
{
    const DWORD now = ::GetTickCount();
    bool any = false;
    DWORD wait = 0;
    for (int i = 0; i < kPendingSlots; ++i) {
        if (!SlotInUse(i))
            continue;
        // The signed difference stays right when GetTickCount wraps. With a deadline of 100 and a
        // present count 100 short of the wrap, it gives 200 milliseconds left.
        const LONG left = static_cast<LONG>(m_dwSlotDeadline[i] - now);
        // An overdue add asks for 1 millisecond, so it is handled by the next tick and not inside
        // this call.
        const DWORD w = left > 0 ? static_cast<DWORD>(left) : 1;
        if (!any || w < wait)
            wait = w;
        any = true;
    }
    if (!any) {
        // OnAddTimer kills the timer but leaves m_nAddTimer set, and that is how the end of the
        // last wait is still noticed here.
        const bool waited = m_nAddTimer != 0;
        if (waited)
            KillTimer(kAddTimer);
        // Cleared before AddWaitEnded, so an add started from there arms a timer of its own that
        // is not overwritten afterwards.
        m_nAddTimer = 0;
        if (waited)
            AddWaitEnded();
        return;
    }
    // SetTimer with the same id replaces the running timer. With 500 and 200 milliseconds left on
    // two adds, it fires after 200 and is then set again for the rest.
    m_nAddTimer = SetTimer(kAddTimer, wait, nullptr);
}

void CSiteExplorerDlg::OnAddTimer()
{
    // The timer repeats by itself. It is stopped first so that it cannot fire again while the
    // owner handles the messages AddDVRToTree sends, when the slot is still in use.
    KillTimer(kAddTimer);
    AddDvrNoRes();
    ArmAddTimer();
}

void CSiteExplorerDlg::AddDvrNoRes()
{
    const DWORD now = ::GetTickCount();
    for (int i = 0; i < kPendingSlots; ++i) {
        if (!SlotInUse(i) || static_cast<LONG>(m_dwSlotDeadline[i] - now) > 0)
            continue;
        // The recorder did not answer in time, so an answer is made up from the slot: IP and
        // settings port only, everything else zero. The recorder enters the tree anyway.
        RES_DISCOVER_IVREL answer;
        std::memset(&answer, 0, sizeof answer);
        answer.address = m_NewItemBuf[i].ip;
        answer.settingsPort = m_NewItemBuf[i].port3;
        AddDVRToTree(&answer, i);
        FreeSlot(i);
    }
}

void CSiteExplorerDlg::ResUniQuestMsg(RES_DISCOVER_IVREL* answer, int slot)
{
    AddDVRToTree(answer, slot);
    FreeSlot(slot);
    // The other adds keep their own deadlines; this sets the timer for the next one or ends the
    // wait.
    ArmAddTimer();
}

void CSiteExplorerDlg::AddDVRToTree(RES_DISCOVER_IVREL* answer, int slot)
{
    CMySuperGrid* grid = ShownGrid();
    CItemInfo& s = m_NewItemBuf[slot];
    // The slot supplies what was entered and the answer what the device reported. Without a grid,
    // or when InsertDVR gives nothing, the owner is told 0.
    CItemInfo* item = grid ? grid->InsertDVR(answer, &s) : nullptr;
    const HWND owner = m_pOwner ? m_pOwner->GetSafeHwnd() : nullptr;
    if (!item) {
        if (owner)
            ::SendMessageA(owner, WM_DVR_ADDED, 0, 0);
        return;
    }
    const int own = m_nLoginSlot >= 0 && m_nLoginSlot <= 2 ? m_nLoginSlot : 2;
    item->treeKind = 2;
    item->itemText = s.itemText;
    item->passwordSaved[own] = s.passwordSaved[own];
    tagSiteLogin* login = LoginTable(&s, own);
    item->SetPasswd(own, reinterpret_cast<unsigned char*>(login->user), reinterpret_cast<unsigned char*>(login->password));
    item->dialOut = s.dialOut;
    CopyField(item->phone, s.phone, sizeof item->phone);
    CopyField(item->address, s.address, sizeof item->address);
    // The ports are written after the insert, so the entered ones stand whatever InsertDVR took
    // from the answer.
    item->port3 = s.port3;
    item->port1 = s.port1;
    item->port2 = s.port2;
    grid->RecorderChanged(item);
    AfterAddDVRToTree(item);
    // The item is complete before the tree file is updated, and the owner is told last. It
    // receives the pointer that InsertDVR returned, not a copy.
    grid->SendMessage(WM_UPDATE_TREE_FILE, 0, 0);
    if (owner)
        ::SendMessageA(owner, WM_DVR_ADDED, 1, reinterpret_cast<LPARAM>(item));
}

// ---- Finding and editing ----

CItemInfo* CSiteExplorerDlg::FindItem(CItemInfo* item)
{
    CMySuperGrid* grid = ShownGrid();
    if (!item || !grid)
        return nullptr;
    // When both serial and MAC are known, they must lead to the same item. If they disagree the
    // result is null, with no fallback to phone or address.
    if (item->serial[0] && !MacIsZero(item->mac)) {
        CItemInfo* bySerial = grid->SearchItemOfSerialNum(reinterpret_cast<unsigned char*>(item->serial));
        CItemInfo* byMac = grid->SearchItemOfMac(item->mac);
        return bySerial == byMac ? bySerial : nullptr;
    }
    if (item->dialOut)
        return grid->SearchItemOfDoxServer(reinterpret_cast<unsigned char*>(item->phone));
    return grid->SearchItemOfIp(static_cast<int>(item->ip), static_cast<int>(item->port3));
}

// Compares pointers, not contents, so the item must be one the grid holds, such as a result of
// FindItem. A caller's copy is never found.
CTreeItem* CSiteExplorerDlg::NodeOfItem(CMySuperGrid* grid, CItemInfo* item) const
{
    if (!grid || !item)
        return nullptr;
    // The grid's walk returns its last node again at the end.
    for (CTreeItem* root : grid->roots) {
        for (CTreeItem* node = root; node;) {
            if (node->data == item)
                return node;
            CTreeItem* next = grid->GetNextTreeItem(root, node);
            node = next == node ? nullptr : next;
        }
    }
    return nullptr;
}

int CSiteExplorerDlg::ExploreMessageBox(UINT, const CString& text, UINT type)
{
    return ::AfxMessageBox(text, type);
}

namespace {

// Whether two items name one recorder by its serial or its MAC.
bool SameRecorder(const CItemInfo* a, const CItemInfo* b)
{
    // With two serials present they alone decide, even if the MACs are equal. The MAC counts only
    // when a serial is missing, and a zero MAC never matches.
    if (a->serial[0] && b->serial[0])
        return FieldsEqual(a->serial, b->serial, sizeof a->serial);
    return !MacIsZero(a->mac) && std::memcmp(a->mac, b->mac, sizeof a->mac) == 0;
}

// The logins of the recorder's record in the site file, in clear.
bool LoginsFromFile(CItemInfo* node)
{
    SiteRecordKey key;
    key.serial = node->serial;
    key.mac = node->mac;
    key.address = node->address;
    key.port3 = node->port3;
    key.addressNeedsPort3 = true;
    FILE_NODE record;
    // On failure the node is untouched and keeps the logins it had.
    if (ReadSiteRecord(int(node->treeKind), key, record) != SitePatch::kPatched)
        return false;
    // Must come before the copies, or the node would receive the masked form. The record then
    // holds clear passwords, which is why it is wiped afterwards.
    UnmaskRecordLogins(record);
    std::memcpy(node->passwordSaved, record.item.passwordSaved, sizeof node->passwordSaved);
    node->login0 = record.item.login0;
    std::memcpy(node->logins1, record.item.logins1, sizeof node->logins1);
    std::memcpy(node->logins2, record.item.logins2, sizeof node->logins2);
    ::SecureZeroMemory(&record, sizeof record);
    return true;
}

}  // namespace

// Applies an edit to the tree's own item. All refusals come before the first write to that item,
// so a false from those checks leaves the tree as it was.
bool CSiteExplorerDlg::ModifyRecorder(CItemInfo* old, CItemInfo* edited, bool withLogins)
{
    CMySuperGrid* grid = ShownGrid();
    if (!old || !edited || !grid)
        return false;
    // Clears these fields in the caller's item, so FindItem(edited) has to search by phone or by
    // address and port3. The old item keeps its own for the lookup below.
    std::memset(edited->mac, 0, sizeof edited->mac);
    std::memset(edited->serial, 0, sizeof edited->serial);
    bool same;
    // A dial-out recorder is identified by its phone field, others by address and IdentityPort,
    // which is port2 in CSel2Dlg. Whole fields are compared, so bytes behind the terminator count
    // too.
    if (edited->dialOut)
        same = std::memcmp(old->phone, edited->phone, 64) == 0;
    else
        same = std::memcmp(old->address, edited->address, sizeof old->address) == 0 &&
               IdentityPort(old) == IdentityPort(edited);
    // An edit that changes only the name skips this search, which would otherwise find the
    // recorder itself and report it as a duplicate.
    if (!same) {
        if (CItemInfo* there = FindItem(edited)) {
            // Another program's change (withLogins) that the tree already
            // took from the site file it wrote: nothing more to do.
            if (withLogins && SameRecorder(there, old))
                return true;
            ExploreMessageBox(IDS_RECORDER_EXISTS, OrbiskString(IDS_RECORDER_EXISTS), MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    CItemInfo* node = FindItem(old);
    if (!node)
        return false;
    CTreeItem* treeNode = NodeOfItem(grid, node);
    if (treeNode && grid->SiblingNameExists(treeNode, edited->itemText)) {
        ExploreMessageBox(IDS_NAME_IN_USE, OrbiskString(IDS_NAME_IN_USE), MB_OK);
        return false;
    }
    node->itemText = edited->itemText;
    if (!withLogins) {
        const int own = m_nLoginSlot == 1 ? 1 : 2;
        const int other = OtherLoginSlot();
        // Replaces the whole table of this program's login slot; SetPasswd below then sets the
        // user and password. The size of logins1 serves for both tables.
        std::memcpy(LoginTable(node, own), LoginTable(edited, own), sizeof node->logins1);
        node->passwordSaved[own] = edited->passwordSaved[own];
        // Stays all zero when the password is not to be saved, so SetPasswd gets an empty one.
        unsigned char password[16] = {};
        tagSiteLogin* ownLogin = LoginTable(edited, own);
        if (edited->passwordSaved[own])
            std::memcpy(password, ownLogin->password, sizeof password);
        node->SetPasswd(own, reinterpret_cast<unsigned char*>(ownLogin->user), password);
        tagSiteLogin* otherLogin = LoginTable(edited, other);
        // If the users differ, the other program's login is left alone.
        if (std::memcmp(otherLogin->user, ownLogin->user, sizeof ownLogin->user) == 0) {
            // One user for both programs: the password is saved for the other login too.
            node->passwordSaved[other] = edited->passwordSaved[own];
            node->SetPasswd(other, reinterpret_cast<unsigned char*>(ownLogin->user), password);
        }
        // SecureZeroMemory is used because the compiler may drop a plain memset on a local that is
        // not read again.
        SecureZeroMemory(password, sizeof password);
    }
    node->dialOut = edited->dialOut;
    CopyField(node->address, edited->address, sizeof node->address);
    node->ip = edited->ip;
    CopyField(node->phone, edited->phone, sizeof node->phone);
    node->port3 = edited->port3;
    node->port1 = edited->port1;
    node->port2 = edited->port2;
    // A change another program reports carries no passwords: that program
    // saved the recorder's logins to the site file before it told.
    if (withLogins)
        LoginsFromFile(node);
    grid->RecorderChanged(node);
    if (treeNode)
        grid->RefreshRowTexts(treeNode);
    // The result tells whether the grid reported the file update as done. On false the item in
    // memory has already changed.
    return grid->SendMessage(WM_UPDATE_TREE_FILE, 0, 0) != 0;
}

// ---- Hand-over ----

void CSiteExplorerDlg::CopySelection(CItemInfo* from, CItemInfo* out)
{
    // Marks a recorder from the tree; GetSelectedCam sets 2 for a backup file. Fields are copied
    // one by one, so a field added to CItemInfo reaches the caller only if it is added here.
    out->handoverKind = 0;
    out->itemText = from->itemText;
    CopyField(out->model, from->model, sizeof out->model);
    CopyField(out->hwVersion, from->hwVersion, sizeof out->hwVersion);
    CopyField(out->swVersion, from->swVersion, sizeof out->swVersion);
    CopyField(out->serial, from->serial, sizeof out->serial);
    out->ip = from->ip;
    std::memcpy(out->mac, from->mac, sizeof out->mac);
    CopyField(out->description, from->description, sizeof out->description);
    out->dialOut = from->dialOut;
    out->fromFile = from->fromFile;
    out->treeKind = from->treeKind;
    // Only one side is handed over: the folder and channel, or the saved-password flags. CSel2Dlg
    // returns false and so gets the flags.
    if (HandsOverFolderFields()) {
        out->folder = from->folder;
        out->channelNo = from->channelNo;
    } else {
        std::memcpy(out->passwordSaved, from->passwordSaved, sizeof out->passwordSaved);
    }
    CopyField(out->phone, from->phone, sizeof out->phone);
    CopyField(out->dialInText, from->dialInText, sizeof out->dialInText);
    CopyField(out->address, from->address, sizeof out->address);
    out->login0 = from->login0;
    std::memcpy(out->logins1, from->logins1, sizeof out->logins1);
    std::memcpy(out->logins2, from->logins2, sizeof out->logins2);
    out->port1 = from->port1;
    out->port2 = from->port2;
    out->port3 = from->port3;
}

void CSiteExplorerDlg::GetSelectedCam(CItemInfo* out)
{
    if (!out)
        return;
    // A chosen backup file takes precedence over the tree selection, and only these fields of out
    // are set.
    if (m_bBackupFile) {
        out->handoverKind = 2;
        out->backupPath = m_strBackupPath;
        out->backupTitle = m_strBackupTitle;
        return;
    }
    CMySuperGrid* grid = ShownGrid();
    CTreeItem* node = grid ? grid->currentNode : nullptr;
    // Without a selection out stays as the caller passed it, so the caller has to initialise it.
    if (!node || !node->data)
        return;
    m_pSelItem = node->data;
    // A camera row stands for its recorder: with channel 3 selected, the parent's item is handed
    // over.
    if (!m_pSelItem->folder && m_pSelItem->channelNo != 0) {
        CTreeItem* parent = grid->GetParentItem(node);
        if (!parent || !parent->data)
            return;
        m_pSelItem = parent->data;
    }
    CopySelection(m_pSelItem, out);
}

void CSiteExplorerDlg::CallGetAddress()
{
    if (!m_pSelItem)
        return;
    // Works on the item chosen by GetSelectedCam or GetConnectCamAndCloseDlg. The text takes 17
    // characters and a terminator.
    const BYTE* m = m_pSelItem->mac;
    std::snprintf(m_pSelItem->macText, sizeof m_pSelItem->macText, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2],
                  m[3], m[4], m[5]);
}

void CSiteExplorerDlg::GetPort(CItemInfo* item, unsigned char* user, unsigned char* password)
{
    if (!item || !user || !password)
        return;
    QueryItemPorts(*item, reinterpret_cast<const char*>(user), reinterpret_cast<const char*>(password));
}

// ---- Forwarded to the grid ----

bool CSiteExplorerDlg::GetCam(char* text, CItemInfo* out)
{
    CMySuperGrid* grid = ShownGrid();
    return grid && grid->GetCam(0, text, nullptr, out);
}

bool CSiteExplorerDlg::GetLastCam(int slot, CItemInfo* out)
{
    CMySuperGrid* grid = ShownGrid();
    if (!grid || !out)
        return false;
    // Set in the caller's item even when the grid then finds no last camera.
    out->treeKind = static_cast<DWORD>(m_nTreeKind);
    return grid->GetLastCam(slot, out);
}

void CSiteExplorerDlg::SetLastCam(int slot, CItemInfo* item)
{
    if (CMySuperGrid* grid = ShownGrid())
        grid->SetLastCam(slot, item);
}

bool CSiteExplorerDlg::GetLastUser(int, CString&)
{
    CMySuperGrid* grid = ShownGrid();
    return grid && grid->GetLastUser();
}

void CSiteExplorerDlg::DeleteMem()
{
    if (CMySuperGrid* grid = ShownGrid())
        grid->DeleteMem();
}

// ---- The grid's owner ----

void CSiteExplorerDlg::GetConnectCamAndCloseDlg(CItemInfo* item)
{
    // Records the choice but closes nothing here. The item is kept by pointer, so it must stay
    // alive while m_pSelItem is used.
    m_bConnectAndClose = 1;
    m_pSelItem = item;
}

bool CSiteExplorerDlg::ReqListMsg(const CString& server, const CString& groupId)
{
    return ReqFindMsg(server, groupId, nullptr, nullptr);
}

bool CSiteExplorerDlg::ReqFindMsg(const char* server, const char* identifier, const char* serial, const char* macText)
{
    if (!m_pThreadNLX) {
        m_pThreadNLX = new CThreadNLX(this, &m_nNlxPostsInFlight);
        // The port is set before the thread is resumed, so it is in place when the first query
        // runs.
        if (m_nRegServerFtpPort)
            m_pThreadNLX->SetServerPort(m_nRegServerFtpPort);
        m_pThreadNLX->ResumeThread();
    }
    tagNlxQuery query;
    std::memset(&query, 0, sizeof query);
    PutText(query.record.identifier, sizeof query.record.identifier, identifier);
    PutText(query.record.serial, sizeof query.record.serial, serial);
    PutText(query.record.macText, sizeof query.record.macText, macText);
    PutText(query.serverAddress, sizeof query.serverAddress, server);
    query.modelNo = static_cast<uint32_t>(GetNLXFtpModelNo());
    // Queued in the thread's ring even while it is busy: the thread takes
    // the requests in turn (dropping them lost every query after the first
    // of a round).
    const int slot = m_pThreadNLX->AddRequest(query);
    m_pThreadNLX->PostThreadMessage(WM_NLX_REQUEST, static_cast<WPARAM>(slot), 3);
    // True means only that the query was queued. The result arrives later as WM_RET_NLX_MSG.
    return true;
}

bool CSiteExplorerDlg::ReqUniQuestMsg(const CString& address)
{
    if (static_cast<SOCKET>(m_MsgSocket) == INVALID_SOCKET)
        return false;
    CString a = address;
    return m_MsgSocket.ReqUniQuestMsg(a);
}

void CSiteExplorerDlg::AwaitDoxAnswer(const CString& address)
{
    // Only one address can be awaited; a second call replaces the first. It is compared as text
    // with the output of FormatDottedNumbers, so it must be written in the same form.
    m_bWaitDoxAnswer = 1;
    m_strWaitDoxAddr = address;
}

LRESULT CSiteExplorerDlg::OnRetNlxMsg(WPARAM wParam, LPARAM)
{
    NLX_NODE* block = reinterpret_cast<NLX_NODE*>(wParam);
    if (!block)
        return 0;
    if (m_nNlxPostsInFlight > 0)
        ::InterlockedDecrement(&m_nNlxPostsInFlight);
    NLX_NODE copy;
    std::memcpy(&copy, block, sizeof copy);
    // The block belongs to this handler, which frees it before passing on the copy. RetDoxMsg gets
    // a pointer to a local, valid only during the call.
    std::free(block);
    RetDoxMsg(&copy);
    return 0;
}

void CSiteExplorerDlg::RetDoxMsg(NLX_NODE* node)
{
    if (CMySuperGrid* grid = ShownGrid())
        grid->RetDoxMsg(node);
}

HCURSOR CSiteExplorerDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

// ---- Model families ----

int CSiteExplorerDlg::FilterModel(unsigned char* model)
{
    // Returns the tree kind that ResDiscoverProc compares with the shown one, or -1 for a model
    // that belongs to none. The tests write to the buffer, so it must be modifiable.
    if (IsItUlmo(model) && !IsItModule(model) && !IsItR7TUN(model) && !IsItY731(model))
        return 2;
    return -1;
}

bool CSiteExplorerDlg::IsItUlmo(unsigned char* model)
{
    LowerInPlace(model);
    const char* text = reinterpret_cast<const char*>(model);
    // The whole name must match, unlike the key search of the other families: "Telva" passes after
    // lower-casing, "telva2" does not.
    return std::strcmp(text, "morrix") == 0 || std::strcmp(text, "telva") == 0;
}

bool CSiteExplorerDlg::IsItModule(unsigned char* model)
{
    // The count is given by hand, here and in the two tests below, and must not exceed the entries
    // of the key table.
    return ContainsAnyKey(model, kModuleFamilyKeys, 1);
}

bool CSiteExplorerDlg::IsItR7TUN(unsigned char* model)
{
    return ContainsAnyKey(model, kCameraServerFamilyKeys, 5);
}

bool CSiteExplorerDlg::IsItY731(unsigned char* model)
{
    return ContainsAnyKey(model, kVideoServerFamilyKeys, 3);
}
