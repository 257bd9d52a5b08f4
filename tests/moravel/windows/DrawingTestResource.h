#pragma once
// Bitmaps of the drawing tests beside the skin pieces 201 to 228.
#define IDB_TEST_4BIT 300
#define IDB_TEST_8BIT 301
#define IDB_TEST_32BIT 302
