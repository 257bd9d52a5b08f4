/*
 * Carries the shared life of a job dialog: connecting, taking blocks, keeping the range and
 * ending. Connect opens the frame queue, starts the block timer and makes the client, whose worker
 * fills the queue; OnJobTimer then empties it in short slices through HandleBlock on the dialog's
 * thread. Picker changes are converted to the recorder's time and become m_from and m_to, which
 * SetRangeRequest turns into the play request. The object deletes itself in PostNcDestroy, so
 * RequestDestroy puts the closing off until no message box is open.
 */
#include "framework/Framework.h"

#include "moravel/media/JobDlg.h"

#include "moravel/media/PBNetCtrl.h"
#include "moravel/media/RecorderJobClient.h"
#include "moravel/windows/LocalTime.h"
#include "moravel/windows/TimeZone.h"

#include <cstring>

namespace {

const char kTimeFormat[] = "' 'HH':'mm':'ss";

constexpr uint32_t kPlayForward = 1;
constexpr uint32_t kStopAtPicture = 64;
constexpr uint32_t kAllFlags = 0xFFFFFFFF;

}  // namespace

CString LoadJobText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// The ranges are fixed numbers, so the picker ids of a form have to lie within kFromDate to
// kToTime for their notices to arrive.
BEGIN_MESSAGE_MAP(CJobDlg, CDialog)
    ON_WM_CREATE()
    ON_NOTIFY_RANGE(DTN_DATETIMECHANGE, CJobDlg::kFromDate, CJobDlg::kToTime, OnPickerChanged)
    ON_NOTIFY_RANGE(NM_KILLFOCUS, CJobDlg::kFromDate, CJobDlg::kToTime, OnPickerLeft)
    ON_MESSAGE(CJobDlg::WM_SETTLE_RANGE, OnSettleRange)
    ON_MESSAGE(CJobDlg::WM_DESTROY_LATER, OnDestroyLater)
    ON_MESSAGE(WM_PB_DATA, OnData)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

tagJobForm CJobDlg::PlaybackForm(UINT templateId, UINT iconId)
{
    return {templateId, iconId,     kFromDate, kFromTime, kToDate, kToTime, kFirstChannelBox,
            kProgressId, kStartId, &RecorderJobConnection()};
}

CJobDlg::CJobDlg(const tagJobForm& form, const tagJobSource& source, CHDDManageCtrl* thread)
    : CDialog(form.templateId, nullptr), m_form(form), m_source(source), m_pThread(thread), m_from(source.from),
      m_to(source.to)
{
}

CJobDlg::~CJobDlg()
{
    // The client goes first, while the local server it may be connected to still exists.
    DeleteClient();
    if (localServer) {
        localServer->Stop();
        delete localServer;
        localServer = nullptr;
    }
    if (m_hIcon)
        ::DestroyIcon(m_hIcon);
    SecureZeroMemory(&m_credentials, sizeof(m_credentials));
    SecureZeroMemory(m_source.login.password, sizeof(m_source.login.password));
}

BOOL CJobDlg::Create()
{
    return CDialog::Create(m_form.templateId, nullptr);
}

int CJobDlg::OnCreate(LPCREATESTRUCT create)
{
    if (CDialog::OnCreate(create) == -1)
        return -1;
    // Loaded without LR_SHARED, so the dialog owns the icon and its destructor destroys it.
    if (m_form.iconId)
        m_hIcon = static_cast<HICON>(
            ::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_form.iconId), IMAGE_ICON, 0, 0, 0));
    if (m_hIcon) {
        SetIcon(m_hIcon, TRUE);
        SetIcon(m_hIcon, FALSE);
    }
    return 0;
}

BOOL CJobDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    TIME_ZONE_INFORMATION zone = {};
    ::GetTimeZoneInformation(&zone);
    // Bias is the number of minutes added to local time to get UTC, so the sign is turned: a Bias
    // of -60 gives 3600 seconds. Daylight time is left out.
    m_nPcStandardOffset = -static_cast<int>(zone.Bias) * 60;
    InitTexts();
    GetWindowText(m_strCaption);
    startButton.SubclassDlgItem(m_form.startId, this);
    fromTimePicker.SubclassDlgItem(m_form.fromTime, this);
    toTimePicker.SubclassDlgItem(m_form.toTime, this);
    fromTimePicker.SetFormat(kTimeFormat);
    toTimePicker.SetFormat(kTimeFormat);
    return TRUE;
}

