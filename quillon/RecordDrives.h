// The fixed drives that instant recordings can go to: the drive list of
// the recording options and the letter behind each of its entries.
#pragma once

#include "framework/Framework.h"

// Text of a drive list entry: the letter and the free gigabytes.
constexpr UINT IDS_RECORD_DRIVE_ENTRY = 61000;

// The letter of each entry of the drive list, in list order; a recording
// takes the one at "RecordDriver".
extern char g_RecordDriveLetters[26];

// Lists every fixed drive that has free space, into the combo box when one
// is given (" C:\ Free Space : 1.50  GB"), and fills the letter table.
// Returns the number of drives listed.
int EnumerateRecordDrives(CComboBox* combo);
