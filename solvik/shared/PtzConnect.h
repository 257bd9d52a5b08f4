// The start of a pan-tilt-zoom connection, alike for recorders and
// cameras: a TCP socket bound to any local port, its connect and close
// notices posted to the client's window, and a connect that completes
// later.
#pragma once

#include "framework/Framework.h"

// Starts the connect to address:port (dotted numbers). The socket goes to
// `socket` as soon as it is made, so that the caller closes it when a later
// step fails. False when the address is not dotted numbers, no socket could
// be made (`socket` is then left as it was), or binding, selecting or the
// connect failed.
bool StartPtzConnect(const char* address, int port, HWND window, UINT message, SOCKET& socket);
