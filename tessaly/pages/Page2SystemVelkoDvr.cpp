/*
 * Moves the settings of a tabbed page between the recorder and one panel object per tab. The
 * constructor makes the panels, and OnInitDialog adds them in tab order. ReadChain runs the Read
 * steps, which hand each reply to its panel; WriteSettings runs the Write steps, which collect a
 * panel's values and send them. Both chains stop at the first false, so a step with nothing to
 * send returns true. The steps share one request and one reply, so a reply must be used or copied
 * before the next request.
 */
#include "framework/Framework.h"

#include "tessaly/pages/Page2SystemVelkoDvr.h"

#include "tessaly/pages/system/PanelAudio.h"
#include "tessaly/pages/system/PanelBeeper.h"
#include "tessaly/pages/system/PanelDateTime.h"
#include "tessaly/pages/system/PanelInOut.h"
#include "tessaly/pages/system/PanelLanguage.h"
#include "tessaly/pages/system/PanelMisc.h"
#include "tessaly/pages/system/PanelMonitor.h"
#include "tessaly/pages/system/PanelTextDevice.h"
#include "tessaly/pages/system/PanelTimeSync.h"
#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"
#include "tessaly/shell/TimeZoneTables.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CPage2SystemVelkoDvr, CTabbedSettingsPage)

namespace {
// The tabs in order: caption and panel template.
constexpr struct {
    // A row's position is its tab number, so the order must agree with the constants below.
    UINT caption;
    UINT panel;
} kTabs[CPage2SystemVelkoDvr::kTabCount] = {
    {IDS_TIME, IDD_PANEL_DATE_TIME},     {IDS_TAB_LANGUAGE, IDD_PANEL_LANGUAGE},
    {IDS_TAB_AUDIO, IDD_PANEL_AUDIO},    {IDS_TAB_TEXT, IDD_PANEL_TEXT_DEVICE},
    {IDS_TAB_IN_OUT, IDD_PANEL_IN_OUT},  {IDS_TAB_MONITOR, IDD_PANEL_MONITOR},
    {IDS_TAB_TIME_SYNC, IDD_PANEL_TIME_SYNC}, {IDS_TAB_BEEPER, IDD_PANEL_BEEPER},
    {IDS_TAB_MISC, IDD_PANEL_MISC},
};
// These numbers index both kTabs and m_panels. Moving a tab means changing its row and its number
// together.
enum {
    kTabTime = 0, kTabLanguage = 1, kTabAudio = 2, kTabText = 3, kTabInOut = 4, kTabMonitor = 5, kTabTimeSync = 6,
    kTabBeeper = 7, kTabMisc = 8
};
// The highest zone index a read takes (the table itself has 74 rows).
constexpr uint32_t kLastZoneIndexRead = 75;
// How long the recorder takes to settle after a zone change.
constexpr DWORD kZoneSettleMs = 1000;
} // namespace

CPage2SystemVelkoDvr::CPage2SystemVelkoDvr() : CTabbedSettingsPage(IDD)
{
    for (int i = 0; i < kTabCount; ++i) {
        switch (i) {
        case kTabLanguage: m_panels[i] = std::make_unique<CPanelLanguage>(); break;
        case kTabMonitor: m_panels[i] = std::make_unique<CPanelMonitor>(); break;
        case kTabBeeper: m_panels[i] = std::make_unique<CPanelBeeper>(); break;
        case kTabText: m_panels[i] = std::make_unique<CPanelTextDevice>(); break;
        case kTabTimeSync: m_panels[i] = std::make_unique<CPanelTimeSync>(); break;
        // This panel and the date and time panel are given the page itself; the others are built
        // without it.
        case kTabMisc: m_panels[i] = std::make_unique<CPanelMisc>(this); break;
        case kTabTime: m_panels[i] = std::make_unique<CPanelDateTime>(this); break;
        case kTabAudio: m_panels[i] = std::make_unique<CPanelAudio>(); break;
        case kTabInOut: m_panels[i] = std::make_unique<CPanelInOut>(); break;
        // A tab without a case of its own gets a plain panel made from its template, so a new row
        // can be shown before it has a class.
        default: m_panels[i] = std::make_unique<CSettingsPanel>(kTabs[i].panel); break;
        }
    }
}