void CJobDlg::Connect()
{
    std::memcpy(m_credentials.user, m_source.login.user, sizeof(m_credentials.user));
    std::memcpy(m_credentials.password, m_source.login.password, sizeof(m_credentials.password));
    int port = static_cast<int>(m_source.login.port);
    if (m_source.login.archive == 1) {
        char path[sizeof(m_source.login.archivePath) + 1] = {};
        std::memcpy(path, m_source.login.archivePath, sizeof(m_source.login.archivePath));
        CArchiveServer* server = m_form.connection->makeServer();
        // Set before its thread runs: a job takes frames as fast as the
        // connection carries them.
        server->m_bBulk = true;
        bool needsPassword = false;
        port = server->Start(path, needsPassword);
        // A negative port means that the server did not start. No client is made then, and
        // m_pClient stays null, which PlayCtrl, StopPlay and ReqRegionSize allow for.
        if (port < 0) {
            server->Stop();
            delete server;
            connectIssued = false;
            return;
        }
        localServer = server;
    }
    const tagMsgHandlerInfo owner = {0, reinterpret_cast<DWORD_PTR>(m_hWnd), PostFrameToDialog,
                                     reinterpret_cast<DWORD_PTR>(&m_frames)};
    char address[sizeof(m_source.login.address) + 1] = {};
    std::memcpy(address, m_source.login.address, sizeof(m_source.login.address));
    // The queue has to be open before the client exists, since the client's worker puts its blocks
    // there, and DeleteClient leaves the queue closed.
    m_frames.Reopen();
    SetTimer(kBlockTimer, kBlockPollMs, nullptr);
    m_pClient = m_form.connection->makeClient(owner);
    connectIssued = m_pClient->Login(&m_credentials, address, port) != FALSE;
}

void CJobDlg::DeleteClient()
{
    m_frames.Close();
    delete m_pClient;
    m_pClient = nullptr;
}

void CJobDlg::TakeBlocks(DWORD sliceMs)
{
    const DWORD start = ::GetTickCount();
    ++m_nBlockDepth;
    BeginBlocks();
    int kind = 0;
    void* block = nullptr;
    for (;;) {
        // Each turn gets what is left of the slice: with 20 of 50 ms spent, a running job waits up
        // to 30 ms for a block, while one that is not running does not wait. The time is checked
        // between blocks only, so a slow HandleBlock can overrun the slice. The unsigned
        // subtraction stays right when the tick count wraps to zero.
        const DWORD spent = ::GetTickCount() - start;
        if (spent >= sliceMs || !m_frames.Take(kind, block, JobRunning() ? sliceMs - spent : 0))
            break;
        HandleBlock(kind, block);
    }
    EndBlocks();
    --m_nBlockDepth;
}

void CJobDlg::TakeEarlierBlocks()
{
    ++m_nBlockDepth;
    BeginBlocks();
    int kind = 0;
    void* block = nullptr;
    // The count is taken once at the start, so blocks that arrive meanwhile do not lengthen the
    // loop, however fast the connection is. If a nested slice has taken some of the counted
    // blocks, Take fails and the loop ends early.
    for (size_t n = m_frames.Waiting(); n > 0 && m_frames.Take(kind, block); --n)
        HandleBlock(kind, block);
    EndBlocks();
    --m_nBlockDepth;
}

LRESULT CJobDlg::OnData(WPARAM kind, LPARAM block)
{
    if (block)
        HandleBlock(static_cast<int>(static_cast<INT_PTR>(kind)), reinterpret_cast<void*>(block));
    return 0;
}

int CJobDlg::SetRangeRequest(const int checked[kJobChannelBoxes])
{
    // The pickers show the range the job takes.
    SettleRangePickers();
    int count = 0;
    for (uint8_t& b : channelBytes)
        b = 0xFF;
    // Boxes 1 and 3 set give the bytes 1, 3, 0xFF, 0xFF and a count of 2.
    for (int i = 0; i < kJobChannelBoxes; ++i)
        if (checked[i])
            channelBytes[count++] = static_cast<uint8_t>(i + 1);
    request.command = kPlayForward;
    request.speed = 0;
    request.windowStart = static_cast<uint32_t>(m_from);
    request.windowEnd = static_cast<uint32_t>(m_to);
    request.position = static_cast<uint32_t>(m_from);
    request.flags = kAllFlags;
    request.channelCount = static_cast<uint32_t>(count);
    // The request points into the dialog's own array, which lives as long as the request does.
    request.channels = channelBytes;
    return count;
}

void CJobDlg::PlayCtrl()
{
    if (m_pClient)
        m_pClient->PBPlayCtrl(&request);
}

void CJobDlg::StopPlay()
{
    if (!m_bLoggedIn || !m_pClient)
        return;
    // The last request is reused with two fields changed; SetRangeRequest sets both anew.
    request.position = kNoPosition;
    request.command = kStopAtPicture;
    m_pClient->PBPlayCtrl(&request);
}

