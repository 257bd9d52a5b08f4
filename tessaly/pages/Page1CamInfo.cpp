/*
 * Shows what the connected device reports about itself and sends an edited name back. OnInitDialog
 * builds the list and has SettlePorts put the session's ports into g_SessionDevice, which later
 * requests depend on. ReadSettings then collects identity, clock and camera flags in the summary
 * behind m_pSummary, and FillRows turns that summary into text. OnNameEdited only marks a name as
 * pending; Apply sends it. The kind in g_SessionDevice.listNo picks the requests, and kind 2
 * carries on after several failures that end the read for other kinds.
 */
#include "framework/Framework.h"

#include "tessaly/pages/Page1CamInfo.h"

#include "protocol/DeviceUtil.h"
#include "tessaly/pages/InfoListCtrl.h"
#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"
#include "tessaly/shell/TimeZoneTables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CPage1CamInfo, CSettingsPage)

BEGIN_MESSAGE_MAP(CPage1CamInfo, CSettingsPage)
    ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {

constexpr COLORREF kListBack = RGB(205, 216, 244);
constexpr int kListLeft = 15;
constexpr int kListTop = 15;
constexpr int kListWidth = 510;
constexpr int kListHeight = 450;
// With the content column's default of 360 this adds up to kListWidth: 150 + 360 = 510.
constexpr int kCaptionWidth = 150;
// FillRows puts this fixed text into row 5; the name the device reports is kept in the summary and
// the session.
constexpr char kDescription[] = "Velko TELVA Digital Video Recorder";

struct tagRow {
    UINT caption;
    int icon;
};
// Indexed by row number, so the last three entries must stay at kRowCameras, kRowTime and
// kRowAddress. The second value is the picture's position in the IDB_INFO_ROWS strip.
const tagRow kRows[pages::CInfoListCtrl::kRowCount] = {
    {IDS_MODEL_NAME, 0}, {IDS_HW_VERSION, 0}, {IDS_SW_VERSION, 0},   {IDS_SERIAL_NUMBER, 0}, {IDS_MAC_ADDRESS, 0},
    {IDS_DESCRIPTION, 10}, {IDS_ENABLE_CAMERA, 1}, {IDS_TIME, 5}, {IDS_IP_ADDRESS, 6},
};

// Device text may fill its field without a terminating zero, so the scan also stops at the field's
// size: a 4-byte field holding ABCD gives all four characters.
template <size_t N>
CString FieldText(const char (&field)[N])
{
    size_t n = 0;
    while (n < N && field[n])
        ++n;
    return CString(field, static_cast<int>(n));
}

// Clears the target, then copies the smaller of the two sizes. A longer source is cut and may
// leave no terminating zero, which is why such fields are shown through FieldText.
template <size_t N, size_t M>
void CopyFieldTo(char (&to)[N], const char (&from)[M])
{
    std::memset(to, 0, N);
    std::memcpy(to, from, N < M ? N : M);
}

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}


}  // namespace

CPage1CamInfo::CPage1CamInfo() : CSettingsPage(IDD)
{
    m_bCaptureWhileReading = false;  // the wait cursor only
}

CPage1CamInfo::~CPage1CamInfo()
{
    // Null when the dialog was never initialised; deleting null does nothing.
    delete m_pList;
    m_pList = nullptr;
}

// ---------------------------------------------------------------------------
// Initialisation

