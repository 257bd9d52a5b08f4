/*
 * Fits the shared authenticity check to the open archive. CheckJobSource first turns the main
 * view's copies into a job source; the dialog then hands that source, with the static form of
 * control ids and behaviour switches, to the base class. The base does the checking and calls back
 * through the overrides here for texts, message boxes and the time of a failed frame.
 */
#include "framework/Framework.h"

#include "brimlet/AuthenticityDlg.h"

#include "brimlet/ArchiveJobClient.h"
#include "brimlet/PlayerTexts.h"
#include "moravel/windows/TimeZone.h"
#include "resources/brimlet/BrimletRes.h"
#include "solvik/DVrNetClient.h"

#include <algorithm>
#include <cstring>

namespace brimlet {

tagJobSource CheckJobSource(const tagCheckSource& source)
{
    tagJobSource job;
    job.login = source.login;
    job.status.firstTime = source.range.firstTime;
    job.status.lastTime = source.range.lastTime;
    job.status.recordCount = source.range.recordCount;
    // Bit 16 carries the daylight-saving flag above the zone index: zone 5 with daylight saving
    // gives 0x10005, without it 5.
    job.status.zoneWord = source.range.timeZone | (source.range.dstFlag ? 0x10000u : 0u);
    job.status.zoneBias = GetZoneBias(source.range.timeZone);
    job.from = static_cast<int32_t>(source.range.firstTime);
    job.to = static_cast<int32_t>(source.range.lastTime);
    // Channels count from 1 but the flags from 0, so channel 3 sets flag 2. A channel of 0 or
    // above kJobChannels leaves no channel chosen.
    if (source.playedChannel >= 1 && source.playedChannel <= kJobChannels)
        job.channelFlags[source.playedChannel - 1] = 1;
    static_assert(sizeof(job.videoChannels) == sizeof(source.channels), "the 16 channel bytes");
    // The source marks unused entries with 0xFF, the job with 0, so the marker is translated here
    // and other values pass unchanged.
    for (size_t i = 0; i < sizeof(source.channels); ++i)
        job.videoChannels[i] = source.channels[i] == 0xFF ? 0 : source.channels[i];
    return job;
}

// The two range entries catch every id between their ends, so the picker ids and the channel box
// ids must each stay consecutive in the resource header, with no other control's id among them.
BEGIN_MESSAGE_MAP(CAuthenticityDlg, ::CAuthenticityDlg)
    ON_NOTIFY_RANGE(DTN_DATETIMECHANGE, IDC_FROM_DATE, IDC_TO_TIME, OnPickerChanged)
    ON_BN_CLICKED(IDC_CHECK_START, OnStart)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_CHECK_CHANNEL1, IDC_CHECK_CHANNEL4, OnChannelBox)
END_MESSAGE_MAP()

const tagCheckForm& CAuthenticityDlg::ArchiveForm()
{
    // Built on the first call and shared by all dialogs. The values are positional, so their order
    // must follow the members of tagCheckForm.
    static const tagCheckForm form = {
        {IDD_AUTHENTICITY, 0, IDC_FROM_DATE, IDC_FROM_TIME, IDC_TO_DATE, IDC_TO_TIME, IDC_CHECK_CHANNEL1,
         IDC_CHECK_PROGRESS, IDC_CHECK_START, &ArchiveJobConnection()},
        IDC_CHECK_LIST,
        true,   // a frame without a tag is not authentic
        true,   // the rows of the last check stay
        false,  // Start waits for the size of the range
        false,  // the range's size is asked once after the login
        true,   // nothing is checked without a channel
    };
    return form;
}

// ArchiveForm is static, so it can be called here before the base object exists.
CAuthenticityDlg::CAuthenticityDlg(const tagJobSource& source, ::CHDDManageCtrl* thread)
    : ::CAuthenticityDlg(source, thread, ArchiveForm())
{
}


void CAuthenticityDlg::InitTexts()
{
    SetWindowText(LoadPlayerText(36));
    SetDlgItemText(IDC_FROM_GROUP, LoadPlayerText(37));
    SetDlgItemText(IDC_TO_GROUP, LoadPlayerText(38));
    SetDlgItemText(IDC_CHANNEL_GROUP, LoadPlayerText(11));
    SetDlgItemText(IDC_CHECK_START, LoadPlayerText(8));
}

int CAuthenticityDlg::ShowMessage(LPCSTR text, UINT type)
{
    // Every box of the program is a warning.
    return ::MessageBoxA(m_hWnd, text, m_strCaption, (type & ~MB_ICONMASK) | MB_ICONWARNING);
}

CString CAuthenticityDlg::CheckText(Text text) const
{
    switch (text) {
    case Text::Start: return LoadPlayerText(8);
    case Text::Stop: return LoadPlayerText(9);
    case Text::NotAuthentic: return LoadPlayerText(15);
    case Text::AskStop: return LoadPlayerText(16);
    case Text::Completed: return LoadPlayerText(17);
    case Text::NotCompleted: return LoadPlayerText(18);
    case Text::NoData: return CString();  // never shown: Start waits for data
    case Text::NoColumn: return LoadPlayerText(26);
    case Text::ChannelColumn: return LoadPlayerText(11);
    case Text::TimeColumn: return LoadPlayerText(27);
    case Text::DescriptionColumn: return LoadPlayerText(28);
    }
    return CString();
}

CString CAuthenticityDlg::ErrorMessage(WPARAM status, LPARAM detail) const
{
    switch (status) {
    // The detail is a text number raised by 61000, so 61002 loads text 2.
    case PB_NOTICE_TEXT: return LoadPlayerText(static_cast<int>(detail) - 61000);
    case ST_AUTH_FAILED: return LoadPlayerText(2);
    case NET_ERR_CONNECT: return LoadPlayerText(3);
    case NET_ERR_CLOSED: return LoadPlayerText(4);
    // Any other status gives an empty string, which leaves the caller without a text for it.
    default: return CString();
    }
}

// The cast to int16_t restores the sign of the 16-bit field: 0xFFC4 is passed on as -60.
CString CAuthenticityDlg::FailureTime(const tagJobFrameHeader& frame) const
{
    char text[128];
    FormatTimeTextMs(text, static_cast<int>(frame.picWord0), static_cast<int>(frame.milliseconds),
                     static_cast<int16_t>(frame.picHigh16), static_cast<uint8_t>(frame.picByte1));
    return text;
}

}  // namespace brimlet
