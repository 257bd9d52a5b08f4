#include "framework/Framework.h"
#include "tests/peers/CfgRecorder.h"

#include "protocol/CfgProtocol.h"
#include "protocol/DeviceUtil.h"
#include "tests/peers/WireBuilder.h"

#include <cstdio>
#include <cstring>

namespace {

typedef CCfgRecorder::Bytes Bytes;

// How a setting changes what its reading answers.
enum class SetForm {
    Same,        // the body is the reading's body
    Indexed,     // a camera's index, then the reading's body
    Head,        // the body replaces the reading's first bytes, the rest kept
    DvrName,     // the device information's name field
    UserTable,   // the body, and the administrator's password is the account's
    TimeZone,    // time (0: unchanged), zone, offset, auto-adjust; the flag kept
};

struct tagSetting {
    uint16_t setCode;
    uint16_t getCode;
    SetForm form;
};

const tagSetting kSettings[] = {
    {REQ_SET_DVR_NAME, REQ_GET_DEVICE_INFO, SetForm::DvrName},
    {REQ_SET_DATE_TIME, REQ_GET_DATE_TIME, SetForm::Head},
    {REQ_SET_TIME_ZONE, REQ_GET_TIME_ZONE, SetForm::TimeZone},
    {REQ_SET_USER_TABLE, REQ_GET_USER_TABLE, SetForm::UserTable},
    {REQ_SET_LOCAL_PASSWORD, REQ_GET_LOCAL_PASSWORD, SetForm::Same},
    {REQ_SET_KEY_LOCK, REQ_GET_KEY_LOCK, SetForm::Same},
    {REQ_SET_NET_ADDR, REQ_GET_NET_ADDR, SetForm::Same},
    {REQ_SET_XDSL, REQ_GET_XDSL, SetForm::Head},  // the connection's status text stays
    {REQ_SET_DHCP, REQ_GET_DHCP, SetForm::Same},
    {REQ_SET_PORTS, REQ_GET_PORTS, SetForm::Same},
    {REQ_SET_TIME_SYNC, REQ_GET_TIME_SYNC, SetForm::Same},
    {REQ_SET_DIAL, REQ_GET_DIAL, SetForm::Same},
    {REQ_SET_NOTIFY, REQ_GET_NOTIFY, SetForm::Same},
    {REQ_SET_BLOCK_PLAYBACK, REQ_GET_BLOCK_PLAYBACK, SetForm::Same},
    {REQ_SET_IN_OUT, REQ_GET_IN_OUT, SetForm::Same},
    {REQ_SET_PROFILES, REQ_GET_PROFILES, SetForm::Same},
    {REQ_SET_DISK_MODE, REQ_GET_DISK_MODE, SetForm::Same},
    {REQ_SET_NOTIFY_NAME, REQ_GET_NOTIFY_NAME, SetForm::Same},
    {REQ_SET_LANGUAGE, REQ_GET_LANGUAGE, SetForm::Head},  // the names stay
    {REQ_SET_MONITOR, REQ_GET_MONITOR, SetForm::Same},
    {REQ_SET_BEEPER, REQ_GET_BEEPER, SetForm::Same},
    {REQ_SET_CAMERA, REQ_GET_CAMERA, SetForm::Indexed},
    {REQ_SET_IP_CAMERA, REQ_GET_IP_CAMERA, SetForm::Indexed},
    {REQ_SET_IP_FILTER, REQ_GET_IP_FILTER, SetForm::Same},
    {REQ_SET_EVENT, REQ_GET_EVENT, SetForm::Indexed},
    {REQ_SET_REC_SCHEDULE, REQ_GET_REC_SCHEDULE, SetForm::Indexed},
    {REQ_SET_SERVICE_PORTS, REQ_GET_SERVICE_PORTS, SetForm::Same},
    {REQ_SET_FIREWALL, REQ_GET_FIREWALL, SetForm::Same},
};

// Readings answered per index (the request's one byte).
bool IsIndexedReading(uint16_t code)
{
    return code == REQ_GET_CAMERA || code == REQ_GET_IP_CAMERA || code == REQ_GET_EVENT || code == REQ_GET_REC_SCHEDULE;
}

// Requests that only act: answered with status 0.
bool IsCommand(uint16_t code)
{
    return code == REQ_CONFIG_START || code == REQ_CONFIG_END || code == REQ_SYNC_TIME || code == REQ_REBOOT ||
           code == REQ_FACTORY_DEFAULT || code == REQ_FORMAT_HDD;
}

// Generic classes whose settings name a channel or port in their first byte.
bool GenericIndexed(uint16_t classCode) { return classCode == 3 || classCode == 4 || classCode == 5; }

constexpr uint16_t kGenericRead = 5;
constexpr uint16_t kGenericWrite = 6;
constexpr uint16_t kGenericList = 3;  // class 3: the serial ports and devices

// Where the recorder's name lies in the device information.
constexpr size_t kDeviceNameOffset = 4 + 16 + 32 + 32 + 24 + 4 + 6 + 2;

uint16_t Be16(const Bytes& b, size_t at) { return static_cast<uint16_t>((b[at] << 8) | b[at + 1]); }

Bytes Field16(const std::string& text)
{
    char field[16] = {};
    std::memcpy(field, text.data(), text.size() < sizeof(field) ? text.size() : sizeof(field));
    ScrambleField16(field);
    return Bytes(field, field + sizeof(field));
}

Bytes GenericReply(const Bytes& body) { return CWireBuilder().U16(static_cast<uint32_t>(body.size())).Bytes(body).bytes(); }

}  // namespace

