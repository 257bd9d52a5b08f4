// The rules of the configuration view's login and session that need no
// window: the port field, the device level, the copy of a selection into
// the session record and the texts the view shows for a recorder.
#pragma once

#include "tessaly/shell/DvrSelectInfo.h"

#include <cstddef>
#include <cstdint>

// The port field of the login panel: digits only (an empty field passes
// that test) and a value of 1 to 65535. True with *port set when it holds.
bool ParseLoginPort(const char* text, uint32_t* port);

// The device level from the software version "a.b.c" (at most three
// numbers, each taken as a byte, missing ones 0) by device family:
// families 0, 1 and 3 give 3 to 5, family 2 gives 0 to 2, family 4 gives
// 0; any other family keeps `current`.
int ParseVersionLevel(const char* swVersion, uint32_t listNo, int current);

// Copies a selection into the session record: the identity, ports and
// flags always; phone, dial-in and address only for a dial-out device,
// whose MAC text is then formatted from the MAC when the device comes
// from the site file. Fields not copied keep their values.
void CopySelection(DVR_SELECT_INFO& session, const DVR_SELECT_INFO& record);

// "a.b.c.d", first octet in the most significant byte.
void FormatDottedAddress(uint32_t address, char* out, size_t size);
// "xx:xx:xx:xx:xx:xx" in lower case.
void FormatMacText(const uint8_t mac[6], char* out, size_t size);

// The string number of the status display's text for a settings status,
// or 0 when the status has no text. A network error has a text only while
// pages are built (the login reports its own failure).
unsigned CfgStatusStringId(uint16_t status, bool pagesBuilt);
