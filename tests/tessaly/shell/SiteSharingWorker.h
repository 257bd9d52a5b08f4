// One program's part in the site-file sharing test: a site tree in a hidden
// window of this process (the configuration program's device list, or the
// site explorer's tree) that adds, renames, moves and deletes recorders and
// adds folders in the shared site file, through the tree's own commands.
// The test starts two of them as processes of its own program.
#pragma once

#include <string>
#include <vector>

// The command-line switch that makes the test program a worker:
//   --site-worker ROLE FOLDER COUNT
// ROLE "config" (the configuration program's form) or "explorer".
constexpr const char* kSiteWorkerSwitch = "--site-worker";

int RunSiteWorker(int argc, char** argv);

// What a worker of a role leaves in the file after `count` steps: each
// recorder and folder as "FOLDER/NAME" or "NAME" (under the root).
std::vector<std::string> SiteWorkerResult(const std::string& role, int count);
// The prefix of a role's names ("C" or "E").
std::string SiteWorkerPrefix(const std::string& role);
