/*
 * Exports a time range of a recorder's footage to a .dv4 archive, which can be split into numbered
 * parts, or to a one-channel AVI with a caption file. Opening the dialog connects; the login
 * answer asks for the size of the range, and that answer decides whether an export may start.
 * OnStart checks the name and StartExport opens the file and starts playback. HandleBlock then
 * takes the blocks, passes them to the writers and frees them. CloseExport ends an export and
 * ReportExportEnd tells the operator. Two flags carry the outcome: m_bNotFinished stays set until
 * the end of the range is seen, and m_bFailed records a write that went wrong.
 */
#include "framework/Framework.h"

#include "moravel/media/ArchiveDlg.h"

#include "moravel/media/FrameTag.h"
#include "moravel/media/PBNetCtrl.h"
#include "solvik/DVrProtocol.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kFirstBox = CJobDlg::kFirstChannelBox;
constexpr int kMaxSplit = 19999;
constexpr int kDefaultSplit = 750;
constexpr double kMB = 1048576.0;
constexpr uint8_t kCarriedMark = 0x20;  // bit 5 of the third sub-header word

constexpr UINT kTextStart = 61119;
constexpr UINT kTextStop = 61120;
constexpr UINT kTextUnit = 61207;           // "B"
constexpr UINT kTextSize = 61208;           // "Size : %s\t"
constexpr UINT kTextFree = 61000;           // " [ %c:\ Free Space : %.2f  GB ]"
constexpr UINT kTextAskStop = 61209;
constexpr UINT kTextCompleted = 61210;
constexpr UINT kTextNotCompleted = 61211;
constexpr UINT kTextReplace = 61212;
constexpr UINT kTextBadName = 61213;
constexpr UINT kTextPassword = 61215;
constexpr UINT kTextCreateFailed = 61216;
const char kCreateFailedText[] = "Archive file %s creation failed.";
constexpr UINT kTextNoSpace = 61217;
constexpr UINT kTextMayNoSpace = 61218;
constexpr UINT kTextTryAgain = 61219;
constexpr UINT kTextNoData = 61230;

// The casts to unsigned char are needed because tolower is undefined for negative values, which
// bytes above 127 would give where char is signed.
bool EndsWithNoCase(const std::string& s, const char* end)
{
    const size_t n = std::strlen(end);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != std::tolower(static_cast<unsigned char>(end[i])))
            return false;
    return true;
}

}  // namespace

// Takes kilobytes, not bytes. With unit 'B', 1023 gives "1023KB", 1024 gives "1.00MB" and 1000000
// already gives "0.95GB", since the last form starts above 999999 and not at 1048576.
CString ExportSizeText(double kilobytes, char unit)
{
    CString text;
    if (kilobytes < 1024)
        text.Format("%dK%c", static_cast<int>(kilobytes), unit);
    else if (kilobytes <= 999999)
        text.Format("%.2fM%c", kilobytes / 1024, unit);
    else
        text.Format("%.2fG%c", kilobytes / 1048576, unit);
    return text;
}

BEGIN_MESSAGE_MAP(CArchiveDlg, CJobDlg)
    ON_BN_CLICKED(CJobDlg::kStartId, OnStart)
    ON_CONTROL_RANGE(BN_CLICKED, CArchiveDlg::kDv4Radio, CArchiveDlg::kAviRadio, OnFormat)
    ON_CONTROL_RANGE(BN_CLICKED, kFirstBox, kFirstBox + 3, OnChannelBox)
    ON_BN_CLICKED(CArchiveDlg::kBrowse, OnBrowse)
    ON_EN_CHANGE(CArchiveDlg::kFileName, OnFileNameChange)
    ON_EN_CHANGE(CArchiveDlg::kSplitEdit, OnSplitChange)
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_NET_ERROR, OnError)
    ON_MESSAGE(WM_PB_LOGIN, OnLogin)
    ON_MESSAGE(WM_PB_REGIONSIZE, OnRegionSize)
    ON_MESSAGE(WM_PB_POSITION, OnPosition)
END_MESSAGE_MAP()

CArchiveDlg::CArchiveDlg(const tagJobSource& source, CHDDManageCtrl* thread)
    : CJobDlg(PlaybackForm(IDD, kIcon), source, thread)
{
    // Zone and daylight flag come from the recorder's status for now; OnLogin replaces them with
    // those of the login answer.
    m_nZone = DvrZoneIndex(source.status);
    m_nDst = DvrDstFlag(source.status) ? 1 : 0;
}

