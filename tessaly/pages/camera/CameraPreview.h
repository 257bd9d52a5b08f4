// The camera previews of the settings pages: a viewer logs in to the
// session recorder's live port with the fixed user, the session password
// and the dial-out flag of the login.
#pragma once

class CTarqinViewer;

// Starts the viewer on one channel (1-based); the viewer's result.
bool StartCameraPreview(CTarqinViewer& viewer, int channel);
