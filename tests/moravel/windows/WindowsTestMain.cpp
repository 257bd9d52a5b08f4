// The tests of the Windows side, and the window peer that they start as a
// second process: a top-level window with a given title that records every
// WM_COPYDATA it receives.
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "tests/moravel/windows/NoticePeer.h"

int main(int argc, char** argv)
{
    if (argc >= 2 && strcmp(argv[1], kNoticePeerSwitch) == 0)
        return RunNoticePeer(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
