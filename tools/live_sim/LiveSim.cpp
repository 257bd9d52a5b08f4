// A simulated recorder for running the live program by hand:
//   LiveSim FOLDER [CHANNELS] [FPS] [SECONDS]
// It listens on 127.0.0.1 at a free port, streams CHANNELS (16) channels of
// generated 352 x 240 MPEG-4 pictures at FPS (30) to whoever asks, and
// writes FOLDER\zdvr.info naming it ("Simulated", live user "viewer"), so a
// live program whose "InstallDir" is FOLDER shows it. It runs SECONDS (600)
// or until its input ends.
#include "framework/Framework.h"

#include <stdio.h>
#include <stdlib.h>

#include <ctime>
#include <string>
#include <vector>

#include "moravel/windows/SystemHelpers.h"
#include "peers/RecorderSim.h"
#include "solvik/FrameBlock.h"
#include "tests/orbisk/SiteFixtures.h"
#include "tools/live_sim/LivePictures.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: LiveSim FOLDER [CHANNELS] [FPS] [SECONDS]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int channels = argc > 2 ? atoi(argv[2]) : 16;
    const int fps = argc > 3 ? atoi(argv[3]) : 30;
    const int seconds = argc > 4 ? atoi(argv[4]) : 600;
    if (channels < 1 || channels > 16 || fps < 1 || fps > 60 || seconds < 1) {
        fprintf(stderr, "LiveSim: 1 to 16 channels, 1 to 60 pictures a second\n");
        return 2;
    }
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return 1;
    CRecorderSim sim;
    if (!sim.Start() || !ScriptLivePictures(sim, channels, fps))
        return 1;
    tagSimScript& script = sim.Script();
    // A log (events and relays) and text input beside the pictures.
    script.content.push_back({static_cast<uint16_t>(FRAME_LOG << 10), {}});
    script.content.push_back({static_cast<uint16_t>(FRAME_TEXT << 10), {}});
    script.relayReplyBits = 0x1;

    FixtureRecord r(1, 0, "Simulated", false);
    r.serial = "SIM0001";
    r.ip = 0x7F000001;
    r.address = "127.0.0.1";
    r.mac[1] = 0x1C;
    r.mac[5] = 0x51;
    r.port1 = r.port2 = r.port3 = static_cast<uint32_t>(sim.Port());
    r.login0 = {"admin", ""};
    r.logins1 = {{"viewer", ""}};
    r.logins2 = {{"viewer", ""}};
    const std::vector<uint8_t> site = SiteFileBytes(0x1000003, {r});
    const std::string path = folder + "\\zdvr.info";
    if (!WriteFileBytes(path.c_str(), site.data(), site.size())) {
        fprintf(stderr, "LiveSim: cannot write %s\n", path.c_str());
        return 1;
    }
    printf("LiveSim: recorder \"Simulated\" on 127.0.0.1:%d, %d channels at %d a second; %s written\n", sim.Port(),
           channels, fps, path.c_str());
    fflush(stdout);
    // Every three seconds an event of a channel, now and then a relay
    // change and a line of text input.
    const uint32_t codes[] = {0x1201, 0x1002, 0x1403, 0x1205, 0x1503, 0x3003};
    for (int t = 0, n = 0; t < seconds; t += 3, ++n) {
        Sleep(3000);
        const uint32_t now = static_cast<uint32_t>(time(nullptr));
        std::vector<uint8_t> block;
        CRecorderSim::LogRecord(block, now, 0, static_cast<uint8_t>(1 + n % channels), codes[n % 6], 1);
        sim.SendToService(FRAME_LOG, CRecorderSim::LiveLogMessage(block, now));
        if (n % 2 == 0) {
            const std::string line = "Till " + std::to_string(1 + n % 4) + ": sale " + std::to_string(100 + n) + "\r\n";
            sim.SendToService(FRAME_TEXT, CRecorderSim::TextFrameMessage(1, now, 0, std::vector<uint8_t>(line.begin(), line.end())));
        }
    }
    sim.Stop();
    return 0;
}