CPage2SystemVelkoDvr::~CPage2SystemVelkoDvr() = default;

CPanelLanguage& CPage2SystemVelkoDvr::PanelLanguage() const
{
    // The cast is unchecked here and in the accessors below. It holds because the constructor puts
    // exactly this class at this index.
    return static_cast<CPanelLanguage&>(*m_panels[kTabLanguage]);
}

CPanelMonitor& CPage2SystemVelkoDvr::PanelMonitor() const
{
    return static_cast<CPanelMonitor&>(*m_panels[kTabMonitor]);
}

CPanelBeeper& CPage2SystemVelkoDvr::PanelBeeper() const
{
    return static_cast<CPanelBeeper&>(*m_panels[kTabBeeper]);
}

CPanelMisc& CPage2SystemVelkoDvr::PanelMisc() const
{
    return static_cast<CPanelMisc&>(*m_panels[kTabMisc]);
}

CPanelTimeSync& CPage2SystemVelkoDvr::PanelTimeSync() const
{
    return static_cast<CPanelTimeSync&>(*m_panels[kTabTimeSync]);
}

CPanelTextDevice& CPage2SystemVelkoDvr::PanelTextDevice() const
{
    return static_cast<CPanelTextDevice&>(*m_panels[kTabText]);
}

CPanelDateTime& CPage2SystemVelkoDvr::PanelDateTime() const
{
    return static_cast<CPanelDateTime&>(*m_panels[kTabTime]);
}

CPanelAudio& CPage2SystemVelkoDvr::PanelAudio() const
{
    return static_cast<CPanelAudio&>(*m_panels[kTabAudio]);
}

CPanelInOut& CPage2SystemVelkoDvr::PanelInOut() const
{
    return static_cast<CPanelInOut&>(*m_panels[kTabInOut]);
}

void CPage2SystemVelkoDvr::InsertTabs()
{
    UINT captions[kTabCount];
    for (int i = 0; i < kTabCount; ++i)
        captions[i] = kTabs[i].caption;
    CTabbedSettingsPage::InsertTabs(captions, kTabCount);
}

BOOL CPage2SystemVelkoDvr::OnInitDialog()
{
    CTabbedSettingsPage::OnInitDialog();
    InsertTabs();
    // The page keeps ownership through m_panels; AddPanel receives a bare pointer. The order
    // follows the tabs inserted just before.
    for (auto& panel : m_panels)
        AddPanel(panel.get());
    return TRUE;
}

// ---------------------------------------------------------------------------
// The chains

BOOL CPage2SystemVelkoDvr::OnSetActive()
{
    const BOOL result = CTabbedSettingsPage::OnSetActive();
    // Whatever tab was left, the page opens on the Time tab.
    SelectTab(0);
    return result;
}

bool CPage2SystemVelkoDvr::ReadChain()
{
    // The camera count comes first, so the text device panel knows it before its own settings
    // arrive. After a failure the later panels keep what they showed. The Misc tab has no step in
    // this chain.
    return ReadCameraCount() && ReadTimeZone(true) && ReadDateTime() && ReadLanguage() && ReadAudio() &&
           ReadTextDevice() && ReadTimeSync() && ReadInOut() && ReadMonitor() && ReadBeeper();
}

bool CPage2SystemVelkoDvr::ReadSettings()
{
    const bool ok = ReadChain();
    // Cleared after a failed read too: what the controls show then is not an operator's change.
    SetModifiedFlag(false);
    return ok;
}

void CPage2SystemVelkoDvr::ReadAll()
{
    CBusy busy(this, true);
    CFilling filling(this);
    // The result is dropped, so a caller cannot tell from this method whether the read was
    // complete.
    ReadChain();
    SetModifiedFlag(false);
}

bool CPage2SystemVelkoDvr::Apply()
{
    // With nothing changed there is nothing to send.
    if (!HasPendingChanges())
        return false;
    return CTabbedSettingsPage::Apply();
}

