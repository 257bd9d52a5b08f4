#include "framework/Framework.h"

#include "brimlet/AuthenticityDlg.h"

#include "brimlet/HDDManageCtrl.h"
#include "brimlet/PlayerTexts.h"
#include "brimlet/VideoDlg.h"
#include "moravel/media/FrameTag.h"
#include "moravel/windows/LocalTime.h"
#include "moravel/windows/TimeZone.h"
#include "resources/brimlet/BrimletRes.h"
#include "solvik/DVrNetClient.h"

#include <cstdio>
#include <cstring>

namespace brimlet {

namespace {

constexpr uint32_t kPlayForward = 1;
constexpr uint32_t kStopAtPicture = 64;
constexpr uint32_t kNoPosition = 0xFFFFFFFF;
constexpr uint32_t kAllFlags = 0xFFFFFFFF;
constexpr COLORREF kProgressColour = 0x766454;
const char kTimeFormat[] = "' 'HH':'mm':'ss";
constexpr int kPickerIds[4] = {IDC_FROM_DATE, IDC_FROM_TIME, IDC_TO_DATE, IDC_TO_TIME};

void ReleaseBlock(int kind, void* block)
{
    if (kind == static_cast<int>(FRAME_GOP))
        FreeMpeg4List(static_cast<tagMPEG4FRAME*>(block), ProcessBlockHeap());
    else
        ProcessBlockHeap().release(block);
}

// The partner of a picker: each end has a date and a time picker holding
// the same value.
int PartnerOf(int id)
{
    return (id - IDC_FROM_DATE) % 2 == 0 ? id + 1 : id - 1;
}

}  // namespace

BEGIN_MESSAGE_MAP(CAuthenticityDlg, CDialog)
    ON_NOTIFY_RANGE(DTN_DATETIMECHANGE, IDC_FROM_DATE, IDC_TO_TIME, OnPickerChanged)
    ON_BN_CLICKED(IDC_CHECK_START, OnStart)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_CHECK_CHANNEL1, IDC_CHECK_CHANNEL4, OnChannelBox)
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_PB_DATA, OnData)
    ON_MESSAGE(WM_NET_ERROR, OnError)
    ON_MESSAGE(WM_PB_LOGIN, OnLogin)
    ON_MESSAGE(WM_PB_REGIONSIZE, OnRegionSize)
    ON_MESSAGE(WM_PB_POSITION, OnPosition)
    ON_MESSAGE(WM_DESTROY_LATER, OnDestroyLater)
END_MESSAGE_MAP()

CAuthenticityDlg::CAuthenticityDlg(const tagCheckSource& source, CWnd* parent)
    : CDialog(IDD_AUTHENTICITY, parent), m_source(source)
{
    m_from = m_source.range.firstTime;
    m_to = m_source.range.lastTime;
    if (m_source.playedChannel >= 1 && m_source.playedChannel <= kChannelBoxes)
        m_nChannelCheck[m_source.playedChannel - 1] = 1;
}

CAuthenticityDlg::~CAuthenticityDlg()
{
    delete m_pClient;
    m_pClient = nullptr;
    if (m_pServer) {
        m_pServer->Stop();
        delete m_pServer;
        m_pServer = nullptr;
    }
    SecureZeroMemory(&m_credentials, sizeof(m_credentials));
    SecureZeroMemory(m_source.login.password, sizeof(m_source.login.password));
}

BOOL CAuthenticityDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_AUTHENTICITY, parent);
}

void CAuthenticityDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CHECK_LIST, m_list);
    DDX_Control(pDX, IDC_CHECK_PROGRESS, m_progress);
    for (int i = 0; i < kChannelBoxes; ++i)
        DDX_Check(pDX, IDC_CHECK_CHANNEL1 + i, m_nChannelCheck[i]);
}