void CJobDlg::OnDestroy()
{
    KillTimer(kRegionTimer);
    KillTimer(kWatchdogTimer);
    KillTimer(kBlockTimer);
    CDialog::OnDestroy();
}

void CJobDlg::ReqRegionSize()
{
    // Noted even when nothing is sent; OnJobTimer compares them with the current range to see
    // whether it has changed since.
    askedFrom = m_from;
    askedTo = m_to;
    if (m_bLoggedIn && m_pClient)
        m_pClient->ReqRegionSize(m_from, m_to);
}

void CJobDlg::StartWatch()
{
    m_watchdog.Start();
    SetTimer(kWatchdogTimer, m_nFirstWaitMs, nullptr);
}

bool CJobDlg::OnJobTimer(UINT_PTR id)
{
    if (id == kBlockTimer) {
        TakeBlocks(kBlockSliceMs);
        return false;
    }
    if (id == kRegionTimer) {
        // The timer works as a single shot, so it sends no second request while an answer is
        // awaited.
        KillTimer(kRegionTimer);
        if (askedFrom == m_from && askedTo == m_to)
            StartRegionWait();
        else
            ReqRegionSize();  // its answer starts the wait again
        return false;
    }
    if (id != kWatchdogTimer)
        return false;
    switch (m_watchdog.OnTick()) {
    case CCheckWatchdog::Tick::Running:
        return false;
    case CCheckWatchdog::Tick::Lengthen:
        KillTimer(kWatchdogTimer);
        SetTimer(kWatchdogTimer, m_nSecondWaitMs, nullptr);
        return false;
    case CCheckWatchdog::Tick::Stalled:
        // Killed before the stall is returned, so that it is reported once even if the caller then
        // shows a box, whose message loop keeps timers running.
        KillTimer(kWatchdogTimer);
        return true;
    }
    return false;
}

void CJobDlg::PostNcDestroy()
{
    // The thread holds a pointer to this dialog and has to drop it before the delete; nothing may
    // touch the object afterwards.
    if (m_pThread)
        m_pThread->OnDialogGone(this);
    delete this;
}

int CJobDlg::ShowMessage(LPCSTR text, UINT type)
{
    return ::MessageBoxA(m_hWnd, text, m_strCaption, type);
}

int CJobDlg::Ask(UINT textId, UINT type)
{
    return Ask(LoadJobText(textId), type);
}

int CJobDlg::Ask(LPCSTR text, UINT type)
{
    // Boxes can nest, because an open box runs a message loop that goes on dispatching timers and
    // blocks. If a destroy request arrives with two boxes open, closing the inner one leaves the
    // count at 1 and the request pending; closing the outer one posts it again. It is posted and
    // not carried out here, so that the caller gets its answer while the object still exists.
    ++m_nOpenBoxes;
    const int answer = ShowMessage(text, type);
    --m_nOpenBoxes;
    if (m_nOpenBoxes == 0 && m_bDestroyPending) {
        m_bDestroyPending = false;
        PostMessage(WM_DESTROY_LATER, 0, 0);
    }
    return answer;
}

void CJobDlg::RequestDestroy()
{
    if (m_hWnd)
        PostMessage(WM_DESTROY_LATER, 0, 0);
}

LRESULT CJobDlg::OnDestroyLater(WPARAM, LPARAM)
{
    // The object goes with its window: never while one of its boxes is
    // still open, whose caller goes on using it when the box returns.
    if (m_nOpenBoxes > 0) {
        m_bDestroyPending = true;
        return 0;
    }
    DestroyWindow();
    return 0;
}

UINT CJobDlg::ErrorText(WPARAM status, LPARAM detail)
{
    switch (status) {
    // Here the detail is itself the id of the text; the other cases do not use it.
    case PB_ERR_TEXT: return static_cast<UINT>(detail);
    case ST_AUTH_FAILED: return 61018;
    case ST_USER_LIMIT: return 61229;
    case ST_HDD_NOT_FOUND: return 61224;
    case ST_ALREADY_CONNECTED: return 61225;
    case ST_SERVER_ERROR: return 61226;
    case ST_IN_USE: return 61227;
    case ST_SECTOR_ERROR: return 61228;
    case NET_ERR_CONNECT: return 61019;
    case NET_ERR_CLOSED: return 61020;
    default: return 0;
    }
}

tagCheckClock CJobDlg::Clock() const
{
    tagCheckClock clock;
    // A local copy, captured by value, so that the bias function does not depend on the dialog's
    // lifetime.
    const tagDvrStatus status = m_source.status;
    clock.recorderBias = [status](int64_t t) { return GetDvrTimeBiasOf(status, t); };
    clock.recorderZoneBias = status.zoneBias;
    clock.localUtcOffset = GetLocalUtcOffset;
    clock.pcStandardOffset = m_nPcStandardOffset;
    return clock;
}

