// The configuration program's frame made in the test's process as the
// program makes it (its resources linked into the test), with a scripted
// left pane, and helpers to look at what it shows.
#pragma once

#include "framework/Framework.h"

#include "support/DialogAnswerer.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include "resources/tessaly/TessalyRes.h"
#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"
#include "tessaly/shell/MainFrame.h"
#include "tests/tessaly/shell/ScriptedPane.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// A bound for a stuck test, never a timing check.
constexpr DWORD kTessalyBound = 20000;

// A window's whole picture, caption and borders included.
class CWholeWindowCapture {
public:
    // GetWindowDC covers the caption and borders, which a client-area DC would leave out, so the
    // size comes from GetWindowRect to match it. If the window is already gone the method returns
    // false before touching the members that hold the pixels, and an earlier picture stays
    // readable.
    bool Capture(HWND window)
    {
        RECT rect;
        if (!::GetWindowRect(window, &rect))
            return false;
        m_width = rect.right - rect.left;
        m_height = rect.bottom - rect.top;
        HDC source = ::GetWindowDC(window);
        HDC memory = ::CreateCompatibleDC(source);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = m_width;
        // A negative height makes the bitmap top-down, so row 0 is the window's top row and Pixel
        // can index with y directly.
        info.bmiHeader.biHeight = -m_height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        const BOOL copied = ::BitBlt(memory, 0, 0, m_width, m_height, source, 0, 0, SRCCOPY);
        ::GdiFlush();
        // The bits belong to the bitmap and go with DeleteObject, so they are copied out first. At
        // 32 bits a pixel the rows have no padding, which lets width times height values be taken
        // in one run.
        m_pixels.assign(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + m_width * m_height);
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        ::ReleaseDC(window, source);
        return copied != FALSE;
    }
    // A point outside the picture reads as black, and so does every point before the first
    // Capture. Where black is the expected colour, check Width and Height too.
    COLORREF Pixel(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return RGB(0, 0, 0);
        // The bitmap keeps red in the high byte of the three and COLORREF keeps it in the low one,
        // so the bytes are swapped: 0x00FF8000 becomes RGB(255, 128, 0).
        const DWORD p = m_pixels[static_cast<size_t>(y) * m_width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<DWORD> m_pixels;
};

// Every message box seen, in order, answered by a thread of the test: the
// settings pages' save question with the answer set (OK at first), every
// other box with OK.
class CBoxLog {
public:
    CBoxLog()
        : m_answerer([this](HWND w) {
              // Class #32770 is shared by all standard dialogs. The item 0xFFFF, a message box's
              // text, tells a box from the others, which are left unanswered.
              if (ClassOf(w) != "#32770" || !::GetDlgItem(w, 0xFFFF))
                  return false;
              SeenBox box = CDialogAnswerer::ReadBox(w);
              int answer = IDOK;
              {
                  // The text is logged before the button is pressed, so code resuming after its
                  // box closes already finds it in Texts. The lock ends before Press, so the test
                  // can read the log meanwhile.
                  std::lock_guard<std::mutex> hold(m_lock);
                  m_texts.push_back(box.text);
                  if (box.text == "Do you want to save your settings?")
                      answer = m_saveAnswer;
              }
              CDialogAnswerer::Press(w, answer);
              return true;
          })
    {
    }
    // Returns a copy, since the answering thread may add to the list at any moment.
    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_texts;
    }
    size_t Count() { return Texts().size(); }
    // Takes effect for boxes read after the call, so set it before the step that brings up the
    // question.
    void SetSaveAnswer(int answer)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_saveAnswer = answer;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_texts;
    int m_saveAnswer = IDOK;
    // Declared last so that the lock, the texts and the answer its callback uses are built before
    // it and destroyed after it.
    CDialogAnswerer m_answerer;
};

class TessalyFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AfxSocketInit()) << "as the program's start-up does";
        CConfigView::s_bEndProcessOnDestroy = false;
        // Must be set before LoadFrame builds the panes; CScriptedPane::Current is read only
        // afterwards.
        CMainFrame::s_pLeftPaneClass = RUNTIME_CLASS(CScriptedPane);
        // The session globals outlive a test, so they are cleared before a new frame can see what
        // the last test left.
        std::memset(&g_SessionDevice, 0, sizeof(g_SessionDevice));
        g_SessionPassword.Empty();
        g_CfgErrorPending = false;
        g_CfgErrorCode = 0;
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr, nullptr));
        // The handle is kept beside the pointer because the frame object deletes itself with its
        // window; TearDown can still test the handle when the pointer no longer leads anywhere.
        hFrame = frame->m_hWnd;
        frame->SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        frame->SetWindowText("Tessaly");
        frame->ShowWindow(SW_SHOW);
        frame->UpdateWindow();
        pane = CScriptedPane::Current();
        view = frame->GetConfigView();
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        if (::IsWindow(hFrame))
            ::DestroyWindow(hFrame);  // the frame deletes itself
        AfxDeleteTempObjects();
    }

    // Runs the message loop until the condition holds.
    bool Pump(const std::function<bool()>& condition, DWORD bound = kTessalyBound)
    {
        return PumpUntil(condition, bound);
    }

    static std::string Text(HWND window) { return TextOf(window); }
    std::string ViewItemText(int id) { return Text(::GetDlgItem(view->m_hWnd, id)); }

    CMainFrame* frame = nullptr;
    HWND hFrame = nullptr;
    CScriptedPane* pane = nullptr;
    CConfigView* view = nullptr;
};

// A recorder as the device tree reports it.
inline DVR_SELECT_INFO MakeRecorder(uint32_t address, uint32_t settingsPort, const char* name = "Shop floor")
{
    DVR_SELECT_INFO record = {};
    // The record starts zeroed and one byte less than the field is copied, so a name that is too
    // long is cut and still ends in a zero.
    std::strncpy(record.name, name, sizeof(record.name) - 1);
    std::strncpy(record.model, "DVR-16A", sizeof(record.model) - 1);
    std::strncpy(record.swVersion, "2.1.4", sizeof(record.swVersion) - 1);
    std::strncpy(record.serial, "SN0001", sizeof(record.serial) - 1);
    // Stored as passed, with no change of byte order.
    record.ip = address;
    const uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    std::memcpy(record.mac, mac, sizeof(mac));
    record.port2 = 8403;
    record.port1 = 8402;
    // Only port3 takes the caller's port; the other two stay fixed at 8402 and 8403.
    record.port3 = settingsPort;
    record.fromFile = 1;
    record.listNo = 4;
    return record;
}