bool CPage2SystemVelkoDvr::WriteSettings()
{
    // The zone goes before the clock, so the date and time reach a recorder that is already in the
    // new zone. When a step fails, the tabs before it have been sent and those after it have not.
    return WriteTimeZone() && WriteDateTime() && WriteLanguage() && WriteAudio() && WriteTextDevice() &&
           WriteTimeSync() && WriteInOut() && WriteMonitor() && WriteBeeper();
}

void CPage2SystemVelkoDvr::OnTabChange(int tab)
{
    // Coming back to the Time tab reads the zone again; if that fails, the panel is not refreshed.
    if (tab == kTabTime && ReadTimeZone(true))
        PanelDateTime().RefreshTimeZone();
}

bool CPage2SystemVelkoDvr::ReadTimeZone(bool withList)
{
    // With the list, the rule index of each zone in the shared g_TimeZones table is renewed first.
    // Without it only the current zone is read, which is enough after a change or a refusal.
    if (withList) {
        if (!Get(REQ_GET_TIME_ZONE_FLAGS))
            return false;
        const tagTimeZoneFlagsParm& flags = m_pReply->parm.timeZoneFlags;
        // The count comes from the recorder, so the table's size limits the loop as well.
        for (uint32_t i = 0; i < flags.count && i < static_cast<uint32_t>(kTimeZoneCount); ++i)
            SetZoneRuleIndex(g_TimeZones[i], flags.flags[i]);
        // The zone names and rules are not used here.
        const bool listed = Get(REQ_GET_TIME_ZONE_LIST);
        // Released before the result is tested, so that a failed request releases its reply too.
        FreeCfgReply(*m_pReply);
        if (!listed)
            return false;
    }
    if (!Get(REQ_GET_TIME_ZONE))
        return false;
    const tagTimeZoneParm zone = m_pReply->parm.timeZone;
    // An index of 75 still passes; 76 fails the step and with it the rest of the chain.
    if (zone.index > kLastZoneIndexRead)
        return false;
    PanelDateTime().SetTimeZone(zone);
    return true;
}

bool CPage2SystemVelkoDvr::WriteTimeZone()
{
    tagTimeZoneParm zone{};
    // False means that the panel has nothing to send. Returning true lets the other tabs be
    // written.
    if (!PanelDateTime().GetTimeZone(&zone))
        return true;
    // Without a zone there is nothing to send: the operator is told, the
    // rest of the chain goes on, and the change stays pending.
    if (!PanelDateTime().HasZoneSelected()) {
        PanelMessageBox(IDS_ZONE_NOT_SET, MB_OK | MB_ICONINFORMATION);
        RefuseValue();
        return true;
    }
    // A refusal is not a failure. The two reads replace the operator's choice with the recorder's
    // values, and their own results do not stop the chain.
    if (PanelMessageBox(IDS_ZONE_CHANGE_WARNING, MB_YESNO | MB_ICONWARNING) != IDYES) {
        // What the recorder holds is shown again.
        ReadTimeZone(false);
        ReadDateTime();
        return true;
    }
    Request(REQ_SET_TIME_ZONE, 16).parm.timeZone = zone;
    if (!Send())
        return false;
    // The panel is told only after a successful send, so a failed one does not count as sent.
    PanelDateTime().TimeZoneSent();
    NoteApplied(IDS_TIME);
    ::Sleep(kZoneSettleMs);
    // Shows the zone the recorder now reports. The change has already been accepted, so a failure
    // here does not undo the step.
    ReadTimeZone(false);
    return true;
}

bool CPage2SystemVelkoDvr::ReadDateTime()
{
    if (!Get(REQ_GET_DATE_TIME))
        return false;
    PanelDateTime().SetDateTime(m_pReply->parm.dateTime);
    return true;
}

bool CPage2SystemVelkoDvr::WriteDateTime()
{
    tagDateTimeParm dateTime{};
    if (!PanelDateTime().GetDateTime(&dateTime))
        return true;
    Request(REQ_SET_DATE_TIME, 27).parm.dateTime = dateTime;
    if (!Send())
        return false;
    PanelDateTime().DateTimeSent();
    NoteApplied(IDS_TIME);
    return true;
}

