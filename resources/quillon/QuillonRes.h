// Resource numbers of the live monitoring program.
#pragma once

#define IDI_QUILLON 128
#define IDB_LOGO 225
#define IDS_SOCKETS_FAILED 120
#define IDS_PROGRAM_TITLE 57344
