// A simulated recorder for running the configuration program by hand:
//   CfgSim FOLDER [PASSWORD] [SECONDS]
// It answers the settings protocol with a whole recorder's settings, which
// every Apply changes (tests/peers/CfgRecorder), streams four channels of
// generated pictures for the camera page, answers discovery on UDP port
// 8404, and writes FOLDER\zdvr.info naming it ("Simulated settings"), so a
// configuration program whose site file is there lists it. The settings
// port is 80 where it can be had (the recorder's own ports then carry the
// pictures); elsewhere a free port in single-port mode, without pictures.
// The administrator's password is PASSWORD ("1234"). Each request taken is
// printed; it runs SECONDS (3600).
#include "framework/Framework.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "moravel/windows/SystemHelpers.h"
#include "peers/CfgRecorder.h"
#include "peers/DiscoveryAnswer.h"
#include "peers/DiscoveryResponder.h"
#include "peers/RecorderSim.h"
#include "protocol/CfgProtocol.h"
#include "tests/orbisk/SiteFixtures.h"
#include "tools/live_sim/LivePictures.h"

namespace {

constexpr uint16_t kSettingsPort = 80;
constexpr uint16_t kDiscoveryPort = 8404;
constexpr uint32_t kLoopback = 0x7F000001;

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: CfgSim FOLDER [PASSWORD] [SECONDS]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string password = argc > 2 ? argv[2] : "1234";
    const int seconds = argc > 3 ? atoi(argv[3]) : 3600;
    if (password.size() > 15 || seconds < 1) {
        fprintf(stderr, "CfgSim: a password of at most 15 characters, at least a second\n");
        return 2;
    }
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return 1;

    CRecorderSim live;
    const bool pictures = live.Start() && ScriptLivePictures(live, CCfgRecorder::kCameras, 10);
    CCfgRecorder recorder(password.c_str());
    bool singlePort = !pictures;
    if (pictures) {
        recorder.SetSinglePort(false, 0);
        recorder.SetLivePorts(static_cast<uint32_t>(live.Port()), static_cast<uint32_t>(live.Port()));
    }
    if (!pictures || !recorder.Start(kSettingsPort, kLoopback)) {
        // Port 80 is not to be had: every protocol on one free port.
        singlePort = true;
        recorder.Stop();
        recorder.SetSinglePort(true, 0);
        if (!recorder.Start(0, kLoopback)) {
            fprintf(stderr, "CfgSim: cannot listen for settings requests\n");
            return 1;
        }
    }
    const uint32_t settingsPort = recorder.Port();
    const CCfgRecorder::tagIdentity& id = recorder.Identity();

    CDiscoveryResponder discovery("0.0.0.0", kDiscoveryPort);
    tagDiscoveryAnswerSpec answer;
    answer.code = 0x1111;
    answer.model = id.model;
    answer.swVersion = id.swVersion;
    answer.hwVersion = id.hwVersion;
    answer.serial = id.serial;
    answer.address = id.address;
    answer.settingsPort = settingsPort;
    std::copy(id.mac, id.mac + 6, answer.mac);
    answer.description = "Velko TELVA Digital Video Recorder";
    discovery.Script(REQ_DISCOVERY, {BuildDiscoveryAnswer(answer)});
    const bool announced = discovery.Start();

    FixtureRecord r(1, 0, id.name, false);
    r.serial = id.serial;
    r.model = id.model;
    r.swVersion = id.swVersion;
    r.ip = id.address;
    r.address = "127.0.0.1";
    std::copy(id.mac, id.mac + 6, r.mac);
    r.port2 = r.port1 = singlePort ? settingsPort : static_cast<uint32_t>(live.Port());
    r.port3 = settingsPort;
    const std::vector<uint8_t> site = SiteFileBytes(0x1000003, {r});
    CreateDirectoryA(folder.c_str(), nullptr);  // an existing folder is fine
    const std::string path = folder + "\\zdvr.info";
    if (!WriteFileBytes(path.c_str(), site.data(), site.size())) {
        fprintf(stderr, "CfgSim: cannot write %s\n", path.c_str());
        return 1;
    }
    printf("CfgSim: recorder \"%s\" on 127.0.0.1, settings port %u%s, password \"%s\"; %s written\n", id.name.c_str(),
           settingsPort, singlePort ? " (single-port mode, no pictures)" : "", password.c_str(), path.c_str());
    if (!singlePort)
        printf("CfgSim: four channels of pictures on port %d\n", live.Port());
    printf(announced ? "CfgSim: answering discovery on UDP port %u\n" : "CfgSim: UDP port %u taken: no discovery answers\n",
           kDiscoveryPort);
    fflush(stdout);

    size_t discoveries = 0;
    for (int t = 0; t < seconds * 4; ++t) {
        Sleep(250);
        const size_t heard = discovery.Requests().size();
        if (heard != discoveries)
            printf("  discovery request answered (%u in all)\n", static_cast<unsigned>(heard));
        discoveries = heard;
        for (const std::string& line : recorder.TakeLog())
            printf("  %s\n", line.c_str());
        fflush(stdout);
    }
    for (uint16_t code : recorder.Unknown())
        printf("CfgSim: not held, answered with status 0: 0x%04X\n", code);
    discovery.Stop();
    recorder.Stop();
    live.Stop();
    return 0;
}
