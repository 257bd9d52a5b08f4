// The probe of the run-command test, run in the run command's own Wine
// prefix: checks the archive player's window there (the picture area shows
// the sample's first picture, the title is `title`), then closes it.
// 0 when all holds; what failed is printed.
#pragma once

int RunSuiteRunProbe(const char* title);