CCfgRecorder::CCfgRecorder(const char* password, const tagIdentity& identity)
    : m_identity(identity), m_peer(kDefaultCfgFixedUser, password), m_strPassword(password)
{
    LoadDefaults();
    m_peer.SetResponder([this](const tagCfgPeerRequest& req, tagCfgPeerReply& reply) { return Respond(req, reply); });
}

CCfgRecorder::~CCfgRecorder() { Stop(); }

bool CCfgRecorder::Start(uint16_t port, uint32_t address)
{
    if (!m_peer.Start(port, address))
        return false;
    std::lock_guard<std::mutex> hold(m_lock);
    // The single port (in use or not) is the port the recorder took.
    if (m_nSinglePort == 0)
        m_settings[Key(REQ_GET_FIREWALL, -1)] = CWireBuilder().U32(m_bSinglePort ? 1 : 0).U32(m_peer.Port()).bytes();
    return true;
}

void CCfgRecorder::Stop()
{
    m_peer.Stop();
}

void CCfgRecorder::SetSinglePort(bool on, uint32_t port)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_bSinglePort = on;
    m_nSinglePort = port;
    // Port 0: the port the recorder listens on, once it does.
    m_settings[Key(REQ_GET_FIREWALL, -1)] = CWireBuilder().U32(on ? 1 : 0).U32(port ? port : m_peer.Port()).bytes();
}

void CCfgRecorder::SetLivePorts(uint32_t playback, uint32_t monitor)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_nPlaybackPort = playback;
    m_nMonitorPort = monitor;
    m_settings[Key(REQ_GET_PORTS, -1)] = CWireBuilder().U32(playback).U32(monitor).U32(80).bytes();
    m_settings[Key(REQ_GET_SERVICE_PORTS, -1)] = CWireBuilder().U32(playback).U32(monitor).bytes();
}

CCfgRecorder::Bytes CCfgRecorder::Setting(uint16_t getCode, int index)
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_settings.find(Key(getCode, index));
    return found == m_settings.end() ? Bytes() : found->second;
}

void CCfgRecorder::SetSetting(uint16_t getCode, int index, const Bytes& body)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_settings[Key(getCode, index)] = body;
}

CCfgRecorder::Bytes CCfgRecorder::GenericSetting(uint16_t classCode, int index)
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_generic.find(Key(classCode, index));
    return found == m_generic.end() ? Bytes() : found->second;
}

std::set<uint16_t> CCfgRecorder::Unknown()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_unknown;
}

std::vector<std::string> CCfgRecorder::TakeLog()
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<std::string> out;
    out.swap(m_log);
    return out;
}

void CCfgRecorder::Note(const char* what, uint16_t code, int index)
{
    char line[64];
    if (index < 0)
        std::snprintf(line, sizeof line, "%s 0x%04X", what, code);
    else
        std::snprintf(line, sizeof line, "%s 0x%04X [%d]", what, code, index);
    m_log.push_back(line);
}

