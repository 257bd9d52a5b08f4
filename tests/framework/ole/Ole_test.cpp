/*
 * Tests the OLE clipboard and drag and drop with text held in global memory blocks. A
 * COleDataSource offers the text; it is read back through COleDataObject, through the plain Win32
 * clipboard calls and by the xclip program. In the drag tests DoDragDrop keeps asking
 * CScriptedDrop how to go on, and that moves the pointer and watches the counters of a
 * CRecordingTarget to decide when to drop. OLE is started once for the suite on the test's thread
 * and ended after the last test.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/UnixCommand.h"
#include "support/WindowCapture.h"
#include "tests/framework/window/TestWindows.h"

#include <cstring>
#include <string>

namespace {

// Text in moveable, shared, zeroed global memory, as the grid copies it.
HGLOBAL GlobalText(const char* text)
{
    // One more than the length, so that the terminating zero that CF_TEXT readers look for is
    // copied too. "refused", for instance, takes 8 bytes.
    size_t size = std::strlen(text) + 1;
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, size);
    std::memcpy(::GlobalLock(memory), text, size);
    ::GlobalUnlock(memory);
    return memory;
}

std::string TextOf(HGLOBAL memory)
{
    // A marker instead of an empty string, so that a failed comparison tells missing data from
    // empty text.
    if (!memory)
        return "<none>";
    const char* text = static_cast<const char*>(::GlobalLock(memory));
    // The block may be larger than was asked for, so the copy ends at the terminator, or at the
    // end of the block if there is none.
    std::string copy(text, strnlen(text, ::GlobalSize(memory)));
    ::GlobalUnlock(memory);
    return copy;
}

// The clipboard's text as a reader that knows nothing of OLE reads it.
std::string PlainClipboardText()
{
    std::string text = "<none>";
    if (!::OpenClipboard(nullptr))
        return text;
    // The handle belongs to the clipboard: it isn't freed here, and its text is copied before the
    // clipboard is closed.
    if (HANDLE data = ::GetClipboardData(CF_TEXT))
        text = TextOf(data);
    ::CloseClipboard();
    return text;
}

std::string ClipboardTextThroughOle()
{
    COleDataObject data;
    if (!data.AttachClipboard() || !data.IsDataAvailable(CF_TEXT))
        return "<none>";
    // This block is the caller's own, unlike the one from GetClipboardData, so it is freed once
    // the text is copied.
    HGLOBAL copy = data.GetGlobalData(CF_TEXT);
    std::string text = TextOf(copy);
    ::GlobalFree(copy);
    return text;
}

void CopyToClipboard(const char* text)
{
    // On the heap because the clipboard goes on using it after this function has returned.
    auto* source = new COleDataSource;
    // The source takes over the memory block, so it isn't freed here.
    source->CacheGlobalData(CF_TEXT, GlobalText(text));
    source->SetClipboard();  // the clipboard owns it now
}

// Thread procedure that copies the OLE flag of the thread it runs on into the BOOL behind its
// argument.
DWORD WINAPI ReadOleRecord(LPVOID result)
{
    *static_cast<BOOL*>(result) = AfxGetThreadState()->m_bNeedTerm;
    return 0;
}

class Ole : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(AfxOleInit()); }
    static void TearDownTestSuite() { AfxOleTerm(); }
    void TearDown() override { AfxDeleteTempObjects(); }
};

TEST_F(Ole, InitialisationIsRecordedForTheThread)
{
    EXPECT_TRUE(AfxGetThreadState()->m_bNeedTerm);
    EXPECT_TRUE(AfxOleInit()) << "a second call finds it done";
    // Starts TRUE, so the FALSE expected below must come from the other thread.
    BOOL other = TRUE;
    HANDLE thread = ::CreateThread(nullptr, 0, &ReadOleRecord, &other, 0, nullptr);
    ASSERT_TRUE(thread);
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    EXPECT_FALSE(other) << "another thread has a record of its own";
}

TEST_F(Ole, CopiedTextComesBackThroughTheClipboard)
{
    // The grid's copy of a 2 x 2 selection.
    const char copied[] = "a\t \nc\td";
    CopyToClipboard(copied);
    EXPECT_EQ(ClipboardTextThroughOle(), copied);
    EXPECT_EQ(PlainClipboardText(), copied);

    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    // Only text was put on the clipboard, so another format must be reported as absent, and asking
    // for it anyway must give null.
    EXPECT_FALSE(data.IsDataAvailable(CF_BITMAP));
    EXPECT_EQ(data.GetGlobalData(CF_BITMAP), nullptr);
    bool textOffered = false;
    FORMATETC format = {};
    // Starts the enumeration from the beginning; GetNextFormat then steps through the formats
    // until none is left.
    data.BeginEnumFormats();
    while (data.GetNextFormat(&format))
        textOffered = textOffered || format.cfFormat == CF_TEXT;
    EXPECT_TRUE(textOffered);

    // A second copy replaces the first.
    CopyToClipboard("second");
    EXPECT_EQ(ClipboardTextThroughOle(), "second");
}

TEST_F(Ole, CopiedTextReachesOtherProgramsAndTheirsComesBack)
{
    // Run first, so that a missing tool fails with a clear message and not as a clipboard
    // mismatch.
    std::string version = RunUnixCommand("xclip -version");
    ASSERT_NE(version.find("xclip"), std::string::npos) << "xclip is missing: ./suite installs it";

    CopyToClipboard("copied 1,2\n3");
    // Rendered now: the X side then reads without this thread's help.
    COleDataSource::FlushClipboard();
    std::string seen;
    // Polls, since the text may take a while to reach the other side. The last text read is kept
    // in seen for the failure message.
    EXPECT_TRUE(PumpUntil([&] {
        seen = RunUnixCommand("xclip -o -selection clipboard");
        return seen == "copied 1,2\n3";
    })) << "xclip read '" << seen << "'";

    // xclip serves its text until another owner takes the clipboard.
    RunUnixCommand("printf 'from another program' | xclip -i -selection clipboard >/dev/null");
    EXPECT_TRUE(PumpUntil([&] {
        seen = ClipboardTextThroughOle();
        return seen == "from another program";
    })) << "read '" << seen << "'";
    CopyToClipboard("taken back");
    COleDataSource::FlushClipboard();
}

// A drop target that records what it was told.
class CRecordingTarget : public COleDropTarget {
public:
    DROPEFFECT answer = DROPEFFECT_COPY;
    int enters = 0;
    int overs = 0;
    int leaves = 0;
    int drops = 0;
    std::string droppedText;
    // Lies outside any client area, so a point that was never recorded can't pass for the middle
    // of the window.
    CPoint lastPoint{-1, -1};

    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint point) override
    {
        ++enters;
        lastPoint = point;
        // Text is checked only on entering; OnDragOver gives the plain answer after that.
        return data->IsDataAvailable(CF_TEXT) ? answer : DROPEFFECT_NONE;
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint point) override
    {
        ++overs;
        lastPoint = point;
        return answer;
    }
    void OnDragLeave(CWnd*) override { ++leaves; }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint point) override
    {
        ++drops;
        lastPoint = point;
        // A global block of the target's own, freed after its text has been copied.
        HGLOBAL text = data->GetGlobalData(CF_TEXT);
        droppedText = TextOf(text);
        ::GlobalFree(text);
        return TRUE;
    }
};

// Moves the pointer onto the target and drops once the target has seen it
// move over; gives up after a while.
class CScriptedDrop : public COleDropSource {
public:
    // Keeps only references, so the window and the recorder must outlive the drag.
    CScriptedDrop(CWnd& target, const CRecordingTarget& recorder) : m_target(target), m_recorder(recorder) {}
    int calls = 0;

    SCODE QueryContinueDrag(BOOL, DWORD) override
    {
        // Tested first, so that a drag the target never notices still ends: the 401st call cancels
        // it.
        if (++calls > 400)
            return DRAGDROP_S_CANCEL;
        // Two moves over the target show that it is tracked as well as entered. Until then each
        // call puts the pointer back on the middle of the window.
        if (m_recorder.overs >= 2)
            return DRAGDROP_S_DROP;
        CRect client;
        m_target.GetClientRect(&client);
        CPoint middle = client.CenterPoint();
        // SetCursorPos takes screen coordinates, while the target is expected to report client
        // ones.
        m_target.ClientToScreen(&middle);
        ::SetCursorPos(middle.x, middle.y);
        return S_OK;
    }

private:
    CWnd& m_target;
    const CRecordingTarget& m_recorder;
};

TEST_F(Ole, DropTargetGetsEnterOverAndDropOfAnInProcessDrag)
{
    CWnd window;
    ASSERT_TRUE(window.CreateEx(WS_EX_TOPMOST, nullptr, "drop here", WS_POPUP | WS_VISIBLE | WS_BORDER, 100, 100,
                                200, 150, nullptr, nullptr));
    window.UpdateWindow();
    CRecordingTarget target;
    ASSERT_TRUE(target.Register(&window));
    // The failed second registration must leave the first in force, as the drag below depends on
    // it.
    EXPECT_FALSE(target.Register(&window)) << "once per window";

    COleDataSource source;
    source.CacheGlobalData(CF_TEXT, GlobalText("dragged text"));
    CScriptedDrop dropper(window, target);
    // Copy and move are both offered; the target answers copy, and that alone must come back as
    // the effect.
    DROPEFFECT effect = source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, &dropper);

    EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_COPY));
    EXPECT_EQ(target.enters, 1);
    // Follows from the dropper's rule: it doesn't ask for the drop before the second move.
    EXPECT_GE(target.overs, 2);
    EXPECT_EQ(target.drops, 1);
    EXPECT_EQ(target.leaves, 0) << "a drop is no leave";
    EXPECT_EQ(target.droppedText, "dragged text");
    CRect client;
    window.GetClientRect(&client);
    // The middle is near (99, 74) in client coordinates but near (200, 175) on the screen, so a
    // point left unconverted would miss by far more than the one pixel allowed.
    EXPECT_LE(std::abs(target.lastPoint.x - client.CenterPoint().x), 1) << "points in client coordinates";
    EXPECT_LE(std::abs(target.lastPoint.y - client.CenterPoint().y), 1);
    window.DestroyWindow();
}

TEST_F(Ole, RefusedDragIsNotDropped)
{
    CWnd window;
    ASSERT_TRUE(window.CreateEx(WS_EX_TOPMOST, nullptr, "no drops", WS_POPUP | WS_VISIBLE | WS_BORDER, 120, 120,
                                200, 150, nullptr, nullptr));
    CRecordingTarget target;
    // Set before the drag, so that both entering and moving over are answered with a refusal.
    target.answer = DROPEFFECT_NONE;
    ASSERT_TRUE(target.Register(&window));
    COleDataSource source;
    source.CacheGlobalData(CF_TEXT, GlobalText("refused"));
    CScriptedDrop dropper(window, target);
    EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY, &dropper), static_cast<DROPEFFECT>(DROPEFFECT_NONE));
    // Shows that the dropper did ask for the drop and didn't just reach its call limit; the
    // refusal is what kept OnDrop from being called.
    EXPECT_GE(target.overs, 2);
    EXPECT_EQ(target.drops, 0);
    window.DestroyWindow();
}

TEST_F(Ole, TargetIsRevokedWhenItsWindowGoes)
{
    // Declared outside the block so that it outlives the window it is registered for.
    CRecordingTarget target;
    {
        CWnd window;
        ASSERT_TRUE(window.CreateEx(0, nullptr, "short-lived", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
        ASSERT_TRUE(target.Register(&window));
        EXPECT_EQ(target.GetRegisteredWindow(), window.m_hWnd);
        window.DestroyWindow();
    }
    // Destroying the window must clear the registration by itself, since the test makes no call to
    // revoke it.
    EXPECT_EQ(target.GetRegisteredWindow(), nullptr);
    CWnd next;
    ASSERT_TRUE(next.CreateEx(0, nullptr, "next", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    EXPECT_TRUE(target.Register(&next)) << "free to serve another window";
    next.DestroyWindow();
}

}  // namespace
