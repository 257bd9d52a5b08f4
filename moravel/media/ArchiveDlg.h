// The "Archive Video" dialog: exports a time range of chosen channels of
// the recorder (or of the open archive file) into a new archive file,
// split into parts of a chosen size, or into an AVI file with its caption
// file. A job dialog with a playback connection of its own that asks for
// the whole range unpaced and writes every frame it receives.
//
// An export that did not go through the whole range ends as "Archive is
// not yet completed.": a stopped one, a stalled recorder, a file that could
// not take the data (a full disk: the export stops there), or a next part
// that could not be made. What was written stays, as finished files.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/Adpcm.h"
#include "moravel/media/ArchiveFile.h"
#include "moravel/media/AviWriter.h"
#include "moravel/media/ExportBlocks.h"
#include "moravel/media/JobDlg.h"
#include "moravel/windows/ProgressBar.h"
#include "solvik/FrameBlock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The size text of the estimate: "%dK%c", "%.2fM%c" or "%.2fG%c" of a size
// in thousands of bytes.
CString ExportSizeText(double kilobytes, char unit);

class CArchiveDlg : public CJobDlg {
public:
    enum { IDD = 147 };
    static constexpr UINT kIcon = 153;
    static constexpr int kDv4Radio = 1061;
    static constexpr int kAviRadio = 1062;
    static constexpr int kSplitLabel = 1067;
    static constexpr int kSplitEdit = 1068;
    static constexpr int kSplitSpin = 1069;
    static constexpr int kSplitUnit = 1070;
    static constexpr int kSizeText = 1071;
    static constexpr int kFileName = 1072;
    static constexpr int kBrowse = 1073;
    static constexpr int kPassword = 1074;
    static constexpr int kVerify = 1075;
    static constexpr int kLogPreRoll = 3600;

    CArchiveDlg(const tagJobSource& source, CHDDManageCtrl* thread);
    ~CArchiveDlg() override;

    bool IsExporting() const { return m_bExporting; }
    bool DataExists() const { return m_bDataExists; }
    int Parts() const { return m_nPart; }
    const std::string& OutputPath() const { return m_path; }
    CProgressBar& Progress() { return m_progress; }
    // Seconds the last export took to close its file.
    double CloseSeconds() const { return m_closeSeconds; }

protected:
    BOOL OnInitDialog() override;
    bool RangeFrozen() const override { return m_bExporting; }
    void OnRangeChanged() override { UpdateSizeText(); }
    // The file choice ("..."), one place (tests answer it).
    virtual bool AskPath(CString& path);

    afx_msg void OnStart();
    afx_msg void OnFormat(UINT id);
    afx_msg void OnChannelBox(UINT id);
    afx_msg void OnBrowse();
    afx_msg void OnFileNameChange();
    afx_msg void OnSplitChange();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    void HandleBlock(int kind, void* block) override;
    bool JobRunning() const override { return m_bExporting; }
    afx_msg LRESULT OnError(WPARAM status, LPARAM detail);
    afx_msg LRESULT OnLogin(WPARAM zone, LPARAM dst);
    afx_msg LRESULT OnRegionSize(WPARAM second, LPARAM first);
    afx_msg LRESULT OnPosition(WPARAM second, LPARAM position);

    bool IsAvi() const;
    int CheckedChannels() const;
    void UpdateSizeText();
    void UpdateFreeSpace();
    bool StartExport();
    // Ends a running export: CloseExport finishes its files (so that they
    // are whole before any box is shown) and reads "Start" again;
    // ReportExportEnd then says how the export ended. Finish does both.
    void Finish();
    bool CloseExport();
    void ReportExportEnd();
    // After a write: a file that could not take the data has been ended at
    // its last whole record, and the export stops.
    void CheckWriters();
    void Disconnect();
    bool CreateArchive(const std::string& path);
    void NextPart();
    void SplitCheck(double t);
    void WriteVideo(const tagJobFrameHeader& h, const uint8_t* data);
    void WriteAudio(const tagETCFRAME& block);
    void WriteLog(tagETCFRAME& block);
    void KeepKeyFrame(const tagJobFrameHeader& h, const uint8_t* data);
    void ShowProgress(double t);
    void Written(uint32_t bytes);
    void FreeKeyFrames();

    CProgressBar m_progress;
    int m_nZone = 0;
    int m_nDst = 0;
    CArchiveFile m_archive;
    CAviWriter m_avi;
    tagVIDEOFRAME* m_pKeyFrames[4] = {};
    std::vector<tagLogBlockKey> m_writtenLogs;
    std::string m_path;
    CString m_strPassword;
    uint64_t m_nPartBytes = 0;
    uint64_t m_nSplitBytes = 0;
    int m_nPart = 0;
    int32_t m_nRegionK = 0;  // the region-size answer, thousands of bytes
    double m_estimatedGB = 0;
    double m_freeGB = 0;
    char m_cFreeDrive = 0;   // the drive m_freeGB is of
    double m_lastProgressTime = 0;
    double m_logEnd = -1;    // end of the log received so far; -1 unknown
    double m_closeSeconds = 0;
    bool m_bFirstRegion = false;
    bool m_bDataExists = false;
    bool m_bExporting = false;
    bool m_bNotFinished = false;
    bool m_bFailed = false;     // the export cannot end as complete
    bool m_bWriteFailed = false;  // a file could not take the data: the export stops
    bool m_bEndComplete = false;  // how the export that CloseExport ended went
    bool m_bNoFile = false;     // a next part was given up: nothing more is written
    bool m_bKeySeen = false;
    bool m_bAudioStarted = false;
    tagAdpcmState m_audioState = {};
    CCheckProgress m_shown;

    DECLARE_MESSAGE_MAP()
};
