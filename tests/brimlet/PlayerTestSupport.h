// Support for the tests of the player's windows in this process: an
// answerer of the dialogs and menus the program puts up while the test's
// own thread sits in their modal loops, and a fixture with the real main
// window and archives made for the tests.
#pragma once

#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/DialogAnswerer.h"
#include "support/WindowCapture.h"

#include "brimlet/PBNetCtrl.h"
#include "brimlet/PlayerControlDlg.h"
#include "brimlet/PlayerTexts.h"
#include "brimlet/PlayerWnd.h"
#include "brimlet/PlayerWnd.h"
#include "brimlet/VideoDlg.h"
#include "resources/brimlet/BrimletRes.h"
#include "tests/moravel/media/MediaTestSupport.h"
#include "tools/sample_archive/SampleArchive.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The menu items as "text" with "*" in front when checked; a submenu's
// items follow its own entry as "text>item1|item2".
inline std::vector<std::string> ReadMenu(HMENU menu)
{
    std::vector<std::string> items;
    int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[64] = {};
        ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof(text), MF_BYPOSITION);
        UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        std::string item = std::string((state & MF_CHECKED) ? "*" : "") + text;
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            std::vector<std::string> inner = ReadMenu(sub);
            item += ">";
            for (size_t k = 0; k < inner.size(); ++k)
                item += (k ? "|" : "") + inner[k];
        }
        items.push_back(item);
    }
    return items;
}

