// CPanelComPort: the "COM Port" tab of the Connectivity page: what is
// attached to the recorder's serial port, the line settings, and for a
// modem the initial command the recorder sends it.
#pragma once

#include "tessaly/pages/connectivity/ConnectivityPanel.h"
#include "tessaly/pages/connectivity/SerialRecords.h"

#include <string>
#include <vector>

class CPanelComPort : public CConnectivityPanel {
public:
    enum { IDD = IDD_PANEL_COM_PORT };
    static constexpr int kCommandChars = 19;

    CPanelComPort();
    ~CPanelComPort() override;

    // Keeps up to 50 names (never shown) and fills the Device list with
    // "None", "Modem" and "Text".
    void SetDeviceNames(const std::vector<std::string>& names);
    int GetDeviceNameCount() const { return static_cast<int>(m_names.size()); }

    void SetSerialParm(tagSerialPortParm parm);
    // The record held with the lists' choices; kept; true when it differs
    // from the record held before. A list with nothing chosen keeps its
    // field.
    bool GetSerialParm(tagSerialPortParm* out);

    // The Initial Command field only for a modem (device 1).
    void ShowInitialCommand(int device);
    void SetInitialCommand(const char* text);
    // false when the edit holds the copy last given or taken, or a text
    // beyond 19 characters (the framework's message shown); otherwise the
    // text (zero-padded to 20 bytes) into out and the copy.
    bool GetInitialCommand(char out[kInitialCommandSize]);
    // The last GetInitialCommand found a text the framework refused.
    bool Refused() const { return m_bRefused; }

    CString m_strInitialCommand;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDeviceChange();

private:
    CComboBox m_device;
    CComboBox m_baud;
    CComboBox m_stopBits;
    CComboBox m_parity;
    CComboBox m_dataBits;
    std::vector<std::string> m_names;
    tagSerialPortParm m_held{};
    std::string m_command;  // the copy last given or taken
    bool m_bRefused = false;
};