BOOL CPage1CamInfo::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    CFilling filling(this);

    m_pList = new pages::CInfoListCtrl;
    m_pList->SetPage(this);
    // The object stays in m_pList even when its window cannot be created, so the other methods
    // test IsWindow before they use it.
    if (m_pList->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, CRect(0, 0, 0, 0), this,
                        IDC_PAGE_INFO_LIST)) {
        m_pList->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        m_pList->MoveWindow(kListLeft, kListTop, kListWidth, kListHeight);
        m_pList->SetBkColor(kListBack);
        m_pList->SetTextBkColor(kListBack);

        // The list control refers to the image list without copying it, so it is a member that
        // outlives this method. Add cuts the strip into pictures 16 pixels wide, with black as the
        // transparent colour; icon 10 therefore needs a strip of at least 11 x 16 = 176 pixels.
        if (m_rowImages.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1)) {
            CBitmap strip;
            if (strip.LoadBitmap(IDB_INFO_ROWS))
                m_rowImages.Add(&strip, RGB(0, 0, 0));
            m_pList->SetImageList(&m_rowImages, LVSIL_SMALL);
        }
        m_pList->InsertColumn(0, LoadText(IDS_INFORMATION), LVCFMT_LEFT, kCaptionWidth);
        m_pList->InsertColumn(1, LoadText(IDS_CONTENT), LVCFMT_LEFT, m_pList->m_nContentWidth);
        // Only the caption column is filled here; FillRows writes the content column at each
        // successful read and expects these rows to exist.
        for (int row = 0; row < pages::CInfoListCtrl::kRowCount; ++row)
            m_pList->InsertItem(row, LoadText(kRows[row].caption), kRows[row].icon);
    }
    SettlePorts();
    return TRUE;
}

// Finds the three session ports. Kind 2 goes straight to the service-port request. The others ask
// for the firewall settings first, and a failure there leaves the ports as they were. In
// single-port mode all three take the same number; otherwise kind 4 uses REQ_GET_PORTS and the
// remaining kinds the service ports.
void CPage1CamInfo::SettlePorts()
{
    const uint32_t kind = g_SessionDevice.listNo;
    tagCfgReply& reply = *m_pReply;
    bool servicePorts = kind == 2;
    if (kind != 2) {
        if (!m_cfgNet.ReqFirewall(&reply))
            return;
        if (reply.parm.firewall.singlePortMode == 1) {
            const uint32_t port = reply.parm.firewall.singlePort;
            g_SessionDevice.port2 = g_SessionDevice.port1 = g_SessionDevice.port3 = port;
        } else if (kind == 4) {
            if (Get(REQ_GET_PORTS)) {
                // By position: playback, monitor, a third port not used here.
                g_SessionDevice.port2 = reply.parm.words.first;
                g_SessionDevice.port1 = reply.parm.words.second;
                g_SessionDevice.port3 = 80;
            }
        } else {
            servicePorts = true;
        }
    }
    if (servicePorts && m_cfgNet.ReqServicePorts(&reply)) {
        g_SessionDevice.port2 = reply.parm.words.first;
        g_SessionDevice.port1 = reply.parm.words.second;
        g_SessionDevice.port3 = 80;
    }
    // A camera server still on its factory ports moves to the standard ones.
    if (kind == 2 && g_SessionDevice.port2 == 8105 && g_SessionDevice.port1 == 8001) {
        tagCfgRequest& req = Request(REQ_SET_SERVICE_PORTS, 8);
        req.parm.words.first = 554;
        req.parm.words.second = 80;
        // The view and the session change only after the device has accepted the new ports. After
        // a failed send they keep the ones it reported.
        if (Send()) {
            if (m_pConfigView)
                m_pConfigView->SetDvrPorts(554, 80, 8405);
            g_SessionDevice.port2 = 554;
            g_SessionDevice.port1 = 80;
        }
    }
}

// ---------------------------------------------------------------------------
// Activation

