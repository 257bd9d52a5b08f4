// The audio panel: the live sound of the recorders in the table, one entry
// per sound source ("Name" for the recorder's own, "Name[n]" for channel
// n). Choosing one starts its stream; the listen button mutes and blinks
// while sound arrives; the slider sets the volume.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/SkinSliderCtrl.h"
#include "quillon/AudioNetCtrl.h"
#include "quillon/LivePanelDlg.h"

#include <memory>

constexpr UINT IDC_AUDIO_COMBO = 1044;
constexpr UINT IDC_AUDIO_LISTEN = 1046;
constexpr UINT IDC_AUDIO_VOLUME = 1047;

class CAudioPanelDlg : public CLivePanelDlg {
public:
    static constexpr UINT IDD = 139;
    static constexpr UINT_PTR kBlinkTimer = 1000;

    CAudioPanelDlg();
    ~CAudioPanelDlg() override;
    BOOL CreatePanel(CWnd* parent) { return Create(IDD, parent); }

    // A recorder's audio streams were added (isNew) or changed.
    void UpdateRecorderEntries(int row, bool isNew);
    // The recorder's entries go, one per audio stream it had.
    void RemoveRecorderEntries(int row);
    void RenameEntries(const char* oldName, const char* newName);
    void StopAudio();

    // An entry's recorder name (its text before the first '[') and
    // channel (the number after it, 0 without one).
    static CString EntryName(const CString& entry);
    static int EntryChannel(const CString& entry);
    // The stream's volume for a slider position: 100 plays as decoded.
    static int VolumeOf(int position) { return position * 128 / 100; }

    CComboBox& Combo() { return m_combo; }
    CSkinSliderCtrl& Slider() { return m_slider; }
    CBitmapButton& ListenButton() { return m_listen; }
    CAudioNetCtrl* Stream() { return m_pStream.get(); }
    bool IsListening() const { return m_bListening; }
    bool IsBlinking() const { return m_bBlinking; }

protected:
    BOOL OnInitDialog() override;
    void AddEntry(const CString& text);
    void ShowListenImage(UINT bitmap);
    void LayoutControls(int cx, int cy);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnSelectEntry();
    afx_msg void OnListen();
    afx_msg void OnVolumeReleased(NMHDR* nm, LRESULT* result);
    afx_msg LRESULT OnFirstBlock(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    CComboBox m_combo;
    CBitmapButton m_listen;
    CSkinSliderCtrl m_slider;
    std::unique_ptr<CAudioNetCtrl> m_pStream;
    int m_nRow = -1;
    int m_nChannel = 255;
    bool m_bListening = false;
    bool m_bBlinkPhase = false;
    bool m_bBlinking = false;
    bool m_bInitialised = false;
};