BOOL CAuthenticityDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    TIME_ZONE_INFORMATION zone = {};
    GetTimeZoneInformation(&zone);
    m_nPcStandardOffset = -static_cast<int>(zone.Bias) * 60;

    SetWindowText(LoadPlayerText(36));
    GetWindowText(m_strCaption);
    SetDlgItemText(IDC_FROM_GROUP, LoadPlayerText(37));
    SetDlgItemText(IDC_TO_GROUP, LoadPlayerText(38));
    SetDlgItemText(IDC_CHANNEL_GROUP, LoadPlayerText(11));
    SetDlgItemText(IDC_CHECK_START, LoadPlayerText(8));
    SendDlgItemMessage(IDC_FROM_TIME, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(kTimeFormat));
    SendDlgItemMessage(IDC_TO_TIME, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(kTimeFormat));

    m_progress.SetBarColor(kProgressColour);
    m_progress.SetTextColor(kProgressColour);
    m_progress.SetShowText(TRUE);
    m_progress.SetRange(0, 100);
    m_progress.SetPos(0);
    SetProgressText("0%");

    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    CRect client;
    m_list.GetClientRect(&client);
    m_list.InsertColumn(0, LoadPlayerText(26), LVCFMT_CENTER, 44);
    m_list.InsertColumn(1, LoadPlayerText(11), LVCFMT_CENTER, 65);
    m_list.InsertColumn(2, LoadPlayerText(27), LVCFMT_CENTER, client.Width() - 240);
    m_list.InsertColumn(3, LoadPlayerText(28), LVCFMT_CENTER, 114);

    for (int i = 0; i < kChannelBoxes; ++i) {
        bool present = false;
        for (uint8_t channel : m_source.channels)
            present = present || channel == i + 1;
        if (CWnd* box = GetDlgItem(IDC_CHECK_CHANNEL1 + i))
            box->EnableWindow(present);
    }
    WriteRangePickers(true, true);

    m_hTarget = m_hWnd;
    OpenConnection();
    return TRUE;
}

bool CAuthenticityDlg::OpenConnection()
{
    std::memcpy(m_credentials.user, m_source.login.user, sizeof(m_credentials.user));
    std::memcpy(m_credentials.password, m_source.login.password, sizeof(m_credentials.password));
    int port = static_cast<int>(m_source.login.port);
    if (m_source.login.archive) {
        char path[sizeof(m_source.login.archivePath) + 1] = {};
        std::memcpy(path, m_source.login.archivePath, sizeof(m_source.login.archivePath));
        auto* server = new CArchiveServer();
        // Set before its thread runs: the check wants frames as fast as
        // the connection takes them.
        server->m_bBulk = true;
        bool needsPassword = false;
        port = server->Start(path, needsPassword);
        if (port < 0) {
            server->Stop();
            delete server;
            m_bConnectIssued = false;
            return false;
        }
        m_pServer = server;
    }
    const tagMsgHandlerInfo owner = {0, reinterpret_cast<DWORD_PTR>(m_hWnd), PostFrameToDialog,
                                     reinterpret_cast<DWORD_PTR>(this)};
    char address[sizeof(m_source.login.address) + 1] = {};
    std::memcpy(address, m_source.login.address, sizeof(m_source.login.address));
    m_pClient = new CDVrPBNetCtrl(owner);
    m_bConnectIssued = m_pClient->Login(&m_credentials, address, port) != FALSE;
    return m_bConnectIssued;
}

void CALLBACK CAuthenticityDlg::PostFrameToDialog(DWORD_PTR user, DWORD kind, void* block)
{
    auto* self = reinterpret_cast<CAuthenticityDlg*>(user);
    if (!block)
        return;  // a frame status; the client posts it too
    const auto code = static_cast<int16_t>(kind);
    HWND target = self ? self->m_hTarget.load() : nullptr;
    if (!target || !::PostMessageA(target, WM_PB_DATA, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(block)))
        ReleaseBlock(code, block);
}

void CAuthenticityDlg::OnDestroy()
{
    m_hTarget = nullptr;
    KillTimer(kRegionTimer);
    KillTimer(kWatchdogTimer);
    CDialog::OnDestroy();
}

void CAuthenticityDlg::PostNcDestroy()
{
    if (m_pThread)
        m_pThread->OnDialogGone(this);
    delete this;
}

int CAuthenticityDlg::ShowMessage(LPCSTR text, UINT type)
{
    return ::MessageBoxA(m_hWnd, text, m_strCaption, type | MB_ICONWARNING);
}

// ---- range ----------------------------------------------------------------

tagCheckClock CAuthenticityDlg::Clock() const
{
    tagCheckClock clock;
    const tagPBHddStatus range = m_source.range;
    clock.recorderBias = [range](int64_t t) { return GetDvrTimeBias(range, t); };
    clock.recorderZoneBias = GetZoneBias(range.timeZone);
    clock.localUtcOffset = GetLocalUtcOffset;
    clock.pcStandardOffset = m_nPcStandardOffset;
    return clock;
}

