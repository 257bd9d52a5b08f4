/*
 * Polls one recorder on a thread of its own and posts the outcome to the panel. PollThreadProc
 * calls PollRecorder, which settles the login and repeats QueryRecorder as needed; the results are
 * written into the record inside the parameter. That one heap block belongs to the thread until
 * the post succeeds, and to the receiver afterwards.
 */
#include "framework/Framework.h"

#include "quillon/StatusPoll.h"

#include "moravel/windows/SystemHelpers.h"
#include "quillon/HostNames.h"
#include "quillon/PollContent.h"
#include "quillon/RecorderTable.h"
#include "solvik/DVrNetClient.h"
#include "solvik/DVrOnNetCtrl.h"

#include <cstring>
#include <new>

DWORD g_nPollRetryPauseMs = 10000;

namespace {

// Seven attempts have six pauses between them, 60 s at the default pause, besides the time of the
// requests.
constexpr int kMaxAttempts = 7;

}  // namespace

tagPollParam* NewPollParam()
{
    // Zeroed memory stands in for a constructor: the panel is null and inTable is false until the
    // caller fills them in. The result is null when the allocation fails.
    void* block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(tagPollParam));
    return static_cast<tagPollParam*>(block);
}

void FreePollParam(tagPollParam* param)
{
    if (!param)
        return;
    // The content items came from the recorder library's heap.
    CRecorderTable::FreeRecorderInfo(&param->record, &ProcessBlockHeap());
    HeapFree(GetProcessHeap(), 0, param);
}

int QueryRecorder(tagDVrInfo& record)
{
    if (record.connection < 0)
        return kPollUnreachable;
    char address[sizeof(record.address) + 1] = {};
    if (record.connection != 0) {
        // A dial-up recorder is asked at its address text as it stands.
        std::memcpy(address, record.address, 16);
    } else {
        std::memcpy(address, record.address, sizeof(record.address));
        // Looked up here when not known, and kept for the recorder's
        // streams and the table, which never wait for a resolver.
        uint32_t ip = 0;
        if (CHostNames::Shared().Resolve(address, ip) != HostAnswer::kAddress)
            return kPollUnreachable;
        // The number holds the first part of the address in its top byte.
        std::snprintf(address, sizeof(address), "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF,
                      ip & 0xFF);
    }
    int result = CDVrOnNetCtrl::GetServerVersion(address, &record);
    // Only a rejected login counts as refused; other errors count as unreachable. The first
    // failing request ends the query.
    if (result != 0)
        return result == ST_AUTH_FAILED ? kPollRefused : kPollUnreachable;
    result = CDVrOnNetCtrl::GetContentList(address, &record);
    if (result != 0)
        return result == ST_AUTH_FAILED ? kPollRefused : kPollUnreachable;
    MatchContentDescriptions(record);
    return kPollOnline;
}

int PollRecorder(tagPollParam& param)
{
    tagDVrInfo& record = param.record;
    int result = kPollUnreachable;
    // Without a user name the poll is refused before any request is sent.
    if (!record.liveLogin.user[0]) {
        result = kPollRefused;
    } else {
        // A password that is not saved with the site is taken from the table row's copy; the user
        // name stays the record's own.
        if (!record.pwSavedLive && param.inTable)
            std::memcpy(record.liveLogin.password, param.storedLogin.password, sizeof(record.liveLogin.password));
        if (record.connection >= 0) {
            for (int attempt = 1;; ++attempt) {
                result = QueryRecorder(record);
                if (result == kPollOnline) {
                    ReadContentItems(record);
                    return result;
                }
                // Both conditions were copied at the start, so closing the window later does not
                // end the retries. A recorder that was not online gets a single attempt.
                if (param.tableStatus != kPollOnline || !param.shown || attempt >= kMaxAttempts)
                    break;
                Sleep(g_nPollRetryPauseMs);
            }
        }
    }
    SetPollFailureDefaults(record);
    return result;
}

DWORD WINAPI PollThreadProc(void* p)
{
    auto* param = static_cast<tagPollParam*>(p);
    if (!param)
        return 1;
    param->record.status = PollRecorder(*param);
    // A panel that is gone gets nothing; the thread frees what it holds.
    if (!param->panel || !::IsWindow(param->panel) ||
        !::PostMessageA(param->panel, WM_POLL_RESULT, 1, reinterpret_cast<LPARAM>(param)))
        FreePollParam(param);
    return 1;
}