bool CPage1CamInfo::ReadSettings()
{
    EnableApply(false);
    if (m_pList && m_pList->IsWindow())
        m_pList->MoveWindow(kListLeft, kListTop, kListWidth, kListHeight);
    const int kind = static_cast<int>(g_SessionDevice.listNo);
    tagDeviceSummary* summary = m_pSummary;
    // Everything below is stored through this pointer, so without a summary no request is made.
    if (!summary)
        return false;

    tagCfgReply& reply = *m_pReply;
    if (m_cfgNet.ReqDeviceInfo(&reply)) {
        const tagDeviceInfoParm& info = reply.parm.deviceInfo;
        CopyFieldTo(summary->model, info.model);
        CopyFieldTo(summary->hwVersion, info.hwVersion);
        CopyFieldTo(summary->swVersion, info.swVersion);
        CopyFieldTo(summary->serial, info.serial);
        CopyFieldTo(summary->name, info.name);
        summary->ip = g_SessionDevice.ip;
        // Cleared first, so that no rest of a longer earlier address remains behind the 24 bytes
        // copied.
        std::memset(summary->address, 0, sizeof(summary->address));
        std::memcpy(summary->address, g_SessionDevice.address, 24);
        CopyFieldTo(g_SessionDevice.description, info.name);
        CopyFieldTo(g_SessionDevice.hwVersion, info.hwVersion);
        CopyFieldTo(g_SessionDevice.swVersion, info.swVersion);
    } else if (CfgExchangeCancelled()) {
        return false;  // the operator stopped it: the view ends the session
    } else {
        PageMessageBox(IDS_NETWORK_ERROR, MB_OK);
        // The view still ends the session, without a second message.
        g_CfgErrorCode = 0;
        // Kind 2 goes on with the identity the summary already held.
        if (kind != 2)
            return false;
    }

    // The clock readers only ever set this flag, so it has to be cleared before each read.
    m_bTimeInvalid = false;
    // Level 5 selects the recorder's clock requests for another kind too, but the camera part
    // below goes by kind 4 alone. Such a device gets its zone rules read and its channels listed
    // by name.
    const bool recorderWay = kind == 4 || (m_pConfigView && m_pConfigView->GetDeviceLevel() == 5);
    if (!(recorderWay ? ReadClockRecorderWay(kind) : ReadClockOtherWay(kind)))
        return false;

    // Nothing is taken from this answer; only its failure counts, and not for kind 2.
    if (!m_cfgNet.ReqIpFilter(&reply) && kind != 2)
        return false;

    if (kind == 4) {
        if (!ReadCameras())
            return false;
        FillRows(true);
    } else {
        if (kind == 2) {
            m_cfgNet.ReqStreamServer(&reply);
            FreeCfgReply(reply);
        }
        if (!ReadChannels())
            return false;
        FillRows(false);
    }
    // Reached only after a complete read. A name edited but not applied before this activation is
    // no longer pending.
    m_bPendingFlag = false;
    SetModified(FALSE);
    return true;
}

// The three requests build on each other: the flags give each zone its rule index, the list gives
// each rule its shift, and the current zone then looks up its shift through both. If the flags
// cannot be read, the zone table keeps the indexes it had.
bool CPage1CamInfo::ReadClockRecorderWay(int kind)
{
    tagDeviceSummary* summary = m_pSummary;
    tagCfgReply& reply = *m_pReply;
    if (Get(REQ_GET_TIME_ZONE_FLAGS)) {
        const tagTimeZoneFlagsParm& flags = reply.parm.timeZoneFlags;
        for (uint32_t i = 0; i < flags.count && i < static_cast<uint32_t>(kTimeZoneCount); ++i)
            SetZoneRuleIndex(g_TimeZones[i], flags.flags[i]);
    }

    if (Get(REQ_GET_TIME_ZONE_LIST)) {
        const tagTimeZoneListParm& list = reply.parm.timeZoneList;
        m_nRules = 0;
        for (uint32_t i = 0; i < list.count && i < static_cast<uint32_t>(kMaxRules); ++i) {
            const uint8_t* rule = list.rules + static_cast<size_t>(i) * kTimeZoneRuleSize;
            // The last two bytes of a rule hold the shift in minutes, high byte first: 0x00 0x3C
            // is 60, stored as 3600 seconds.
            const int minutes = (rule[kTimeZoneRuleSize - 2] << 8) | rule[kTimeZoneRuleSize - 1];
            m_ruleShift[m_nRules++] = minutes * 60;
        }
        // The rules belong to the reply, so they are released only after the shifts have been
        // copied out.
        FreeCfgReply(reply);
    } else {
        FreeCfgReply(reply);
        if (kind != 2)
            return false;
    }

    if (Get(REQ_GET_TIME_ZONE)) {
        const tagTimeZoneParm& zone = reply.parm.timeZone;
        // A time of 0x80000000 or more turns negative here, and FormatDeviceTime shows it as an
        // error.
        summary->deviceTime = static_cast<int32_t>(zone.time);
        if (zone.index < static_cast<uint32_t>(kTimeZoneCount)) {
            const TIME_ZONE_RECORD& entry = g_TimeZones[zone.index];
            summary->gmtOffset = entry.offset;
            if (zone.dstInEffect) {
                summary->dst = 1;
                const uint32_t rule = ZoneRuleIndex(entry);
                // The shift goes into deviceTime itself, so the display only has to add the zone
                // offset. For 12:00 with a shift of 3600 and an offset of -18000, the row shows
                // 08:00.
                if (rule < static_cast<uint32_t>(m_nRules))
                    summary->deviceTime += m_ruleShift[rule];
                else
                    m_bTimeInvalid = true;  // a rule this activation did not read
            } else {
                summary->dst = 0;
            }
        } else {
            // A zone outside the table: nothing is read beyond it.
            m_bTimeInvalid = true;
            summary->gmtOffset = 0;
            summary->dst = zone.dstInEffect ? 1 : 0;
        }
    } else if (kind != 2) {
        return false;
    }
    return true;
}

