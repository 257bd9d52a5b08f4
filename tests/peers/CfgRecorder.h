// A settings recorder: the settings peer with a whole recorder's settings
// behind it, for hand runs of the configuration program (tools/cfg_sim)
// and for tests that change a value, apply it and read it back. Every
// reading is answered from the settings it holds and every setting
// changes them, as a recorder does; a new administrator password in the
// user table becomes the account's password. Codes it does not hold are
// left to the peer's scripts (status 0 without a body) and noted.
#pragma once

#include "framework/Framework.h"

#include "tests/peers/CfgPeer.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Who the recorder says it is.
struct tagCfgRecorderIdentity {
    std::string model = "TELVA";  // a model name the program takes for a recorder
    std::string hwVersion = "HW 1.0";
    std::string swVersion = "2.1.4";
    std::string serial = "SIM0002";
    std::string name = "Simulated settings";
    uint8_t mac[6] = {0x00, 0x1C, 0x51, 0x00, 0x00, 0x02};
    uint32_t address = 0x7F000001;  // host order
};

class CCfgRecorder {
public:
    typedef std::vector<uint8_t> Bytes;

    typedef tagCfgRecorderIdentity tagIdentity;

    explicit CCfgRecorder(const char* password = "1234", const tagIdentity& identity = tagIdentity());
    ~CCfgRecorder();

    // On the port given (0: one the system picks) of the address given
    // (host order; 0: every address).
    bool Start(uint16_t port = 0, uint32_t address = 0x7F000001);
    void Stop();
    uint16_t Port() const { return m_peer.Port(); }
    CCfgPeer& Peer() { return m_peer; }
    const tagIdentity& Identity() const { return m_identity; }

    // Single-port mode (every protocol on one port) or the recorder's own
    // ports: playback and monitor, the settings then on port 80.
    void SetSinglePort(bool on, uint32_t port);
    void SetLivePorts(uint32_t playback, uint32_t monitor);

    // The body a reading of `getCode` is answered with (index: the camera,
    // channel or port the reading names; -1 for readings without one).
    Bytes Setting(uint16_t getCode, int index = -1);
    void SetSetting(uint16_t getCode, int index, const Bytes& body);
    // The same for generic readings, by class.
    Bytes GenericSetting(uint16_t classCode, int index = -1);

    // The codes of requests the recorder answered without holding them.
    std::set<uint16_t> Unknown();
    // The settings requests taken, one line each, for a log.
    std::vector<std::string> TakeLog();

    static constexpr int kCameras = 4;
    static constexpr int kAudioChannels = 4;
    static constexpr uint32_t kZoneCount = 74;

private:
    bool Respond(const tagCfgPeerRequest& req, tagCfgPeerReply& reply);
    void LoadDefaults();
    // The clock the recorder keeps: seconds since 1970, UTC.
    uint32_t Now() const { return static_cast<uint32_t>(std::time(nullptr) + m_clockDelta); }
    void Note(const char* what, uint16_t code, int index);

    static uint32_t Key(uint16_t code, int index) { return (uint32_t(code) << 16) | (index < 0 ? 0u : 0x100u | uint32_t(index & 0xFF)); }

    tagIdentity m_identity;
    CCfgPeer m_peer;
    std::string m_strPassword;  // the administrator's, as the recorder came
    std::mutex m_lock;
    std::map<uint32_t, Bytes> m_settings;  // Key(get code, index)
    std::map<uint32_t, Bytes> m_generic;   // Key(class, index)
    std::set<uint16_t> m_unknown;
    std::vector<std::string> m_log;
    int64_t m_clockDelta = 0;
    uint32_t m_nPlaybackPort = 8403;
    uint32_t m_nMonitorPort = 8402;
    bool m_bSinglePort = true;
    uint32_t m_nSinglePort = 0;
};