CArchiveDlg::~CArchiveDlg()
{
    FreeKeyFrames();
    // Overwrites the characters in place before ReleaseBuffer(0) cuts the string to empty.
    SecureZeroMemory(m_strPassword.GetBuffer(m_strPassword.GetLength()), static_cast<size_t>(m_strPassword.GetLength()));
    m_strPassword.ReleaseBuffer(0);
}

BOOL CArchiveDlg::OnInitDialog()
{
    // The base call comes first because the subclassing and the settings below need the dialog's
    // controls to exist.
    CJobDlg::OnInitDialog();
    m_progress.SubclassDlgItem(kProgressId, this);
    m_progress.SetShowText(TRUE);
    m_progress.SetRange(0, 100);
    m_progress.SetPos(0);
    m_progress.SetWindowText("0%");
    SendDlgItemMessage(kSplitSpin, UDM_SETRANGE32, 0, kMaxSplit);
    SendDlgItemMessage(kSplitSpin, UDM_SETPOS32, 0, kDefaultSplit);
    SetDlgItemInt(kSplitEdit, kDefaultSplit, FALSE);
    CheckDlgButton(kDv4Radio, BST_CHECKED);
    // Name and browse stay disabled until OnLogin; the start button waits further, until a file
    // name is entered.
    for (int id : {kFileName, kBrowse, static_cast<int>(kStartId)})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(FALSE);
    for (int i = 0; i < 4; ++i) {
        CheckDlgButton(kFirstBox + i, m_source.channelFlags[i] ? BST_CHECKED : BST_UNCHECKED);
        // A channel no pane shows cannot be chosen.
        if (CWnd* box = GetDlgItem(kFirstBox + i))
            box->EnableWindow(m_source.channelFlags[i] != 0);
    }
    WriteRangePickers(true, true);
    // Connecting comes last, so the controls are set up before an answer is handled.
    Connect();
    return TRUE;
}

bool CArchiveDlg::IsAvi() const
{
    return IsDlgButtonChecked(kAviRadio) == BST_CHECKED;
}

int CArchiveDlg::CheckedChannels() const
{
    int n = 0;
    for (int i = 0; i < 4; ++i)
        n += IsDlgButtonChecked(kFirstBox + i) == BST_CHECKED ? 1 : 0;
    return n;
}

// ---- size and free space ---------------------------------------------------

void CArchiveDlg::UpdateFreeSpace()
{
    CString path;
    GetDlgItemText(kFileName, path);
    // "d:\x.dv4" gives 'D'; a name without a drive letter, such as a network path, is measured
    // against C.
    const char drive = path.GetLength() >= 2 && path[1] == ':' ? static_cast<char>(std::toupper(path[0])) : 'C';
    m_cFreeDrive = drive;
    char root[4] = {drive, ':', '\\', 0};
    // Stays 0 when both queries below fail, which StartExport then treats as too little room for a
    // range that has data.
    m_freeGB = 0;
    using FreeSpaceEx = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
    auto ex = kernel ? reinterpret_cast<FreeSpaceEx>(::GetProcAddress(kernel, "GetDiskFreeSpaceExA")) : nullptr;
    ULARGE_INTEGER available = {}, total = {}, free = {};
    if (ex && ex(root, &available, &total, &free)) {
        // Uses the space available to the calling user, which can be less than the free space of
        // the drive where quotas apply.
        m_freeGB = static_cast<double>(available.QuadPart) / (kMB * 1024);
    } else {
        DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
        // The first factor is widened to double, so the product of clusters, sectors and bytes
        // cannot overflow 32 bits.
        if (::GetDiskFreeSpaceA(root, &sectors, &bytes, &freeClusters, &clusters))
            m_freeGB = static_cast<double>(freeClusters) * sectors * bytes / (kMB * 1024);
    }
    UpdateSizeText();
}

void CArchiveDlg::UpdateSizeText()
{
    const CString unitText = LoadJobText(kTextUnit);
    const char unit = unitText.IsEmpty() ? 'B' : unitText[0];
    // The recorder's figure covers four channels and is assumed to be spread evenly: 2000000 K
    // with one box checked shows as 500000 K, that is 488.28 M.
    const double size = CheckedChannels() * (m_nRegionK / 4.0);
    CString sizeText;
    sizeText.Format(AfxLoadFormat(kTextSize, "Size : %s\t"), static_cast<LPCSTR>(ExportSizeText(size, unit)));
    CString path;
    GetDlgItemText(kFileName, path);
    const char drive = path.GetLength() >= 2 && path[1] == ':' ? static_cast<char>(std::toupper(path[0])) : 'C';
    CString freeText;
    freeText.Format(AfxLoadFormat(kTextFree, " [ %c:\\ Free Space : %.2f  GB ]"), drive, m_freeGB);
    SetDlgItemText(kSizeText, sizeText + freeText);
}