bool CPage2SystemVelkoDvr::ReadAudio()
{
    tagAudioParm audio{};
    for (uint8_t c = 0; c < kAudioChannels; ++c) {
        // The request keeps the address of this byte, so it must live until Send returns.
        const uint8_t channel = c;
        // Here 4 stands with audio and 5 with the text device; the second number is 5 in the reads
        // and 6 in the writes. The length is 6 bytes plus the body, so 7 for a single byte.
        Request(REQ_GENERIC, 7).parm.generic = {4, 5, 1, &channel};
        if (!Send())
            return false;
        const tagGenericReply& g = m_pReply->parm.generic;
        // A missing body is decoded with length 0. Decoding comes before the release because the
        // body belongs to the reply.
        DecodeAudioChannel(g.body, g.body ? g.length : 0, audio.entries[c]);
        FreeCfgReply(*m_pReply);
    }
    // The panel is filled only when all channels have been read; a failure halfway leaves it as it
    // was.
    PanelAudio().SetAudio(kAudioChannels, &audio);
    return true;
}

bool CPage2SystemVelkoDvr::WriteAudio()
{
    tagAudioParm audio{};
    int channels = 0;
    PanelAudio().GetAudio(&channels, &audio);
    for (int c = 0; c < channels; ++c) {
        // The request points into this vector, so it has to stay unchanged until Send returns. A
        // body of 10 bytes makes a request of 16.
        const std::vector<uint8_t> body = EncodeAudioChannel(static_cast<uint8_t>(c), audio.entries[c]);
        Request(REQ_GENERIC, static_cast<uint32_t>(6 + body.size())).parm.generic = {4, 6, static_cast<uint16_t>(body.size()), body.data()};
        const bool ok = Send();
        FreeCfgReply(*m_pReply);
        if (!ok)
            return false;
        // Noted per channel: if the second one fails, the first has still been applied. With no
        // channels nothing is sent and the step succeeds.
        NoteApplied(IDS_TAB_AUDIO);
    }
    return true;
}

bool CPage2SystemVelkoDvr::ReadInOut()
{
    if (!Get(REQ_GET_IN_OUT))
        return false;
    PanelInOut().SetInOut(m_pReply->parm.inOut);
    return true;
}

bool CPage2SystemVelkoDvr::WriteInOut()
{
    tagInOutParm inOut{};
    if (!PanelInOut().GetInOut(&inOut))
        return true;
    Request(REQ_SET_IN_OUT, sizeof(inOut)).parm.inOut = inOut;
    return Sent(IDS_TAB_IN_OUT);
}

bool CPage2SystemVelkoDvr::ReadLanguage()
{
    if (!Get(REQ_GET_LANGUAGE))
        return false;
    PanelLanguage().SetLanguage(m_pReply->parm.language);
    return true;
}

bool CPage2SystemVelkoDvr::WriteLanguage()
{
    tagLanguageParm language{};
    // There is no test for a change here, so the language is sent each time the chain gets this
    // far. The monitor and beeper steps do the same.
    PanelLanguage().GetLanguage(&language);
    Request(REQ_SET_LANGUAGE, 4).parm.word = language.language;
    return Sent(IDS_TAB_LANGUAGE);
}

bool CPage2SystemVelkoDvr::ReadCameraCount()
{
    if (!Get(REQ_GET_CAMERA_COUNT))
        return false;
    // Local and network cameras count together: 16 and 4 give the panel 20.
    PanelTextDevice().SetCameraCount(m_pReply->parm.cameraCount.local + m_pReply->parm.cameraCount.network);
    return true;
}

bool CPage2SystemVelkoDvr::ReadTextDevice()
{
    const uint8_t device = 0;
    Request(REQ_GENERIC, 7).parm.generic = {5, 5, 1, &device};
    if (!Send())
        return false;
    const tagGenericReply& g = m_pReply->parm.generic;
    // The decoded settings are a copy, so they remain usable after the reply is released.
    const tagTextDeviceParm parm = DecodeTextDevice(g.body, g.body ? g.length : 0);
    FreeCfgReply(*m_pReply);
    PanelTextDevice().SetTextDevice(parm);
    return true;
}