int64_t CAuthenticityDlg::ReadPicker(int id) const
{
    SYSTEMTIME st = {};
    if (SendDlgItemMessage(id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) != GDT_VALID)
        return 0;
    return TimeOfLocalFields({st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond});
}

void CAuthenticityDlg::WritePicker(int id, int64_t value)
{
    const tagLocalFields f = LocalFieldsOf(value);
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(f.year);
    st.wMonth = static_cast<WORD>(f.month);
    st.wDay = static_cast<WORD>(f.day);
    st.wHour = static_cast<WORD>(f.hour);
    st.wMinute = static_cast<WORD>(f.minute);
    st.wSecond = static_cast<WORD>(f.second);
    st.wDayOfWeek = static_cast<WORD>(WeekdayOf(f.year, f.month, f.day));
    m_bSettingPickers = true;
    SendDlgItemMessage(id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    m_bSettingPickers = false;
}

void CAuthenticityDlg::WriteRangePickers(bool from, bool to)
{
    const tagCheckClock clock = Clock();
    if (from) {
        const int64_t value = RecorderTimeToPicker(m_from, clock);
        WritePicker(IDC_FROM_DATE, value);
        WritePicker(IDC_FROM_TIME, value);
    }
    if (to) {
        const int64_t value = RecorderTimeToPicker(m_to, clock);
        WritePicker(IDC_TO_DATE, value);
        WritePicker(IDC_TO_TIME, value);
    }
}

void CAuthenticityDlg::OnPickerChanged(UINT id, NMHDR*, LRESULT* result)
{
    if (result)
        *result = 0;
    if (m_bSettingPickers || m_bRunning)
        return;
    WritePicker(PartnerOf(static_cast<int>(id)), ReadPicker(static_cast<int>(id)));
    const tagCheckRangeUpdate u = TakeCheckRange(ReadPicker(IDC_FROM_DATE), ReadPicker(IDC_TO_DATE),
                                                 m_source.range.firstTime, m_source.range.lastTime, Clock());
    m_from = u.from;
    m_to = u.to;
    if (u.moveFrom) {
        WritePicker(IDC_FROM_DATE, u.fromPicker);
        WritePicker(IDC_FROM_TIME, u.fromPicker);
    }
    if (u.moveTo) {
        WritePicker(IDC_TO_DATE, u.toPicker);
        WritePicker(IDC_TO_TIME, u.toPicker);
    }
}

// ---- requests -------------------------------------------------------------

void CAuthenticityDlg::ReqRegionSize()
{
    m_askedFrom = m_from;
    m_askedTo = m_to;
    if (m_bLoggedIn && m_pClient)
        m_pClient->ReqRegionSize(static_cast<int32_t>(m_from), static_cast<int32_t>(m_to));
}

void CAuthenticityDlg::PlayCtrl()
{
    if (m_bLoggedIn && m_pClient)
        m_pClient->PBPlayCtrl(&m_request);
}

LRESULT CAuthenticityDlg::OnLogin(WPARAM zone, LPARAM dst)
{
    if (dst == -1) {
        m_bLoggedIn = false;
        OnError(zone, 0);
        return 0;
    }
    m_bLoggedIn = true;
    if (CWnd* start = GetDlgItem(IDC_CHECK_START))
        start->EnableWindow(TRUE);
    ReqRegionSize();
    return 0;
}

LRESULT CAuthenticityDlg::OnRegionSize(WPARAM second, LPARAM first)
{
    m_bRegionValid = static_cast<int32_t>(second) >= 0 && static_cast<int32_t>(first) >= 0;
    SetTimer(kRegionTimer, kRegionPollMs);
    return 0;
}

void CAuthenticityDlg::OnTimer(UINT_PTR id)
{
    if (id == kRegionTimer) {
        KillTimer(kRegionTimer);
        if (m_askedFrom == m_from && m_askedTo == m_to)
            SetTimer(kRegionTimer, kRegionPollMs);
        else
            ReqRegionSize();  // its answer starts the timer again
        return;
    }
    if (id != kWatchdogTimer)
        return;
    switch (m_watchdog.OnTick()) {
    case CCheckWatchdog::Tick::Running:
        break;
    case CCheckWatchdog::Tick::Lengthen:
        KillTimer(kWatchdogTimer);
        SetTimer(kWatchdogTimer, m_nSecondWaitMs);
        break;
    case CCheckWatchdog::Tick::Stalled:
        // Nothing came for both waits: the range was not gone through, so
        // the check ends as not completed rather than as a success.
        KillTimer(kWatchdogTimer);
        m_bStalled = true;
        StopCheck();
        break;
    }
}

// ---- the check ------------------------------------------------------------

void CAuthenticityDlg::OnStart()
{
    if (!m_bLoggedIn && !m_pClient)
        return;
    if (m_bRunning) {
        if (Ask(LoadPlayerText(16), MB_YESNO) == IDYES)
            StopCheck();
        return;
    }
    // Until the size of the range has been answered there is nothing to
    // start; the answer follows the login within moments.
    if (!m_bRegionValid)
        return;
    if (UpdateData(TRUE))
        StartCheck();
}

void CAuthenticityDlg::StartCheck()
{
    int count = 0;
    for (int i = 0; i < kChannelBoxes; ++i)
        count += m_nChannelCheck[i] ? 1 : 0;
    if (count == 0)
        return;  // no channel chosen (the played channel is not one of the boxes')
    m_pChannelBytes.reset(new uint8_t[count]);
    m_nChannelCount = 0;
    for (int i = 0; i < kChannelBoxes; ++i)
        if (m_nChannelCheck[i])
            m_pChannelBytes[m_nChannelCount++] = static_cast<uint8_t>(i + 1);

    m_request.command = kPlayForward;
    m_request.speed = 0;
    m_request.windowStart = static_cast<uint32_t>(m_from);
    m_request.windowEnd = static_cast<uint32_t>(m_to);
    m_request.position = static_cast<uint32_t>(m_from);
    m_request.flags = kAllFlags;
    m_request.channelCount = static_cast<uint32_t>(m_nChannelCount);
    m_request.channels = m_pChannelBytes.get();

    SetDlgItemText(IDC_CHECK_START, LoadPlayerText(9));
    m_bRunning = true;
    m_bStalled = false;
    m_lastEnd = CheckEnd::None;
    m_shown.Reset();
    m_nRows = 0;
    m_watchdog.Start();
    SetTimer(kWatchdogTimer, m_nFirstWaitMs);
    PlayCtrl();
    m_bIncomplete = true;
}

LRESULT CAuthenticityDlg::OnData(WPARAM kind, LPARAM block)
{
    void* data = reinterpret_cast<void*>(block);
    if (!data)
        return 0;
    const int code = static_cast<int>(static_cast<INT_PTR>(kind));
    bool end = false;
    if (m_bRunning) {
        m_watchdog.OnBlock();
        if (code == static_cast<int>(FRAME_VIDEO))
            end = CheckFrame(*static_cast<const tagVIDEOFRAME*>(data));
    }
    ReleaseBlock(code, data);
    if (end && m_bRunning) {
        m_bIncomplete = false;
        StopCheck();
    }
    return 0;
}

bool CAuthenticityDlg::CheckFrame(const tagVIDEOFRAME& frame)
{
    const int64_t t = FrameWholeSeconds(frame.seconds, frame.milliseconds);
    if (t > m_to)
        return true;
    const bool authentic = frame.kind == FRAME_VIDEO && frame.tagged && frame.length >= kFrameTagSize &&
                           frame.length <= kMaxVideoData &&
                           CheckFrameTag(frame.channel - 1, frame.data, static_cast<int>(frame.length) - kFrameTagSize) == 0;
    if (!authentic)
        ListFailure(frame);
    ShowProgress(static_cast<double>(t));
    // Frames of the last recorded second keep coming after its first one;
    // the end of the data ends the check once they are all through.
    return t > static_cast<int64_t>(m_source.range.lastTime);
}

void CAuthenticityDlg::ListFailure(const tagVIDEOFRAME& frame)
{
    const int row = m_nRows++;
    char text[128];
    std::snprintf(text, sizeof(text), "No.%d", m_nRows);
    m_list.InsertItem(row, text);
    std::snprintf(text, sizeof(text), "CH%d", frame.channel);
    m_list.SetItemText(row, 1, text);
    const tagFrameHeader h = HeaderOf(frame);
    FormatTimeTextMs(text, static_cast<int>(h.pictureTime), static_cast<int>(h.milliseconds), h.zoneMinutes, h.dst);
    m_list.SetItemText(row, 2, text);
    m_list.SetItemText(row, 3, LoadPlayerText(15));
    m_list.EnsureVisible(row, FALSE);
}

void CAuthenticityDlg::ShowProgress(double t)
{
    double percent = 0;
    if (!m_shown.Advance(t, m_from, m_to, percent))
        return;
    m_progress.SetPos(static_cast<int>(percent));
    char text[16];
    std::snprintf(text, sizeof(text), "%.1f%%", percent);
    SetProgressText(text);
}

void CAuthenticityDlg::SetProgressText(LPCSTR text)
{
    m_progress.SetWindowText(text);
}

LRESULT CAuthenticityDlg::OnPosition(WPARAM, LPARAM position)
{
    const int32_t t = static_cast<int32_t>(position);
    // The answer to the stop request comes after the check: it must not
    // move the bar again.
    if (t <= 0 || !m_bRunning)
        return 0;
    ShowProgress(t);
    if (t > m_to || t > static_cast<int64_t>(m_source.range.lastTime)) {
        m_bIncomplete = false;
        StopCheck();
    }
    return 0;
}

void CAuthenticityDlg::StopCheck()
{
    if (!m_hWnd || !m_bRunning)
        return;
    m_bRunning = false;
    KillTimer(kWatchdogTimer);
    if (m_bLoggedIn && m_pClient) {
        m_request.position = kNoPosition;
        m_request.command = kStopAtPicture;
        PlayCtrl();
    }
    if (m_bIncomplete) {
        m_lastEnd = m_bStalled ? CheckEnd::Stalled : CheckEnd::Stopped;
        Ask(LoadPlayerText(18), MB_OK);
    } else {
        m_lastEnd = CheckEnd::Complete;
        ShowProgress(static_cast<double>(m_to));
        Ask(LoadPlayerText(17), MB_OK);
    }
    m_progress.SetPos(0);
    SetProgressText("0.0%");
    SetDlgItemText(IDC_CHECK_START, LoadPlayerText(8));
    m_bIncomplete = false;
    m_bStalled = false;
}

// ---- errors and the end ---------------------------------------------------

LRESULT CAuthenticityDlg::OnError(WPARAM status, LPARAM detail)
{
    CString text;
    switch (status) {
    case PB_NOTICE_TEXT:
        text = LoadPlayerText(static_cast<int>(detail) - 61000);
        break;
    case ST_AUTH_FAILED:
        text = LoadPlayerText(2);
        break;
    case ST_NO_DATA:
        // The server has sent the whole range (unless it answers a log
        // request): the check is complete.
        if (detail != static_cast<LPARAM>(ReplyOf(REQ_PB_LOG))) {
            m_bIncomplete = false;
            StopCheck();
        }
        return 0;
    case NET_ERR_CONNECT:
        text = LoadPlayerText(3);
        break;
    case NET_ERR_CLOSED:
        text = LoadPlayerText(4);
        break;
    default:
        return 0;
    }
    Ask(text, MB_OK);
    if (m_pClient)
        Disconnect();
    return 0;
}

void CAuthenticityDlg::OnChannelBox(UINT id)
{
    for (int i = 0; i < kChannelBoxes; ++i)
        if (IsDlgButtonChecked(IDC_CHECK_CHANNEL1 + i) == BST_CHECKED)
            return;
    // At least one channel stays chosen.
    CheckDlgButton(static_cast<int>(id), BST_CHECKED);
}

void CAuthenticityDlg::OnClose()
{
    if (m_bRunning && Ask(LoadPlayerText(16), MB_YESNO) != IDYES)
        return;
    // Without a connection (the server could not open the archive) there
    // is nothing to end: the window closes all the same.
    if (m_bConnectIssued)
        Disconnect();
    else
        RequestDestroy();
}

void CAuthenticityDlg::Disconnect()
{
    if (!m_bConnectIssued)
        return;
    m_bConnectIssued = false;
    if (m_bRunning)
        StopCheck();
    delete m_pClient;
    m_pClient = nullptr;
    m_bLoggedIn = false;
    RequestDestroy();
}

int CAuthenticityDlg::Ask(LPCSTR text, UINT type)
{
    ++m_nOpenBoxes;
    const int answer = ShowMessage(text, type);
    --m_nOpenBoxes;
    if (m_nOpenBoxes == 0 && m_bDestroyPending) {
        m_bDestroyPending = false;
        PostMessage(WM_DESTROY_LATER, 0, 0);
    }
    return answer;
}

void CAuthenticityDlg::RequestDestroy()
{
    if (m_hWnd)
        PostMessage(WM_DESTROY_LATER, 0, 0);
}

LRESULT CAuthenticityDlg::OnDestroyLater(WPARAM, LPARAM)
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

}  // namespace brimlet