// ---- the connection ---------------------------------------------------------

LRESULT CArchiveDlg::OnLogin(WPARAM zone, LPARAM dst)
{
    // A daylight value of -1 marks a failed login; the zone then holds the status and goes on to
    // OnError.
    if (static_cast<int32_t>(dst) == -1) {
        PostMessage(WM_NET_ERROR, zone, 0);
        return 0;
    }
    m_nZone = static_cast<int>(zone);
    m_nDst = static_cast<int>(dst);
    m_bLoggedIn = true;
    for (int id : {kFileName, kBrowse})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(TRUE);
    m_bFirstRegion = true;
    ReqRegionSize();
    UpdateFreeSpace();
    return 0;
}

LRESULT CArchiveDlg::OnRegionSize(WPARAM second, LPARAM first)
{
    // The first answer after login triggers one more request. Its own figures are still used below
    // until the second answer replaces them.
    if (m_bFirstRegion) {
        m_bFirstRegion = false;
        ReqRegionSize();
    }
    const int32_t entries = static_cast<int32_t>(second);
    const int32_t size = static_cast<int32_t>(first);
    m_bDataExists = entries > 0 && size > 0;
    m_nRegionK = std::max<int32_t>(size, 0);
    // Kilobytes divided by 1048576 are gigabytes: 2097152 K gives 2.0. This is the whole range,
    // whatever boxes are checked.
    m_estimatedGB = m_nRegionK / kMB;
    UpdateSizeText();
    StartRegionWait();
    return 0;
}

LRESULT CArchiveDlg::OnPosition(WPARAM, LPARAM position)
{
    // Blocks that arrived before this position are written first; otherwise finishing below would
    // drop them.
    TakeEarlierBlocks();
    const int32_t t = static_cast<int32_t>(position);
    if (t <= 0 || !m_bExporting)
        return 0;
    ShowProgress(t);
    // Playback has passed the end of the range or the last recording. Clearing m_bNotFinished
    // first is what lets CloseExport count the export as complete.
    if (t > m_to || t > static_cast<int64_t>(m_source.status.lastTime)) {
        m_bNotFinished = false;
        Finish();
    }
    return 0;
}

LRESULT CArchiveDlg::OnError(WPARAM status, LPARAM detail)
{
    // The frames that came before the report are written first.
    TakeEarlierBlocks();
    if (status == ST_NO_DATA) {
        // The end of the data (not of a log answer): the range is done.
        if (detail != static_cast<LPARAM>(ReplyOf(REQ_PB_LOG)) && m_bExporting) {
            m_bNotFinished = false;
            Finish();
        }
        return 0;
    }
    const UINT id = ErrorText(status, detail);
    // An id of 0 means there is nothing to tell, and the connection is kept.
    if (!id)
        return 0;
    // The files are finished before the operator is told, not once he has
    // read the message.
    const bool ended = CloseExport();
    Ask(id, MB_OK | MB_ICONWARNING);
    if (ended)
        ReportExportEnd();
    // A reported error also ends the dialog: Disconnect deletes the client and requests the
    // window's destruction.
    if (m_pClient)
        Disconnect();
    return 0;
}

void CArchiveDlg::OnTimer(UINT_PTR id)
{
    // The recorder stopped sending before the range was through: what came
    // is kept, and the export says it is not complete.
    if (OnJobTimer(id))
        Finish();
}

// ---- the operator -----------------------------------------------------------

void CArchiveDlg::OnFormat(UINT id)
{
    CheckDlgButton(kDv4Radio, id == static_cast<UINT>(kDv4Radio) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kAviRadio, id == static_cast<UINT>(kAviRadio) ? BST_CHECKED : BST_UNCHECKED);
    const bool avi = IsAvi();
    if (avi) {
        // An AVI file holds one channel: the first chosen one, or 1.
        int keep = -1;
        for (int i = 0; i < 4 && keep < 0; ++i)
            if (IsDlgButtonChecked(kFirstBox + i) == BST_CHECKED)
                keep = i;
        for (int i = 0; i < 4; ++i)
            CheckDlgButton(kFirstBox + i, i == (keep < 0 ? 0 : keep) ? BST_CHECKED : BST_UNCHECKED);
    }
    // Splitting applies to .dv4 archives alone, so its controls are hidden for AVI.
    for (int c : {kSplitLabel, kSplitEdit, kSplitSpin, kSplitUnit})
        if (CWnd* w = GetDlgItem(c))
            w->ShowWindow(avi ? SW_HIDE : SW_SHOW);
    UpdateSizeText();
}