bool CPage2SystemVelkoDvr::WriteTextDevice()
{
    tagTextDeviceParm parm{};
    if (!PanelTextDevice().GetTextDevice(&parm))
        return true;
    // The delimiter goes as typed, hexadecimal digits only. A refused one
    // stays pending, so the next Apply checks it again, and the page stays
    // modified.
    if (!IsHexDelimiter(parm.delimiter, sizeof(parm.delimiter))) {
        PanelMessageBox(IDS_TEXT_HEX_ONLY, MB_OK | MB_ICONEXCLAMATION);
        RefuseValue();
        return true;
    }
    const std::vector<uint8_t> body = EncodeTextDevice(parm);
    Request(REQ_GENERIC, static_cast<uint32_t>(6 + body.size())).parm.generic = {5, 6, static_cast<uint16_t>(body.size()), body.data()};
    const bool ok = Send();
    // Released before the result is tested, as in WriteAudio.
    FreeCfgReply(*m_pReply);
    if (!ok)
        return false;
    // Kept only once the recorder took it.
    PanelTextDevice().KeepTextDevice(parm);
    NoteApplied(IDS_TAB_TEXT);
    return true;
}

bool CPage2SystemVelkoDvr::ReadTimeSync()
{
    if (!Get(REQ_GET_TIME_SYNC))
        return false;
    PanelTimeSync().SetTimeSync(m_pReply->parm.timeSync);
    return true;
}

bool CPage2SystemVelkoDvr::WriteTimeSync()
{
    tagTimeSyncParm timeSync{};
    if (!PanelTimeSync().GetTimeSync(&timeSync))
        return true;
    // Always the long form: the four bytes, the server text, the interval.
    Request(REQ_SET_TIME_SYNC, 72).parm.timeSync = timeSync;
    return Sent(IDS_TAB_TIME_SYNC);
}

bool CPage2SystemVelkoDvr::ReadMonitor()
{
    if (!Get(REQ_GET_MONITOR))
        return false;
    tagMonitorParm monitor{};
    std::memcpy(monitor.bytes, m_pReply->parm.bytes, sizeof(monitor.bytes));
    const uint8_t* b = monitor.bytes;
    // The first four bytes form one number, lowest byte first: 01 02 00 00 is 513. The fourth is
    // widened to unsigned before the shift, because a value of 128 or more would reach the sign
    // bit of an int. The fifth byte is passed separately.
    const uint32_t first = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    PanelMonitor().SetMonitor(first, b[4]);
    return true;
}

bool CPage2SystemVelkoDvr::WriteMonitor()
{
    tagMonitorParm monitor{};
    // The panel writes the same raw byte layout that ReadMonitor takes apart, so the two must
    // change together.
    PanelMonitor().GetMonitor(monitor.bytes);
    std::memcpy(Request(REQ_SET_MONITOR, sizeof(monitor)).parm.bytes, monitor.bytes, sizeof(monitor.bytes));
    return Sent(IDS_TAB_MONITOR);
}

bool CPage2SystemVelkoDvr::ReadBeeper()
{
    if (!Get(REQ_GET_BEEPER))
        return false;
    PanelBeeper().SetBeeper(m_pReply->parm.word);
    return true;
}

bool CPage2SystemVelkoDvr::WriteBeeper()
{
    uint32_t beeper = 0;
    PanelBeeper().GetBeeper(&beeper);
    Request(REQ_SET_BEEPER, 4).parm.word = beeper;
    return Sent(IDS_TAB_BEEPER);
}

bool CPage2SystemVelkoDvr::Sent(UINT tabCaption)
{
    // Shared ending of the simple write steps: a tab is noted as applied only when its request
    // succeeded, and false ends the chain.
    if (!Send())
        return false;
    NoteApplied(tabCaption);
    return true;
}