bool CCfgRecorder::Respond(const tagCfgPeerRequest& req, tagCfgPeerReply& reply)
{
    std::lock_guard<std::mutex> hold(m_lock);
    reply = tagCfgPeerReply();
    const Bytes& body = req.body;

    if (req.code == REQ_GENERIC) {
        if (body.size() < 6)
            return false;
        const uint16_t classCode = Be16(body, 0);
        const uint16_t sub = Be16(body, 2);
        const uint16_t length = Be16(body, 4);
        const Bytes data(body.begin() + 6, body.begin() + 6 + (length < body.size() - 6 ? length : body.size() - 6));
        const bool indexed = GenericIndexed(classCode) && !data.empty();
        const int index = indexed ? data[0] : -1;
        if (sub == kGenericWrite) {
            m_generic[Key(classCode, index)] = indexed ? Bytes(data.begin() + 1, data.end()) : data;
            Note("set generic", classCode, index);
            return true;
        }
        const uint32_t key = sub == kGenericList ? Key(classCode, 0xFF) : Key(classCode, index);
        auto found = m_generic.find(key);
        if (found == m_generic.end()) {
            m_unknown.insert(static_cast<uint16_t>(classCode << 8 | sub));
            return false;
        }
        reply.body = GenericReply(found->second);
        Note("get generic", classCode, index);
        return true;
    }

    if (IsCommand(req.code)) {
        if (req.code == REQ_FACTORY_DEFAULT)
            LoadDefaults();
        Note("command", req.code, -1);
        return true;
    }

    for (const tagSetting& s : kSettings) {
        if (req.code == s.getCode) {
            const int index = IsIndexedReading(req.code) && !body.empty() ? body[0] : -1;
            auto found = m_settings.find(Key(req.code, index));
            if (found == m_settings.end())
                break;
            reply.body = found->second;
            if (req.code == REQ_GET_TIME_ZONE && reply.body.size() >= 4) {
                const uint32_t now = Now();
                for (int i = 0; i < 4; ++i)
                    reply.body[i] = static_cast<uint8_t>(now >> (24 - 8 * i));
            }
            Note("get", req.code, index);
            return true;
        }
        if (req.code != s.setCode)
            continue;
        const uint32_t key = Key(s.getCode, s.form == SetForm::Indexed && !body.empty() ? body[0] : -1);
        Bytes& held = m_settings[key];
        switch (s.form) {
        case SetForm::Same:
            held = body;
            break;
        case SetForm::Indexed:
            if (!body.empty())
                held.assign(body.begin() + 1, body.end());
            break;
        case SetForm::Head:
            if (held.size() < body.size())
                held.resize(body.size());
            std::copy(body.begin(), body.end(), held.begin());
            break;
        case SetForm::DvrName:
            if (held.size() >= kDeviceNameOffset + 32 && body.size() >= 32)
                std::copy(body.begin(), body.begin() + 32, held.begin() + kDeviceNameOffset);
            break;
        case SetForm::UserTable:
            held = body;
            if (body.size() >= 10 + 32) {
                char field[16];
                std::memcpy(field, body.data() + 10 + 16, sizeof(field));
                UnscrambleField16(field);
                m_peer.SetPassword(std::string(field, strnlen(field, sizeof(field))).c_str());
                SecureZeroMemory(field, sizeof(field));
            }
            break;
        case SetForm::TimeZone:
            if (body.size() >= 16 && held.size() >= 16) {
                const uint32_t time = (uint32_t{body[0]} << 24) | (body[1] << 16) | (body[2] << 8) | body[3];
                if (time != 0)
                    m_clockDelta = int64_t(time) - int64_t(std::time(nullptr));
                std::copy(body.begin() + 4, body.begin() + 16, held.begin() + 4);
            }
            break;
        }
        Note("set", req.code, s.form == SetForm::Indexed && !body.empty() ? body[0] : -1);
        return true;
    }
    // Readings held without a setting of their own.
    const int index = IsIndexedReading(req.code) && !body.empty() ? body[0] : -1;
    auto found = m_settings.find(Key(req.code, index));
    if (found != m_settings.end()) {
        reply.body = found->second;
        Note("get", req.code, index);
        return true;
    }
    m_unknown.insert(req.code);
    Note("unknown", req.code, -1);
    return false;
}

