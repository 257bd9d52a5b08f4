#include "framework/Framework.h"

#include "support/Gtest.h"

#include "brimlet/PlayerMemoDlg.h"
#include "brimlet/PlayerTexts.h"
#include "resources/brimlet/BrimletRes.h"

#include <functional>
#include <string>

namespace {

// Runs the memo dialog modally and plays `script` on it once it is up,
// from a timer of the dialog's own message loop; the script ends the
// dialog.
struct tagMemoRun {
    CPlayerMemoDlg* dialog = nullptr;
    std::function<void(HWND dialog, HWND edit)> script;
    bool played = false;
};
tagMemoRun* g_run = nullptr;

void CALLBACK PlayScript(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (!g_run || g_run->played || !g_run->dialog->m_hWnd || !IsWindowVisible(g_run->dialog->m_hWnd))
        return;
    KillTimer(nullptr, timer);
    g_run->played = true;
    HWND dialog = g_run->dialog->m_hWnd;
    g_run->script(dialog, GetDlgItem(dialog, IDC_MEMO_EDIT));
}

INT_PTR RunMemo(CPlayerMemoDlg& dialog, std::function<void(HWND, HWND)> script)
{
    tagMemoRun run;
    run.dialog = &dialog;
    run.script = std::move(script);
    g_run = &run;
    SetTimer(nullptr, 0, 20, PlayScript);
    INT_PTR result = dialog.DoModal();
    g_run = nullptr;
    EXPECT_TRUE(run.played);
    return result;
}

std::string EditText(HWND edit)
{
    char text[512] = {};
    GetWindowTextA(edit, text, sizeof(text));
    return text;
}

std::string WindowText(HWND window)
{
    char text[128] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

// Types one character as the keyboard would deliver it to the edit.
void Type(HWND edit, char c)
{
    SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1);
}

void Type(HWND edit, const std::string& text)
{
    for (char c : text)
        Type(edit, c);
}

DWORD Caret(HWND edit)
{
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start == end ? start : 0xFFFFFFFF;
}

TEST(MemoDialog, SaveModeKeepsOneLineOfFiftyCharacters)
{
    CPlayerMemoDlg dialog;
    dialog.m_bSaveMode = true;
    std::string caption, label, button, afterEnter, afterLimit;
    DWORD caret = 0;
    INT_PTR result = RunMemo(dialog, [&](HWND dlg, HWND edit) {
        caption = WindowText(dlg);
        label = WindowText(GetDlgItem(dlg, IDC_MEMO_LABEL));
        button = WindowText(GetDlgItem(dlg, IDOK));
        Type(edit, "gate 4");
        Type(edit, '\r');  // a second line is refused
        afterEnter = EditText(edit);
        caret = Caret(edit);
        // Narrow characters, so that fifty stay on one line of the edit.
        Type(edit, std::string(60, 'i'));
        afterLimit = EditText(edit);
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(caption, static_cast<LPCSTR>(LoadPlayerText(6)));
    EXPECT_EQ(label, static_cast<LPCSTR>(LoadPlayerText(14)));
    EXPECT_EQ(button, static_cast<LPCSTR>(LoadPlayerText(39)));
    EXPECT_EQ(afterEnter, "gate 4");
    EXPECT_EQ(caret, 6u);
    EXPECT_EQ(afterLimit, "gate 4" + std::string(44, 'i'));
    EXPECT_EQ(std::string(static_cast<LPCSTR>(dialog.m_strMemo)), afterLimit);
}

TEST(MemoDialog, PrintModeLinesStayBelowSixtySixCharactersAndFiveLines)
{
    CPlayerMemoDlg dialog;
    std::string caption, afterLong, afterEnters;
    DWORD caret = 0;
    INT_PTR result = RunMemo(dialog, [&](HWND dlg, HWND edit) {
        caption = WindowText(dlg);
        Type(edit, std::string(70, 'i'));  // the 66th character is refused
        afterLong = EditText(edit);
        caret = Caret(edit);
        for (int line = 2; line <= 6; ++line) {
            Type(edit, '\r');
            Type(edit, std::to_string(line));
        }
        afterEnters = EditText(edit);
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(caption, static_cast<LPCSTR>(LoadPlayerText(7)));
    EXPECT_EQ(afterLong, std::string(65, 'i'));
    EXPECT_EQ(caret, 65u);
    // Enter starts new lines up to five; the sixth Enter is refused, its
    // digit joins the fifth line.
    EXPECT_EQ(afterEnters, std::string(65, 'i') + "\r\n2\r\n3\r\n4\r\n56");
    EXPECT_EQ(std::string(static_cast<LPCSTR>(dialog.m_strMemo)), afterEnters);
}

TEST(MemoDialog, ClosingWithoutOkLeavesNoMemo)
{
    CPlayerMemoDlg dialog;
    INT_PTR result = RunMemo(dialog, [&](HWND dlg, HWND edit) {
        Type(edit, "not kept");
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(dialog.m_strMemo.IsEmpty());
}

TEST(MemoDialog, PastedTextIsCheckedAsTyped)
{
    CPlayerMemoDlg dialog;
    dialog.m_bSaveMode = true;
    std::string afterPaste;
    RunMemo(dialog, [&](HWND dlg, HWND edit) {
        Type(edit, "one");
        SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("\r\ntwo"));
        afterPaste = EditText(edit);
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(afterPaste, "one");
    EXPECT_EQ(std::string(static_cast<LPCSTR>(dialog.m_strMemo)), "one");
}

// A memo longer than 335 characters (only text put in from outside gets
// past the edit's limit) is refused on OK with the framework's message;
// the dialog stays open until the memo is short enough.
struct tagRefusalRun {
    HWND memo = nullptr;
    std::string message;
    bool answered = false;
};
tagRefusalRun* g_refusal = nullptr;

BOOL CALLBACK AnswerRefusal(HWND window, LPARAM)
{
    char cls[32] = {};
    GetClassNameA(window, cls, sizeof(cls));
    if (window == g_refusal->memo || !IsWindowVisible(window) || std::string(cls) != "#32770")
        return TRUE;
    char text[256] = {};
    GetDlgItemTextA(window, 0xFFFF, text, sizeof(text));
    g_refusal->message = text;
    g_refusal->answered = true;
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    // Then a memo within the limit, and OK again.
    HWND edit = GetDlgItem(g_refusal->memo, IDC_MEMO_EDIT);
    SetWindowTextA(edit, "short");
    PostMessageA(g_refusal->memo, WM_COMMAND, IDOK, 0);
    return FALSE;
}

void CALLBACK WatchRefusal(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (!g_refusal || g_refusal->answered)
        return;
    EnumThreadWindows(GetCurrentThreadId(), AnswerRefusal, 0);
    if (g_refusal->answered)
        KillTimer(nullptr, timer);
}

TEST(MemoDialog, AMemoLongerThanItsLimitIsRefusedOnOk)
{
    CPlayerMemoDlg dialog;
    tagRefusalRun refusal;
    g_refusal = &refusal;
    INT_PTR result = RunMemo(dialog, [&](HWND dlg, HWND edit) {
        refusal.memo = dlg;
        SetWindowTextA(edit, std::string(336, 'm').c_str());
        SetTimer(nullptr, 0, 20, WatchRefusal);
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    g_refusal = nullptr;
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(refusal.answered);
    EXPECT_NE(refusal.message.find("335"), std::string::npos) << refusal.message;
    EXPECT_EQ(std::string(static_cast<LPCSTR>(dialog.m_strMemo)), "short");
}

}  // namespace