int64_t CJobDlg::ReadPicker(int id) const
{
    SYSTEMTIME st = {};
    if (SendDlgItemMessage(id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) != GDT_VALID)
        return 0;
    return TimeOfLocalFields({st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond});
}

void CJobDlg::KeepPickerValue(int id, int64_t value)
{
    if (id == m_form.fromDate)
        fromDate = value;
    else if (id == m_form.fromTime)
        fromTime = value;
    else if (id == m_form.toDate)
        toDate = value;
    else if (id == m_form.toTime)
        toTime = value;
}

void CJobDlg::WritePicker(int id, int64_t value)
{
    KeepPickerValue(id, value);
    const tagLocalFields f = LocalFieldsOf(value);
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(f.year);
    st.wMonth = static_cast<WORD>(f.month);
    st.wDay = static_cast<WORD>(f.day);
    st.wHour = static_cast<WORD>(f.hour);
    st.wMinute = static_cast<WORD>(f.minute);
    st.wSecond = static_cast<WORD>(f.second);
    st.wDayOfWeek = static_cast<WORD>(WeekdayOf(f.year, f.month, f.day));
    // While the flag is set, OnPickerChanged ignores any notice the control sends during this
    // call. Otherwise writing a partner could pass for a change by the operator and write the
    // first picker again.
    m_bSettingPickers = true;
    SendDlgItemMessage(id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    m_bSettingPickers = false;
}

void CJobDlg::WriteRangePickers(bool from, bool to)
{
    const tagCheckClock clock = Clock();
    if (from) {
        const int64_t value = RecorderTimeToPicker(m_from, clock);
        WritePicker(m_form.fromDate, value);
        WritePicker(m_form.fromTime, value);
    }
    if (to) {
        const int64_t value = RecorderTimeToPicker(m_to, clock);
        WritePicker(m_form.toDate, value);
        WritePicker(m_form.toTime, value);
    }
}

void CJobDlg::OnPickerChanged(UINT id, NMHDR*, LRESULT* result)
{
    if (result)
        *result = 0;
    if (m_bSettingPickers || RangeFrozen())
        return;
    // Each end of the range has a date and a time picker holding one
    // value: the changed one's goes to its partner too.
    const int changed = static_cast<int>(id);
    // The form's four ids must follow one another as from date, from time, to date, to time. With
    // a fromDate of 1057, a change of 1058 gives the partner 1057, and one of 1059 gives 1060.
    const int partner = (changed - m_form.fromDate) % 2 == 0 ? changed + 1 : changed - 1;
    const int64_t picked = ReadPicker(changed);
    KeepPickerValue(changed, picked);
    WritePicker(partner, picked);
    // The range taken is always a valid one; the pickers are rewritten
    // with it only once the operator has left the one being typed in: a
    // time typed field by field passes through values outside the recorded
    // range, and clamping each of them would change the fields already
    // typed (the seconds of "latest - 1", "from + 1").
    const HWND picker = ::GetDlgItem(m_hWnd, changed);
    if (picker && ::GetFocus() == picker)
        TakeRange();
    else
        SettleRangePickers();
    OnRangeChanged();
}

tagCheckRangeUpdate CJobDlg::TakeRange()
{
    // The two date members stand for the time pickers too, since both pickers of an end are given
    // the same value.
    const tagCheckRangeUpdate u =
        TakeCheckRange(fromDate, toDate, m_source.status.firstTime, m_source.status.lastTime, Clock());
    m_from = static_cast<int32_t>(u.from);
    m_to = static_cast<int32_t>(u.to);
    return u;
}

void CJobDlg::SettleRangePickers()
{
    const tagCheckRangeUpdate u = TakeRange();
    if (u.moveFrom) {
        WritePicker(m_form.fromDate, u.fromPicker);
        WritePicker(m_form.fromTime, u.fromPicker);
    }
    if (u.moveTo) {
        WritePicker(m_form.toDate, u.toPicker);
        WritePicker(m_form.toTime, u.toPicker);
    }
}

void CJobDlg::OnPickerLeft(UINT, NMHDR*, LRESULT* result)
{
    if (result)
        *result = 0;
    // A picker that loses the focus applies the digits typed last after
    // telling so: the range settles once that change has come.
    PostMessage(WM_SETTLE_RANGE, 0, 0);
}

LRESULT CJobDlg::OnSettleRange(WPARAM, LPARAM)
{
    // Tested on arrival, since the range may have been frozen after OnPickerLeft posted this
    // message.
    if (!RangeFrozen())
        SettleRangePickers();
    return 0;
}
