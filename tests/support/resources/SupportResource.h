/*
 * Defines the number of one resource identifier used by the tests.
 */
#pragma once
#define IDS_SUPPORT_PROBE 101