bool CPage1CamInfo::ReadClockOtherWay(int kind)
{
    tagDeviceSummary* summary = m_pSummary;
    tagCfgReply& reply = *m_pReply;
    // The daylight-saving state must be read first, because the time below is moved according to
    // it. This family has no rule table, so the shift is a fixed hour.
    if (m_cfgNet.ReqDst(&reply))
        summary->dst = reply.parm.word == 1 ? 1 : 0;
    else if (kind != 2)
        return false;
    if (m_cfgNet.ReqTimeOffset(&reply)) {
        summary->deviceTime = static_cast<int32_t>(reply.parm.timeOffset.deviceTime);
        summary->gmtOffset = static_cast<int32_t>(reply.parm.timeOffset.gmtOffset);
        if (summary->dst)
            summary->deviceTime += 3600;
    } else if (kind != 2) {
        return false;
    }
    return true;
}

bool CPage1CamInfo::ReadCameras()
{
    tagDeviceSummary* summary = m_pSummary;
    tagCfgReply& reply = *m_pReply;
    if (!Get(REQ_GET_CAMERA_COUNT))
        return false;
    const int local = reply.parm.cameraCount.local;
    // Local cameras come first and network cameras follow, each group with its own request and
    // numbering from 0. With 4 local and 2 network cameras, position 5 asks for network camera 1.
    const int count = local + reply.parm.cameraCount.network;
    std::memset(summary->cameraEnabled, 0, sizeof(summary->cameraEnabled));
    // The summary keeps sixteen flags: cameras past them are not asked for.
    for (int i = 0; i < count && i < kMaxCameras; ++i) {
        bool ok;
        uint16_t flags;
        if (i < local) {
            ok = GetIndexed(REQ_GET_CAMERA, static_cast<uint8_t>(i));
            flags = reply.parm.camera.flags;
        } else {
            ok = GetIndexed(REQ_GET_IP_CAMERA, static_cast<uint8_t>(i - local));
            flags = reply.parm.ipCamera.flags;
        }
        if (!ok)
            return false;
        // The top bit of the 16-bit flags marks an enabled camera.
        summary->cameraEnabled[i] = (flags & 0x8000) ? 1 : 0;
    }
    // The full count, which can exceed sixteen, so FillRows limits it again. It changes only when
    // each camera asked for has answered.
    m_nCameraCount = count;
    return true;
}

