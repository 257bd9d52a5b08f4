// The site-file sharing test, and the workers it starts as processes of
// this program.
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "tests/tessaly/shell/SiteSharingWorker.h"

#include <cstring>

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], kSiteWorkerSwitch) == 0)
        return RunSiteWorker(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
