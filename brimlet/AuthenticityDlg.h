// The authenticity check of the archive playback program: the playback
// program's check dialog on template 134, with a local archive server and
// the built-in playback client of its own on the open archive. Its own
// texts (by the program's language), every box a warning; a frame without
// a tag is listed as not authentic; Start waits for the size of the range;
// the rows of a check stay when the next one starts.
#pragma once

#include "framework/Framework.h"

#include "brimlet/PBNetCtrl.h"
#include "moravel/media/AuthenticityDlg.h"

namespace brimlet {

// What the check takes from the main view when it opens: copies, so that
// the check's thread never reads what the playback thread rewrites.
struct tagCheckSource {
    tagPBLoginInfo login = {};
    tagPBHddStatus range = {};                    // first and last recorded times, the archive's zone
    uint8_t channels[kChannelBytes] = {};        // the archive's video channels, 0xFF after the last
    uint8_t playedChannel = 0;
};

// The check's view of the source: the range is the whole archive, the
// played channel (when it is 1 to 4) is chosen. The copy holds the
// password: its holder clears it.
tagJobSource CheckJobSource(const tagCheckSource& source);

class CAuthenticityDlg : public ::CAuthenticityDlg {
public:
    static const tagCheckForm& ArchiveForm();

    explicit CAuthenticityDlg(const tagJobSource& source, ::CHDDManageCtrl* thread = nullptr);

protected:
    void InitTexts() override;
    int ShowMessage(LPCSTR text, UINT type) override;
    CString CheckText(Text text) const override;
    CString ErrorMessage(WPARAM status, LPARAM detail) const override;
    CString FailureTime(const tagJobFrameHeader& frame) const override;

    DECLARE_MESSAGE_MAP()
};

}  // namespace brimlet