bool CPage1CamInfo::ReadChannels()
{
    tagDeviceSummary* summary = m_pSummary;
    tagCfgReply& reply = *m_pReply;
    // The user list only has to succeed. The camera entries are taken from the reply before the
    // disk request below uses the same reply again.
    if (!m_cfgNet.ReqUsers(&reply) || !m_cfgNet.ReqCameraList(&reply))
        return false;
    std::memset(summary->cameraEnabled, 0, sizeof(summary->cameraEnabled));
    // Five slots, which FillRows names by position; here bit 7 marks an enabled one.
    for (int i = 0; i < 5; ++i)
        summary->cameraEnabled[i] = (reply.parm.cameraList.entries[i].flags & 0x80) ? 1 : 0;
    return m_cfgNet.ReqHddInfo(&reply);
}

// ---------------------------------------------------------------------------
// The rows

CString CPage1CamInfo::FormatDeviceTime(int32_t deviceTime, int32_t gmtOffset, bool dst, bool invalid)
{
    if (invalid || deviceTime < 0)
        return LoadText(IDS_TIME_ERROR);
    // Added in 64 bits, since a late time plus a positive offset can pass the 32-bit limit.
    const int64_t t = static_cast<int64_t>(deviceTime) + gmtOffset;
    int64_t days = t / 86400;
    int64_t seconds = t % 86400;
    // Division rounds towards zero, so a negative time needs a step back. For -18000 the quotient
    // is 0 and the rest -18000, which becomes 68400 seconds of day -1, or 19:00 the day before.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    int year, month, day;
    CivilFromDays(days, year, month, day);
    const int hour = static_cast<int>(seconds / 3600);
    const int minute = static_cast<int>(seconds / 60 % 60);
    const int second = static_cast<int>(seconds % 60);
    // The sign is printed separately, so the parts come from the magnitude: -12600 gives 3 hours
    // and 30 minutes, shown as GMT - 03:30.
    const int64_t absolute = gmtOffset < 0 ? -static_cast<int64_t>(gmtOffset) : gmtOffset;
    const int offsetHours = static_cast<int>(absolute / 3600);
    const int offsetMinutes = static_cast<int>(absolute / 60 % 60);
    char minutes[16];
    // A plain %d would print a single 0, so whole hours get their two digits here: 18000 ends in
    // 05:00.
    if (offsetMinutes == 0)
        std::snprintf(minutes, sizeof(minutes), "00");
    else
        std::snprintf(minutes, sizeof(minutes), "%d", offsetMinutes);
    char text[128];
    std::snprintf(text, sizeof(text), "%d/%02d/%02d, %02d:%02d:%02d, GMT %s %02d:%s", year, month, day, hour, minute,
                  second, gmtOffset < 0 ? "-" : "+", offsetHours, minutes);
    CString result = text;
    // Only the label is added; the readers have already moved the time itself.
    if (dst)
        result += ", " + LoadText(IDS_DST);
    return result;
}