// A recorder of four local cameras as it comes from the factory, with a
// few values set as an installer would leave them.
void CCfgRecorder::LoadDefaults()
{
    m_settings.clear();
    m_generic.clear();
    m_clockDelta = 0;
    m_peer.SetPassword(m_strPassword.c_str());
    const tagIdentity& id = m_identity;
    auto set = [this](uint16_t code, const Bytes& body, int index = -1) { m_settings[Key(code, index)] = body; };

    CWireBuilder info;
    info.U32(kRecorderDeviceKind).Text(id.model, 16).Text(id.hwVersion, 32).Text(id.swVersion, 32).Text(id.serial, 24);
    info.U32(id.address).Bytes(id.mac, 6).U16(0).Text(id.name, 32);
    set(REQ_GET_DEVICE_INFO, info.bytes());
    set(REQ_GET_FIREWALL, CWireBuilder().U32(m_bSinglePort ? 1 : 0).U32(m_nSinglePort ? m_nSinglePort : m_peer.Port()).bytes());
    set(REQ_GET_PORTS, CWireBuilder().U32(m_nPlaybackPort).U32(m_nMonitorPort).U32(80).bytes());
    set(REQ_GET_SERVICE_PORTS, CWireBuilder().U32(m_nPlaybackPort).U32(m_nMonitorPort).bytes());

    // The clock: zones 4 to 14 (North America) follow rule 1, 25 to 27
    // (Western and Central Europe) rule 2; the recorder sits in zone 26
    // (UTC + 1 hour).
    CWireBuilder flags;
    flags.U32(kZoneCount);
    for (uint32_t z = 0; z < kZoneCount; ++z)
        flags.U8(z >= 4 && z <= 14 ? 1 : z >= 25 && z <= 27 ? 2 : 0);
    set(REQ_GET_TIME_ZONE_FLAGS, flags.bytes());
    CWireBuilder rules;
    rules.U32(2).Text("North America", kTimeZoneNameSize).Text("Europe", kTimeZoneNameSize);
    rules.Fill(0, kTimeZoneRuleSize - 2).U16(60).Fill(0, kTimeZoneRuleSize - 2).U16(60);
    set(REQ_GET_TIME_ZONE_LIST, rules.bytes());
    set(REQ_GET_TIME_ZONE, CWireBuilder().U32(0).U32(26).U32(3600).U32(1).U32(0).bytes());
    // Date and time formats, the weekday schedule Monday to Friday 8:00
    // to 18:30, the day ranges, the profile in force.
    CWireBuilder dateTime;
    dateTime.U8(0x00).U8(0).U8(4).U8(8).U8(0).U8(18).U8(30).Fill(0, 20).U8(0);
    set(REQ_GET_DATE_TIME, dateTime.bytes());

    // Cameras: on, PAL, named; gain, brightness and contrast halfway.
    set(REQ_GET_CAMERA_COUNT, {kCameras, 0, 0});
    static const char* const kNames[kCameras] = {"Entrance", "Car park", "Stock room", "Till"};
    for (int c = 0; c < kCameras; ++c) {
        set(REQ_GET_CAMERA, CWireBuilder().U16(0xC000).Text(kNames[c], 32).Fill(9, 3).Fill(0, 3).U16(0).bytes(), c);
        // Motion on, sensitivity 5, every cell of the grid watched.
        CWireBuilder event;
        event.U16(0x8000).U8(5).Fill(0, 14).U32(0);
        for (int row = 0; row < 16; ++row)
            event.U16(0xFFFF);
        set(REQ_GET_EVENT, event.bytes(), c);
        // Per period: normal rate and quality, alarm rate and quality,
        // mode, pre-event and event times.
        CWireBuilder schedule;
        for (int period = 0; period < 4; ++period)
            schedule.U8(6).U8(0).U8(9).U8(2).U8(0).U8(3).U8(1).U8(2).U8(5);
        set(REQ_GET_REC_SCHEDULE, schedule.bytes(), c);
    }

    // Accounts: the administrator and one operator with playback rights.
    CWireBuilder users;
    users.U16(0xFFFF).U16(0x8000 | 0x6000).U16(0).U16(0).U16(0);
    // Every account has a name, in use or not: the page asks for one.
    users.Bytes(Field16("admin")).Bytes(Field16(m_strPassword));
    users.Bytes(Field16("operator")).Bytes(Field16("5678"));
    for (const char* name : {"user2", "user3", "user4"})
        users.Bytes(Field16(name)).Bytes(Field16(""));
    users.Fill(0xFF, 8).Fill(0xFF, 8).Fill(0, 24);
    set(REQ_GET_USER_TABLE, users.bytes());
    set(REQ_GET_LOCAL_PASSWORD, CWireBuilder().U32(0).U16(1234).U16(10000).bytes());
    set(REQ_GET_KEY_LOCK, CWireBuilder().U16(0).U16(10000).bytes());
    CWireBuilder filter;
    filter.U32(0).Fill(0, 32).U32(0x40);
    for (int r = 0; r < 10; ++r)
        filter.U32(0).U32(0).U32(0);
    set(REQ_GET_IP_FILTER, filter.bytes());

    // Network: the recorder's address on a /24 with its gateway and two
    // name servers, auto-detect on, no bandwidth limit.
    const uint32_t a = id.address;
    CWireBuilder net;
    net.U32(a).U32(0xFFFFFF00).U32((a & 0xFFFFFF00) | 0xFF).U32((a & 0xFFFFFF00) | 0xFE).U32(0x08080808).U32(0x08080404).U32(0);
    net.U32(0).Text("", 64).Text("", 16).U8(1).U8(0);
    set(REQ_GET_NET_ADDR, net.bytes());
    set(REQ_GET_XDSL, CWireBuilder().U32(0).Text("", 128).Text("", 128).Text("Not Connected.", 128).bytes());
    set(REQ_GET_DHCP, CWireBuilder().U32(0).bytes());
    set(REQ_GET_TIME_SYNC, CWireBuilder().U8(1).U8(0).U8(1).U8(7).Text("pool.ntp.org", 64).U32(60).bytes());
    CWireBuilder dial;
    dial.U8(0).U32(0xC0A80A01).U32(0xC0A80A02).Text("", 128).Text("", 64).U32(0).Text("", 32).U8(0).U16(5).U8(0);
    dial.Fill(0, 16).Fill(0, 1024);
    set(REQ_GET_DIAL, dial.bytes());
    set(REQ_GET_NOTIFY, CWireBuilder().U8(0).Text("alarms@example.net", 128).Text("smtp.example.net", 128).U8(1).U8(0).bytes());
    set(REQ_GET_NOTIFY_NAME, CWireBuilder().Text("Simulated", 24).bytes());

    // System settings.
    CWireBuilder language;
    language.U32(0).U8(4).Text("English", 32).Text("Deutsch", 32).Text("Francais", 32).Text("Nederlands", 32);
    set(REQ_GET_LANGUAGE, language.bytes());
    set(REQ_GET_MONITOR, {3, 1, 0, 0, 1});
    set(REQ_GET_BEEPER, CWireBuilder().U32(1).bytes());
    Bytes inOut(32, 1);
    inOut.insert(inOut.end(), 32, 1);
    inOut.push_back(3);
    set(REQ_GET_IN_OUT, inOut);
    set(REQ_GET_BLOCK_PLAYBACK, {8});
    set(REQ_GET_DISK_MODE, {1, 18});
    // Exception days: New Year's Day and Christmas Eve's evening.
    CWireBuilder profiles;
    profiles.U8(1).U8(1).U8(0).U8(0).U16(1440).U8(3);
    profiles.U8(12).U8(24).U8(18).U8(0).U16(360).U8(2);
    profiles.Fill(0, 30 * 7);
    set(REQ_GET_PROFILES, profiles.bytes());

    // Generic settings: audio per channel (four periods, recording on,
    // gain 5), the text input, the serial ports, the modem's command.
    for (int c = 0; c < kAudioChannels; ++c)
        m_generic[Key(4, c)] = CWireBuilder().U16(0x1000).U8(0).U8(5).U16(0x1000).U8(0).U8(5).U16(0).U8(0).U8(5).U16(0).U8(0).U8(5).bytes();
    CWireBuilder text;
    text.U16(0x9000).U8(0).U8(0).Text("STX", 64).Text("", 64).Text("0d0a", 9).U16(500).U16(2);
    m_generic[Key(5, 0)] = text.bytes();
    // Two ports; devices by kind (2: on a port, 1: text input).
    CWireBuilder devices;
    devices.U8(2).U8(5).U8(2).Text("None", 32).U8(2).Text("Modem", 32).U8(2).Text("PTZ", 32);
    devices.U8(1).Text("Manual", 32).U8(1).Text("POS", 32);
    m_generic[Key(3, 0xFF)] = devices.bytes();
    // Port settings: the modem, parity none, one stop bit, eight data
    // bits, the fifth rate of the list.
    for (int p = 0; p < 2; ++p)
        m_generic[Key(3, p)] = {1, 0, 0, 0, 0, 0, 2, 0, 5};
    m_generic[Key(6, -1)] = CWireBuilder().Text("ATZ", 64).bytes();
}
