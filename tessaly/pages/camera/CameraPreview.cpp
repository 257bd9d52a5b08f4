/*
 * Points a viewer at one channel of the session's recorder, turning the stored numeric address
 * into the text passed to the viewer.
 */
#include "framework/Framework.h"

#include "tessaly/pages/camera/CameraPreview.h"

#include "protocol/DeviceUtil.h"
#include "tessaly/shell/CfgSession.h"
#include "vistrel/TarqinViewer.h"

#include <cstdio>

bool StartCameraPreview(CTarqinViewer& viewer, int channel)
{
    const uint32_t a = g_SessionDevice.ip;
    // Four groups of three digits, three dots and the terminator make 16 bytes.
    char host[16];
    std::snprintf(host, sizeof host, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    return viewer.Start(host, static_cast<unsigned short>(g_SessionDevice.port1), CFG_FIXED_USER,
                        g_SessionPassword, channel, g_SessionDevice.dialOut);
}
