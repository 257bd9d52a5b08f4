// The run-command test's program: the test itself, or with "--probe TITLE"
// its probe in the run command's prefix.
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "tests/brimlet/SuiteRunProbe.h"

#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--probe") == 0)
        return RunSuiteRunProbe(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
