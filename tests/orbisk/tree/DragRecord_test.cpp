// The record lent with WM_BEGIN_DRAG may carry the slot-0 password; it is
// zeroed before its block goes back to the heap. The blocks of the
// record's size are seen on their way back through this program's
// operator delete.
#include "framework/Framework.h"

#include "orbisk/ExploreMessages.h"
#include "support/Gtest.h"
#include "tests/orbisk/tree/SiteTreeBench.h"

#include <cstdlib>
#include <cstring>

namespace {

uint8_t g_lastRecordSized[sizeof(tagDVrNodeInfo)];
int g_recordSizedFrees = 0;

}  // namespace

void operator delete(void* p, std::size_t size) noexcept
{
    if (p && size == sizeof(tagDVrNodeInfo)) {
        std::memcpy(g_lastRecordSized, p, sizeof g_lastRecordSized);
        ++g_recordSizedFrees;
    }
    std::free(p);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

namespace {

TEST(DragRecord, ThePasswordItCarriedIsZeroedBeforeTheBlockIsFreed)
{
    CSiteTreeBench bench;
    ASSERT_TRUE(bench.Create(true));
    CTreeTestGrid& grid = bench.grid;
    CTreeItem* folder = bench.AddFolder(grid.userRoot, "Folder");
    CTreeItem* cam = bench.AddRecorder(grid.userRoot, "Cam", 0x0A000001, 1, "SN1");
    SetField(cam->data->login0.user, sizeof cam->data->login0.user, "admin");
    std::memcpy(cam->data->login0.password, "0123456789abcdef", 16);
    bench.ShowAll();

    const int freesBefore = g_recordSizedFrees;
    bench.Drag(bench.Row(cam), bench.LabelPoint(bench.Row(folder)));
    const tagOwnerMessage* drag = bench.host.Last(WM_BEGIN_DRAG);
    ASSERT_NE(drag, nullptr);
    // The owner saw the whole password during the call.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(drag->record.data() + 326), 16), "0123456789abcdef");
    EXPECT_EQ(drag->record[342], 1);
    ASSERT_GT(g_recordSizedFrees, freesBefore) << "the record's block went back";
    uint8_t zero[16] = {};
    EXPECT_EQ(std::memcmp(g_lastRecordSized + 326, zero, 16), 0) << "no password left in freed memory";
}

}  // namespace
