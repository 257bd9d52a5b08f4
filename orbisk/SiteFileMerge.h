// Joining one program's changes to the site file with what the other
// programs wrote since it last read or wrote the file.
//
// Each program keeps the file's records as it last saw them (the base),
// changes its own tree (ours), and finds the file as the others left it
// (theirs). What ours changed against the base is applied to theirs, field
// by field, and the result is written; what theirs changed that ours did
// not touch stays. So two programs that add, delete, move and rename at
// once lose nothing of each other's work.
//
// Records are told apart across the lists by what identifies them: a
// recorder by its MAC, serial, telephone number or address (and settings
// port), a folder by its name under its parent, or by the recorders it
// holds when another program renamed it.
#pragma once

#include "orbisk/SiteFileFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One record of a site list: the record in the tree's clear form
// (passwords in clear) and where it sits in the tree.
struct SiteEntry {
    FILE_NODE record;
    int parent = -1;  // index of the parent entry in the same list; -1: the root
    int base = -1;    // in ours: the base entry it was read as; -1: new here
};
using SiteList = std::vector<SiteEntry>;

// The records of a site list as they were read (in file order): each
// record's parent is found by its parent number among the folders placed
// before it; a record whose parent is not placed goes under the root.
SiteList SiteListFromRecords(const std::vector<FILE_NODE>& records);
// The list in pre-order (each entry followed by its sub-tree, siblings in
// list order), numbered from 1 with their parents' numbers.
std::vector<FILE_NODE> NumberedRecords(const SiteList& list);

// For each entry of `from`, the entry of `to` that is the same folder or
// recorder, or -1.
std::vector<int> MatchSiteLists(const SiteList& from, const SiteList& to);

struct SiteMerge {
    SiteList merged;           // parents resolved; the tree's order
    std::vector<int> ours;     // per merged entry: the entry of ours it came from, or -1
    bool differsFromTheirs;    // the file needs writing
    bool oursChanged;          // ours held changes against the base
};

// The three-way merge. Changes of ours win over changes of theirs to the
// same field; a record ours changed and theirs deleted is kept; a record
// ours deleted goes, and what theirs added under it moves up to the
// nearest folder that stays. Adding what is already there (the same
// recorder, a folder of the same name in the same place) joins the two.
SiteMerge MergeSiteLists(const SiteList& base, const SiteList& ours, const SiteList& theirs);

// Whether two records hold the same content (their numbers aside).
bool SameRecordContent(const FILE_NODE& a, const FILE_NODE& b);