// The real frame, main view, control panel and video dialog, with every
// dialog and menu they show answered: message boxes are read and closed
// with OK, the password prompt takes the next scripted answer ("" cancels),
// the open-file dialog is read and cancelled, pop-up menus are read and
// closed.
class PlayerWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new CScratchFolder;
        SampleArchiveSpec spec;
        spec.seconds = 3;
        spec.channels = 1;
        spec.audio = false;
        spec.videoMark = true;
        s_written = WriteSampleArchive(s_folder->Win().c_str(), "one.dv4", spec);
        spec.channels = 2;
        s_written |= WriteSampleArchive(s_folder->Win().c_str(), "two.dv4", spec);
        spec.channels = 1;
        spec.password = "pw";
        s_written |= WriteSampleArchive(s_folder->Win().c_str(), "locked.dv4", spec);
        // Not an archive at all.
        HANDLE f = ::CreateFileA(s_folder->Win("broken.dv4").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        if (f == INVALID_HANDLE_VALUE || !::WriteFile(f, "not an archive", 14, &written, nullptr))
            s_written = -1;
        if (f != INVALID_HANDLE_VALUE)
            ::CloseHandle(f);
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    void SetUp() override
    {
        ASSERT_EQ(s_written, 0);
        g_strProgramTitle = "Brimlet";
        g_nLanguageOffset = 1000;
        g_strPendingPath.Empty();
        answerer = std::make_unique<CDialogAnswerer>([this](HWND w) { return Answer(w); });
        frame = NewPlayerFrame();
        ASSERT_TRUE(frame->CreateFrame(g_strProgramTitle));
        // No archive is asked for until a test wants one.
        MSG msg;
        while (::PeekMessageA(&msg, PlayerViewOf(frame)->m_hWnd, WM_PLAYER_OPEN, WM_PLAYER_OPEN, PM_REMOVE)) {
        }
        ::SetWindowPos(frame->m_hWnd, nullptr, kX, kY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        view = PlayerViewOf(frame);
        panel = view->ControlPanel();
        video = view->Video();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(video, nullptr);
    }
    void TearDown() override
    {
        if (frame) {
            if (frame->m_hWnd)
                frame->DestroyWindow();
            delete frame;
        }
        answerer.reset();
        g_strPendingPath.Empty();
        AfxDeleteTempObjects();
    }

    // Runs on the answerer's thread. Reading another thread's window sends
    // it messages: everything is read before the lock is taken, so that a
    // test thread waiting for the lock never holds up a read.
    bool Answer(HWND w)
    {
        std::string cls = ClassOf(w);
        if (cls == "#32768") {
            auto menu = reinterpret_cast<HMENU>(::SendMessageA(w, MN_GETHMENU, 0, 0));
            std::vector<std::string> items = ReadMenu(menu);
            {
                // Recorded before the menu ends: the test reads the record as
                // soon as its call that showed the menu returns.
                std::lock_guard<std::mutex> hold(lock);
                menus.push_back(items);
            }
            ::EndMenu();
            return true;
        }
        std::string caption = TextOf(w);
        if (caption == "Backup File Login") {
            std::string answer;
            {
                std::lock_guard<std::mutex> hold(lock);
                if (!passwords.empty()) {
                    answer = passwords.front();
                    passwords.erase(passwords.begin());
                }
                ++prompts;
            }
            if (answer.empty()) {
                CDialogAnswerer::Press(w, IDCANCEL);
            } else {
                ::SetDlgItemTextA(w, IDC_PASSWORD, answer.c_str());
                CDialogAnswerer::Press(w, IDOK);
            }
            return true;
        }
        if (caption == "Brimlet") {
            SeenBox box = CDialogAnswerer::ReadBox(w);
            CDialogAnswerer::Press(w, IDOK);
            std::lock_guard<std::mutex> hold(lock);
            boxes.push_back(box);
            return true;
        }
        if (caption == "About Brimlet") {
            bool version = ::FindWindowExA(w, nullptr, "Static", "Brimlet Version 1.23") != nullptr;
            CDialogAnswerer::Press(w, IDOK);
            std::lock_guard<std::mutex> hold(lock);
            aboutBoxes.push_back(version);
            return true;
        }
        // The open dialog, known by its file name box and its file types
        // list: its caption is Wine's own text, in the user's language.
        HWND nameBox = ::GetDlgItem(w, 0x47c);  // a combo box (cmb13)
        if (!nameBox)
            nameBox = ::GetDlgItem(w, 0x480);  // or an edit (edt1)
        HWND types = ::GetDlgItem(w, 0x470);  // the file types list
        if (nameBox && types) {
            char name[MAX_PATH] = {};
            ::GetWindowTextA(nameBox, name, sizeof(name));
            char type[128] = {};
            ::SendMessageA(types, CB_GETLBTEXT, ::SendMessageA(types, CB_GETCURSEL, 0, 0),
                           reinterpret_cast<LPARAM>(type));
            CDialogAnswerer::Press(w, IDCANCEL);
            std::lock_guard<std::mutex> hold(lock);
            openDialogs.push_back({name, type});
            return true;
        }
        return false;
    }

    std::vector<SeenBox> Boxes()
    {
        std::lock_guard<std::mutex> hold(lock);
        return boxes;
    }
    size_t BoxCount()
    {
        std::lock_guard<std::mutex> hold(lock);
        return boxes.size();
    }

    HWND Item(int id) const { return ::GetDlgItem(panel->m_hWnd, id); }
    bool Enabled(int id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }
    // Opens the archive as the command line would and waits until the
    // playback thread has its range (the play button comes alive).
    bool Open(const std::string& name)
    {
        g_strPendingPath = s_folder->Win(name).c_str();
        view->PostMessage(WM_PLAYER_OPEN);
        return PumpUntil([&] { return Enabled(IDC_PLAY) && view->Engine(); }, 30000);
    }
    // Idle: no playback thread, the panel's controls off, the program's
    // title back on the label.
    bool Idle() const
    {
        return !view->Engine() && !Enabled(IDC_PLAY) &&
               std::string(view->TitleLabel().GetText()) == "    " + std::string(static_cast<LPCSTR>(g_strProgramTitle));
    }
    // Until the message has left the view's queue (its handler has run).
    bool Handled(UINT message)
    {
        return PumpUntil([&] {
            MSG msg;
            return !::PeekMessageA(&msg, view->m_hWnd, message, message, PM_NOREMOVE);
        });
    }
    bool Pending(UINT message)
    {
        MSG msg;
        return ::PeekMessageA(&msg, view->m_hWnd, message, message, PM_NOREMOVE) != FALSE;
    }
    void Click(int id)
    {
        panel->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
    }
    // The button has the bitmap `id` as its up picture.
    bool ButtonShows(int button, UINT id)
    {
        auto* b = static_cast<CBitmapButton*>(CWnd::FromHandlePermanent(Item(button)));
        return b && SameBits(static_cast<HBITMAP>(b->m_bitmap.GetSafeHandle()), id);
    }
    bool OpenButtonShows(UINT id) { return ButtonShows(IDC_OPEN, id); }
    static std::vector<DWORD> Bits(HBITMAP bitmap)
    {
        BITMAP info = {};
        if (!bitmap || !::GetObjectA(bitmap, sizeof(info), &info))
            return {};
        BITMAPINFO header = {};
        header.bmiHeader.biSize = sizeof(header.bmiHeader);
        header.bmiHeader.biWidth = info.bmWidth;
        header.bmiHeader.biHeight = -info.bmHeight;
        header.bmiHeader.biPlanes = 1;
        header.bmiHeader.biBitCount = 32;
        std::vector<DWORD> rows(static_cast<size_t>(info.bmWidth) * info.bmHeight);
        HDC screen = ::GetDC(nullptr);
        int lines = ::GetDIBits(screen, bitmap, 0, info.bmHeight, rows.data(), &header, DIB_RGB_COLORS);
        ::ReleaseDC(nullptr, screen);
        return lines == info.bmHeight ? rows : std::vector<DWORD>();
    }
    static bool SameBits(HBITMAP shown, UINT id)
    {
        HBITMAP wanted = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
        std::vector<DWORD> a = Bits(shown), b = Bits(wanted);
        if (wanted)
            ::DeleteObject(wanted);
        return !a.empty() && a == b;
    }

    static constexpr int kX = 300;
    static constexpr int kY = 300;
    inline static CScratchFolder* s_folder = nullptr;
    inline static int s_written = -1;

    CMainFrame* frame = nullptr;
    CPlayerWnd* view = nullptr;
    CPlayerControlDlg* panel = nullptr;
    CVideoDlg* video = nullptr;
    std::unique_ptr<CDialogAnswerer> answerer;

    std::mutex lock;  // what the answerer saw, and the scripted passwords
    std::vector<SeenBox> boxes;
    std::vector<std::vector<std::string>> menus;
    std::vector<std::pair<std::string, std::string>> openDialogs;  // file name, file type
    std::vector<std::string> passwords;
    int prompts = 0;
    std::vector<bool> aboutBoxes;  // each with its version text or not
};