// With AVI the boxes act like radio buttons. Otherwise clearing the last checked box checks it
// again, so at least one channel stays chosen.
void CArchiveDlg::OnChannelBox(UINT id)
{
    if (IsAvi()) {
        for (int i = 0; i < 4; ++i)
            CheckDlgButton(kFirstBox + i, static_cast<UINT>(kFirstBox + i) == id ? BST_CHECKED : BST_UNCHECKED);
    } else if (CheckedChannels() == 0) {
        CheckDlgButton(static_cast<int>(id), BST_CHECKED);
    }
    UpdateSizeText();
}

void CArchiveDlg::OnSplitChange()
{
    BOOL ok = FALSE;
    const UINT value = GetDlgItemInt(kSplitEdit, &ok, FALSE);
    // Setting the text raises the change notification again; the second pass finds the limit
    // itself and stops. Empty text is left alone and later means no splitting.
    if (ok && value > static_cast<UINT>(kMaxSplit))
        SetDlgItemInt(kSplitEdit, kMaxSplit, FALSE);
}

bool CArchiveDlg::AskPath(CString& path)
{
    const char* pattern = IsAvi() ? "*.avi" : "*.dv4";
    CString filter;
    filter.Format("Backup Files (%s)|%s||", pattern, pattern);
    // OFN_NOCHANGEDIR keeps the process's current folder as it was, whatever folder the operator
    // browses to.
    CFileDialog dialog(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_NOCHANGEDIR, filter, this);
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.GetPathName();
    return true;
}

void CArchiveDlg::OnBrowse()
{
    if (m_bExporting)
        return;
    CString path;
    if (!AskPath(path))
        return;
    SetDlgItemText(kFileName, path);
    startButton.EnableWindow(!path.IsEmpty());
    UpdateFreeSpace();
}

void CArchiveDlg::OnFileNameChange()
{
    CString path;
    GetDlgItemText(kFileName, path);
    startButton.EnableWindow(!path.IsEmpty() && path[0] != '.');
    // The free space shown is that of the named drive.
    if (path.GetLength() >= 2 && path[1] == ':' && std::toupper(path[0]) != m_cFreeDrive)
        UpdateFreeSpace();
}