void CPage1CamInfo::FillRows(bool recorderWay)
{
    if (!m_pList || !m_pList->IsWindow() || !m_pSummary)
        return;
    const tagDeviceSummary& s = *m_pSummary;
    m_pList->SetItemText(0, 1, FieldText(s.model));
    m_pList->SetItemText(1, 1, FieldText(s.hwVersion));
    m_pList->SetItemText(2, 1, FieldText(s.swVersion));
    m_pList->SetItemText(3, 1, FieldText(s.serial));
    char text[64];
    std::snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", s.mac[0], s.mac[1], s.mac[2], s.mac[3],
                  s.mac[4], s.mac[5]);
    m_pList->SetItemText(4, 1, text);
    m_pList->SetItemText(5, 1, kDescription);

    CString cameras;
    // Recorder cameras are listed by number, counted from 1: flags 1, 0, 1 give "1, 3". The comma
    // belongs to the format of each number after the first.
    if (recorderWay) {
        const int shown = m_nCameraCount < kMaxCameras ? m_nCameraCount : kMaxCameras;
        for (int i = 0; i < shown; ++i) {
            if (!s.cameraEnabled[i])
                continue;
            char number[16];
            std::snprintf(number, sizeof(number), cameras.IsEmpty() ? "%d" : ", %d", i + 1);
            cameras += number;
        }
    } else {
        if (s.cameraEnabled[0])
            cameras = LoadText(IDS_INTERNAL_CH1);
        if (s.cameraEnabled[1])
            cameras = LoadText(g_SessionDevice.listNo == 3 ? IDS_CH1 : IDS_EXTERNAL_CH1);
        const UINT more[3] = {IDS_CH2, IDS_CH3, IDS_CH4};
        // Slots 2 to 4 take their captions from the array by i - 2, so slot 3 is IDS_CH3.
        for (int i = 2; i < 5; ++i) {
            if (!s.cameraEnabled[i])
                continue;
            if (!cameras.IsEmpty())
                cameras += ", ";
            cameras += LoadText(more[i - 2]);
        }
    }
    if (cameras.IsEmpty())
        cameras = LoadText(IDS_NO_CHANNEL);
    m_pList->SetItemText(pages::CInfoListCtrl::kRowCameras, 1, cameras);

    // Outside the recorder way a local time before zero also counts as an error. A device time of
    // 3600 with an offset of -18000 gives -14400: an error here, but the previous day's date in
    // the recorder way.
    const bool invalid =
        m_bTimeInvalid || (!recorderWay && static_cast<int64_t>(s.deviceTime) + s.gmtOffset < 0);
    m_pList->SetItemText(pages::CInfoListCtrl::kRowTime, 1,
                         FormatDeviceTime(s.deviceTime, s.gmtOffset, s.dst != 0, invalid));

    // A dial-out device is shown by its address text; otherwise the number is split into four
    // parts, highest byte first.
    if (s.dialOut) {
        m_pList->SetItemText(pages::CInfoListCtrl::kRowAddress, 1, FieldText(s.address));
    } else {
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u", (s.ip >> 24) & 0xFF, (s.ip >> 16) & 0xFF,
                      (s.ip >> 8) & 0xFF, s.ip & 0xFF);
        m_pList->SetItemText(pages::CInfoListCtrl::kRowAddress, 1, text);
    }
}

// ---------------------------------------------------------------------------
// The name of another family's device

void CPage1CamInfo::OnNameEdited(const char* text)
{
    // The text is copied and nothing is sent yet. The pending flag, not the text, decides whether
    // Apply sends.
    m_strPendingName = text;
    m_bPendingFlag = true;
    SetModified(TRUE);
    EnableApply(true);
}

bool CPage1CamInfo::Apply()
{
    CBusy busy(this, false);
    // With no name pending there is nothing to send; the page is marked unmodified and the caller
    // is told that nothing was applied.
    if (!m_bPendingFlag) {
        SetModified(FALSE);
        return false;
    }
    m_bPendingFlag = false;
    EnableApply(false);
    TakeControlValues();
    char name[32] = {};
    std::strncpy(name, m_strPendingName, sizeof(name));
    std::memcpy(Request(REQ_SET_DVR_NAME, 32).parm.dvrName, name, sizeof(name));
    if (!Send()) {
        // Still pending: the name, its flag and Apply stay for another try
        // (the view ends the session all the same).
        m_bPendingFlag = true;
        EnableApply(true);
        return false;
    }
    // The view takes over the new name only after the device has accepted it.
    if (m_pConfigView)
        m_pConfigView->SetDvrName(name);
    m_cfgNet.AfterApply();
    return true;
}

void CPage1CamInfo::OnLeaving()
{
    // Clears the modified mark only. A pending name keeps its flag until Apply or the next
    // complete read.
    SetModified(FALSE);
}

void CPage1CamInfo::OnPaint()
{
    // Nothing of its own to draw. (Through BeginPaint: under Wine a
    // ValidateRect on a window without WS_CLIPCHILDREN validates the
    // children too, and the list and buttons never painted.)
    CPaintDC dc(this);
}