void CArchiveDlg::OnStart()
{
    // The same button starts and stops: during an export a click leads to the stop question below.
    if (!m_bLoggedIn && !m_pClient)
        return;
    if (!m_bDataExists) {
        Ask(kTextNoData, MB_OK | MB_ICONWARNING);
        return;
    }
    if (m_bExporting) {
        // m_bNotFinished is still set here, so a stopped export is reported as not completed. If
        // the export ended by itself while the question was open, Finish does nothing.
        if (Ask(kTextAskStop, MB_YESNO | MB_ICONQUESTION) == IDYES)
            Finish();
        return;
    }
    CString password, verify;
    GetDlgItemText(kPassword, password);
    GetDlgItemText(kVerify, verify);
    // Two empty fields match, which means no password.
    if (password != verify) {
        Ask(kTextPassword, MB_OK | MB_ICONWARNING);
        return;
    }
    CString chosen;
    GetDlgItemText(kFileName, chosen);
    std::string path(static_cast<LPCSTR>(chosen));
    const char* extension = IsAvi() ? ".avi" : ".dv4";
    // "night" becomes "night.dv4" and "NIGHT.DV4" is kept. NextPart relies on a four-character
    // extension when it builds the part names.
    if (!EndsWithNoCase(path, extension))
        path += extension;
    // The question must come before the probe below, because CREATE_ALWAYS empties an existing
    // file.
    if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        CString question;
        question.Format(AfxLoadFormat(kTextReplace, "The %s already exists.\nDo you want to replace it?"), path.c_str());
        if (Ask(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    // The name is tried once.
    HANDLE probe = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        if (CWnd* edit = GetDlgItem(kFileName))
            edit->SetFocus();
        Ask(kTextBadName, MB_OK | MB_ICONWARNING);
        return;
    }
    ::CloseHandle(probe);
    char full[MAX_PATH] = {};
    if (::GetFullPathNameA(path.c_str(), sizeof(full), full, nullptr))
        path = full;
    SetDlgItemText(kFileName, path.c_str());
    m_strPassword = password;
    m_path = path;
    // Measured afresh, since StartExport compares the estimate with this figure right away.
    UpdateFreeSpace();
    StartExport();
}

// ---- the export ---------------------------------------------------------------

bool CArchiveDlg::CreateArchive(const std::string& path)
{
    // "D:\cam\a.dv4" is split into the folder "D:\cam" and the name "a.dv4".
    const size_t slash = path.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (m_archive.Open(folder.c_str(), name.c_str(), 0, m_nZone, m_nDst) != 0)
        return false;
    m_archive.SetNfsTime(m_source.status.nfsTime);
    // Runs for the first file and for later parts alike, which is why the password is kept in a
    // member for the length of the export.
    if (!m_strPassword.IsEmpty())
        m_archive.SetPassword(m_strPassword);
    uint32_t codes[kEventCodeTableWords];
    if (const uint32_t* words = g_pContentCodes->CopyTo(codes))
        m_archive.SetContentTable(words, kContentListWords);
    return true;
}

// Returns false with no export running when space is short, the operator declines or the file
// cannot be created. Success means that the file is open and, if there is a client, that playback
// was requested.
bool CArchiveDlg::StartExport()
{
    int checked[kJobChannelBoxes] = {};
    for (int i = 0; i < kJobChannelBoxes; ++i)
        checked[i] = IsDlgButtonChecked(kFirstBox + i) == BST_CHECKED ? 1 : 0;
    const int count = SetRangeRequest(checked);

    // A margin of a fifth is added: an estimate of 10 GB needs 12 GB free. With four channels the
    // estimate is the real size and the export is refused; with fewer it may still fit, so the
    // operator decides.
    if (m_estimatedGB * 1.2 > m_freeGB) {
        if (count == 4) {
            Ask(kTextNoSpace, MB_OK | MB_ICONWARNING);
            return false;
        }
        if (Ask(kTextMayNoSpace, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    m_bExporting = true;
    startButton.SetWindowText(LoadJobText(kTextStop));
    m_shown.Reset();
    m_nPartBytes = 0;
    m_nPart = 0;
    m_bFailed = false;
    m_bWriteFailed = false;
    m_bNoFile = false;
    m_bKeySeen = false;
    m_bAudioStarted = false;
    // -1 means no log end is known, and SplitCheck asks for no further log while it stands.
    m_logEnd = -1;
    m_writtenLogs.clear();
    BOOL ok = FALSE;
    const UINT split = GetDlgItemInt(kSplitEdit, &ok, FALSE);
    // The default 750 gives 786432000 bytes. The product is formed in 64 bits because the upper
    // limit would overflow 32. Zero turns splitting off: for AVI, unreadable text or an entered 0.
    m_nSplitBytes = !IsAvi() && ok ? static_cast<uint64_t>(std::min<UINT>(split, kMaxSplit)) * 1048576ull : 0;

    bool created = false;
    if (IsAvi()) {
        const size_t dot = m_path.find_last_of('.');
        // "D:\a.avi" gets its captions in "D:\a.smi"; a file of that name from an earlier export
        // is removed first.
        const std::string captions = (dot == std::string::npos ? m_path : m_path.substr(0, dot)) + ".smi";
        ::DeleteFileA(captions.c_str());
        // The 240 lines are provisional; WriteVideo sets the picture size anew at the first key
        // frame.
        created = m_avi.Open(m_path.c_str(), captions.c_str(), 352, 240, 30, "XVID", true, true, true, true, false);
    } else {
        created = CreateArchive(m_path);
    }
    if (!created) {
        CString text;
        text.Format(AfxLoadFormat(kTextCreateFailed, kCreateFailedText), m_path.c_str());
        Ask(text, MB_OK | MB_ICONWARNING);
        m_bExporting = false;
        startButton.SetWindowText(LoadJobText(kTextStart));
        return false;
    }
    StartWatch();
    if (m_pClient) {
        // Without splitting, the log of the whole range is requested at once. With splitting, just
        // the stretch around the start is, and SplitCheck fetches more as playback advances. An
        // AVI stores no log.
        if (!IsAvi())
            m_pClient->ReqLog(m_from - kLogPreRoll, m_nSplitBytes ? m_from + kLogPreRoll : m_to + kLogPreRoll);
        PlayCtrl();
    }
    // Holds until the end of the range is seen, so stopping for another reason counts as
    // incomplete.
    m_bNotFinished = true;
    return true;
}

void CArchiveDlg::Written(uint32_t bytes)
{
    m_nPartBytes += bytes;
}

// Records a writer's failure once; m_bFailed then keeps the export from ending as complete.
// Without an open part the archive is not asked.
void CArchiveDlg::CheckWriters()
{
    if (!m_bExporting || m_bWriteFailed)
        return;
    const bool failed = IsAvi() ? m_avi.HasFailed() : !m_bNoFile && m_archive.HasFailed();
    if (failed) {
        m_bWriteFailed = true;
        m_bFailed = true;
    }
}

void CArchiveDlg::KeepKeyFrame(const tagJobFrameHeader& h, const uint8_t* data)
{
    // One copy is kept per channel; a channel number outside 1 to 4 uses the first slot.
    const int slot = h.channel >= 1 && h.channel <= 4 ? h.channel - 1 : 0;
    const uint32_t length = std::min<uint32_t>(h.length, kMaxVideoData);
    auto* copy = static_cast<tagVIDEOFRAME*>(std::malloc(kVideoFrameHeaderSize + length));
    if (!copy)
        return;
    std::memcpy(copy, &h, kVideoFrameHeaderSize);
    copy->length = length;
    std::memcpy(copy->data, data, length);
    // The copy carries the carried mark, in its header and in its payload.
    copy->bit5 = 1;
    // The third 4-byte word lies 8 bytes into the sub-header: offset 24 in a tagged frame, 16 in
    // an untagged one. The length test keeps short frames from being written past their end.
    const size_t word2 = (h.tagged ? 16 : 8) + 8;
    if (length > word2)
        copy->data[word2] |= kCarriedMark;
    // The old copy goes once the new one is complete, so a failed allocation leaves the earlier
    // key frame in place.
    std::free(m_pKeyFrames[slot]);
    m_pKeyFrames[slot] = copy;
}

void CArchiveDlg::FreeKeyFrames()
{
    for (tagVIDEOFRAME*& f : m_pKeyFrames) {
        std::free(f);
        f = nullptr;
    }
}

void CArchiveDlg::WriteVideo(const tagJobFrameHeader& h, const uint8_t* data)
{
    if (h.keyFrame) {
        KeepKeyFrame(h, data);
        // m_bKeySeen is still false at the first key frame, so the size is set once, before any
        // picture is written: 240 lines for NTSC, otherwise 288.
        if (!m_bKeySeen && IsAvi())
            m_avi.SetVideoFormat(352, h.ntsc ? 240 : 288);
    }
    if (IsAvi()) {
        if (!m_bKeySeen && !h.keyFrame)
            return;  // nothing before the first key frame
        m_bKeySeen = true;
        const uint32_t tag = h.tagged ? kFrameTagSize : 0;
        if (h.length <= tag)
            return;
        tagAVIFRAME f = {};
        f.size = h.length - tag;
        f.keyFrame = h.keyFrame ? 1 : 0;
        f.payload = data + tag;
        // Widened before multiplying, as milliseconds since the start of the count exceed 32 bits:
        // 1000000000 s and 250 ms give 1000000000250.
        f.timeMs = static_cast<uint64_t>(h.seconds) * 1000 + h.milliseconds;
        // Read as signed so that a negative bias survives: 0xFFC4 is -60.
        f.biasMinutes = static_cast<int16_t>(h.picHigh16);
        f.dst = h.picByte1 ? 1 : 0;
        if (m_avi.WriteVideo(f))
            Written(f.size);
        return;
    }
    m_bKeySeen = m_bKeySeen || h.keyFrame;
    if (m_bNoFile)
        return;
    tagMPEG4FRAME entry = {};
    std::memcpy(&entry, &h, kVideoFrameHeaderSize);
    entry.kind = FRAME_VIDEO;
    Written(static_cast<uint32_t>(m_archive.AddVideoFrame(entry, data)));
}

void CArchiveDlg::WriteAudio(const tagETCFRAME& block)
{
    if (IsAvi()) {
        // The decoder state is reset once per export, at its first sound block.
        if (!m_bAudioStarted) {
            AdpcmResetState(m_audioState);
            m_bAudioStarted = true;
        }
        // AVI takes decoded 16-bit samples, hence two bytes each below. The .dv4 archive stores
        // the block as it came.
        int16_t pcm[kExportAudioSamples];
        const int samples = DecodeExportAudio(block, pcm, m_audioState);
        if (samples > 0 &&
            m_avi.WriteAudio(samples * 2, pcm, static_cast<uint64_t>(block.seconds) * 1000 + block.subSeconds / 1000))
            Written(static_cast<uint32_t>(samples * 2));
        return;
    }
    if (!m_bNoFile)
        Written(m_archive.AddFrames(FRAME_AUDIO, &block, 1));
}

void CArchiveDlg::WriteLog(tagETCFRAME& block)
{
    if (IsAvi() || m_bNoFile)
        return;
    tagLogBlockKey key;
    const uint32_t size = std::min<uint32_t>(block.length, kMaxEtcData);
    if (!FindLogBlockEnds(block.data, size, key))
        return;
    // This comes before the duplicate test on purpose: a repeated block must still set m_logEnd,
    // or SplitCheck would stop asking for more log.
    if (block.infoByte2 == 1)
        m_logEnd = key.lastSeconds + key.lastMillis / 1000.0;
    // Log requests overlap because of their pre-roll, so the same block can arrive twice; it is
    // stored once per part.
    if (std::find(m_writtenLogs.begin(), m_writtenLogs.end(), key) != m_writtenLogs.end())
        return;
    m_writtenLogs.push_back(key);
    Written(m_archive.AddFrames(FRAME_LOG, &block, 1));
}

// Takes ownership of the block: it is freed whether or not an export runs. Writers that need data
// for longer, such as KeepKeyFrame, make their own copy.
void CArchiveDlg::HandleBlock(int code, void* data)
{
    if (!data)
        return;
    if (m_bExporting) {
        OnBlock();
        bool end = false;
        // Sound, text and log blocks leave this at the last time shown; video replaces it with the
        // frame's own time.
        double t = m_lastProgressTime;
        if (code == static_cast<int>(FRAME_VIDEO)) {
            const auto* frame = static_cast<const tagVIDEOFRAME*>(data);
            tagJobFrameHeader h;
            std::memcpy(&h, frame, sizeof(h));
            t = h.seconds + h.milliseconds / 1000.0;
            // Whole seconds: the frames of the range's last second all
            // belong to it, the first of them does not end the export.
            if (h.seconds > static_cast<uint32_t>(m_to)) {
                // A frame beyond the range ends the export unwritten, while one past the last
                // recorded time is written below before it ends it.
                end = true;
            } else {
                WriteVideo(h, frame->data);
                ShowProgress(t);
                end = h.seconds > m_source.status.lastTime;
            }
        } else if (code == static_cast<int>(FRAME_GOP)) {
            // The list ends at an entry with channel 0 and no data; an entry that has a channel
            // but no data is skipped.
            for (auto* e = static_cast<const tagMPEG4FRAME*>(data); e->channel != 0 || e->data; ++e) {
                if (!e->data || e->length == 0)
                    continue;
                tagJobFrameHeader h;
                std::memcpy(&h, e, sizeof(h));
                WriteVideo(h, e->data);
                t = h.seconds + h.milliseconds / 1000.0;
            }
        } else if (code == static_cast<int>(FRAME_AUDIO)) {
            WriteAudio(*static_cast<const tagETCFRAME*>(data));
        } else if (code == static_cast<int>(FRAME_TEXT)) {
            if (!IsAvi() && !m_bNoFile)
                Written(m_archive.AddFrames(FRAME_TEXT, data, 1));
        } else if (code == static_cast<int>(FRAME_LOG)) {
            WriteLog(*static_cast<tagETCFRAME*>(data));
        }
        FreeJobBlock(code, data);
        // No new part is begun when the export is ending. The writers are checked afterwards, so a
        // failure while changing parts is noticed too.
        if (!end)
            SplitCheck(t);
        CheckWriters();
        if (end || m_bWriteFailed) {
            // Reaching the end of the range completes the export unless a write failed.
            m_bNotFinished = m_bFailed;
            Finish();
        }
        return;
    }
    FreeJobBlock(code, data);
}

void CArchiveDlg::SplitCheck(double t)
{
    if (!m_nSplitBytes || IsAvi() || !m_bExporting)
        return;
    // Asks for more log once playback is within 600 seconds of the end of the log already
    // received: with m_logEnd at 1000, from 400 on. Resetting to -1 prevents a repeat until
    // WriteLog sets a new end.
    if (m_logEnd >= 0 && m_logEnd <= t + 600 && m_pClient) {
        m_pClient->ReqLog(static_cast<int32_t>(m_logEnd), static_cast<int32_t>(t) + kLogPreRoll);
        m_logEnd = -1;
    }
    if (m_nPartBytes >= m_nSplitBytes)
        NextPart();
}

void CArchiveDlg::NextPart()
{
    if (m_archive.Close() != 0) {
        // The part could not be finished whole (it ends at its last record
        // that could be written): the export stops there.
        m_bWriteFailed = true;
        m_bFailed = true;
        return;
    }
    const size_t slash = m_path.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? std::string() : m_path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    // Dropping the four-character extension turns "night.dv4" into "night(1).dv4" for the first
    // part that follows.
    const std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
    for (;;) {
        // The number rises with each attempt, so after a failure at (1) a retry uses (2).
        ++m_nPart;
        char part[32];
        std::snprintf(part, sizeof(part), "(%d).dv4", m_nPart);
        const std::string path = folder + stem + part;
        if (CreateArchive(path))
            break;
        CString question;
        question.Format(AfxLoadFormat(kTextCreateFailed, kCreateFailedText), path.c_str());
        question += "\n" + LoadJobText(kTextTryAgain);
        if (Ask(question, MB_YESNO | MB_ICONQUESTION) != IDYES) {
            // Going on without a file: what follows is not written, and the
            // export cannot end as complete.
            m_bNoFile = true;
            m_bFailed = true;
            return;
        }
    }
    m_nPartBytes = 0;
    // Every part starts with the last key frames, so that it plays alone.
    for (tagVIDEOFRAME* key : m_pKeyFrames)
        if (key)
            Written(m_archive.AddFrames(KIND_CARRIED_KEY, key, 1));
    // The list belongs to one part. With it empty, blocks already stored in the previous part are
    // written again when the request below brings them.
    m_writtenLogs.clear();
    if (m_pClient)
        m_pClient->ReqLog(static_cast<int32_t>(m_lastProgressTime) - kLogPreRoll,
                          static_cast<int32_t>(m_lastProgressTime) + kLogPreRoll);
    m_logEnd = -1;
}

void CArchiveDlg::ShowProgress(double t)
{
    double percent = 0;
    // When Advance reports no step to show, m_lastProgressTime stays as well, so it can lag behind
    // the newest frame.
    if (!m_shown.Advance(t, m_from, m_to, percent))
        return;
    // The bar takes whole percents and the text tenths: 37.86 puts the bar at 37 and shows
    // "37.9%".
    m_progress.SetPos(static_cast<int>(percent));
    char text[16];
    std::snprintf(text, sizeof(text), "%.1f%%", percent);
    m_progress.SetWindowText(text);
    m_lastProgressTime = t;
}

void CArchiveDlg::Finish()
{
    if (CloseExport())
        ReportExportEnd();
}

// Returns true for the call that really ended an export and false when none was running, so the
// end is reported once. OnError calls it apart from the report in order to show its own message in
// between.
bool CArchiveDlg::CloseExport()
{
    if (!m_bExporting)
        return false;
    // Cleared before anything else, so a nested call returns at once and blocks that still arrive
    // are just freed.
    m_bExporting = false;
    StopWatch();
    StopPlay();
    // Playback is stopped before the waiting blocks are dropped and the file is closed, so nothing
    // more is written to it.
    DropBlocks();
    bool closed = true;
    LARGE_INTEGER frequency = {}, t0 = {}, t1 = {};
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&t0);
    if (IsAvi())
        closed = m_avi.Close() && !m_avi.HasFailed();
    else if (!m_bNoFile)
        closed = m_archive.Close() == 0;
    ::QueryPerformanceCounter(&t1);
    m_closeSeconds = frequency.QuadPart ? static_cast<double>(t1.QuadPart - t0.QuadPart) / frequency.QuadPart : 0;
    // Must be worked out before m_bNotFinished is cleared below. A failed close makes the export
    // incomplete even when the whole range was received.
    m_bEndComplete = !(m_bNotFinished || m_bFailed || !closed);
    // However the export ended, the button starts the next one.
    startButton.SetWindowText(LoadJobText(kTextStart));
    m_writtenLogs.clear();
    // Otherwise the next export could begin a part with key frames of this one.
    FreeKeyFrames();
    m_bNotFinished = false;
    return true;
}

void CArchiveDlg::ReportExportEnd()
{
    if (m_bEndComplete) {
        ShowProgress(m_to);
        Ask(kTextCompleted, MB_OK | MB_ICONINFORMATION);
    } else {
        Ask(kTextNotCompleted, MB_OK | MB_ICONINFORMATION);
    }
    // A new export may have started while the box was open.
    if (m_bExporting)
        return;
    m_progress.SetPos(0);
    m_progress.SetWindowText("0.0%");
}

void CArchiveDlg::OnClose()
{
    if (m_bExporting && Ask(kTextAskStop, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    Finish();
    // Disconnect requests the window's destruction itself; without a connection that has to be
    // done here.
    if (connectIssued)
        Disconnect();
    else
        RequestDestroy();
}

void CArchiveDlg::Disconnect()
{
    if (!connectIssued)
        return;
    // Cleared first, because Finish can show a message box during which a second call may arrive;
    // that call then returns at once.
    connectIssued = false;
    Finish();
    // The client is deleted after Finish, so playback is stopped while it still exists.
    DeleteClient();
    m_bLoggedIn = false;
    RequestDestroy();
}

void CArchiveDlg::OnDestroy()
{
    if (m_bExporting) {
        // The window goes while exporting (the job ended): the files are
        // closed as they are.
        m_bExporting = false;
        if (IsAvi())
            m_avi.Close();
        else
            m_archive.Close();
    }
    // The base handler runs last, after the files are closed.
    CJobDlg::OnDestroy();
}
