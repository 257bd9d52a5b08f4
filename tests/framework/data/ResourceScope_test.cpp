// Resource lookup: every kind of resource comes from the scoped module
// first, then the language module, then the program; scopes belong to one
// thread; a window and a thread keep the scope they were made in.
#include "framework/Framework.h"
#include "framework/data/Language.h"

#include "framework/TestThreads.h"
#include "framework/data/scope/ScopeTestResource.h"
#include "support/Gtest.h"

#include <atomic>
#include <string>

namespace {

// The two resource modules of these tests, loaded once.
HINSTANCE LibraryModule()
{
    // Loaded as data, so none of the module's code runs and it serves for resources alone. The
    // handle is kept until the process ends. A failed load is kept as null too, which is why tests
    // assert on it before they open a scope.
    static HINSTANCE module = ::LoadLibraryExA("scope_library_res.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return module;
}

HINSTANCE LanguageModule()
{
    static HINSTANCE module = ::LoadLibraryExA("scope_language_res.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return module;
}

// Each loader names the module its resource came from ("" when none has it).
std::string StringFrom(UINT id)
{
    CString text;
    // The result can be ignored: a failed load leaves the text empty, which is the answer for
    // "none has it".
    text.LoadString(id);
    return static_cast<LPCSTR>(text);
}

std::string BitmapFrom(UINT id)
{
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(id))
        return "";
    BITMAP info = {};
    bitmap.GetBitmap(&info);
    // The three modules hold the same bitmap number in different widths, so the width tells them
    // apart. An unexpected one is returned as text and shows up in the failure message.
    switch (info.bmWidth) {
    case 3: return "library";
    case 5: return "language";
    case 7: return "program";
    default: return "width " + std::to_string(info.bmWidth);
    }
}

std::string MenuFrom(UINT id)
{
    CMenu menu;
    if (!menu.LoadMenu(id))
        return "";
    // Zeroed, so a menu without the item gives an empty string rather than stray bytes.
    char text[32] = {};
    ::GetMenuStringA(menu.m_hMenu, ID_MENU_ITEM, text, sizeof(text), MF_BYCOMMAND);
    return text;
}

std::string DialogFrom(UINT id)
{
    CDialog dialog;
    if (!dialog.Create(id, nullptr))
        return "";
    CString caption;
    dialog.GetWindowText(caption);
    // The window has to be destroyed before the local CDialog goes away, and after its caption has
    // been read.
    dialog.DestroyWindow();
    return static_cast<LPCSTR>(caption);
}

// Draws the icon into a 16 by 16 bitmap in memory and reads the pixel in the middle, as each
// module's icon has its own colour. An icon has no simpler mark to ask for.
std::string IconFrom(UINT id)
{
    CWinApp app("ResourceScopeTest");
    HICON icon = app.LoadIcon(id);
    if (!icon)
        return "";
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    // Made to match the screen, not the memory context: a new memory context holds a one-colour
    // bitmap, and one made to match it would lose the colours.
    HBITMAP canvas = ::CreateCompatibleBitmap(screen, 16, 16);
    // The former bitmap is kept and selected back later, because a bitmap can't be deleted while a
    // context holds it.
    HGDIOBJ old = ::SelectObject(memory, canvas);
    ::DrawIconEx(memory, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
    const COLORREF centre = ::GetPixel(memory, 8, 8);
    ::SelectObject(memory, old);
    ::DeleteObject(canvas);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    ::DestroyIcon(icon);
    switch (centre) {
    case RGB(255, 0, 0): return "library";
    case RGB(0, 255, 0): return "language";
    case RGB(0, 0, 255): return "program";
    default: return "colour " + std::to_string(centre);
    }
}

std::string AcceleratorFrom(UINT id)
{
    LPCSTR name = MAKEINTRESOURCEA(id);
    // The lookup answers with a module and the table is then loaded from that one, so this tests
    // AfxFindResourceHandle itself.
    HACCEL table = ::LoadAcceleratorsA(AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_ACCELERATOR)), name);
    if (!table)
        return "";
    ACCEL entry = {};
    // One entry is enough: its command number names the module, 1 for the library, 2 for the
    // language module and 3 for the program.
    const int count = ::CopyAcceleratorTableA(table, &entry, 1);
    ::DestroyAcceleratorTable(table);
    if (count != 1)
        return "";
    static const char* const kNames[] = {"", "library", "language", "program"};
    // Command 0 gives the empty name, and a number from 4 up is spelled out instead of reading
    // past the array.
    return entry.cmd < 4 ? kNames[entry.cmd] : "command " + std::to_string(entry.cmd);
}

std::string CustomFrom(UINT id)
{
    LPCSTR name = MAKEINTRESOURCEA(id);
    HINSTANCE module = AfxFindResourceHandle(name, "SCOPEDATA");
    // The lookup returned only a module, so the resource has to be found in it again. When no
    // module holds it, this is where it shows.
    HRSRC found = ::FindResourceA(module, name, "SCOPEDATA");
    if (!found)
        return "";
    const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
    // Resource data need not end in a zero byte, so the search for one stops at the resource's
    // size.
    return std::string(bytes, strnlen(bytes, ::SizeofResource(module, found)));
}

struct KindCase {
    const char* kind;
    std::string (*load)(UINT id);
    UINT everywhere;  // the first of the kind's three numbers
};

// GoogleTest finds this by the argument's type and prints the name of the kind; otherwise it would
// print the bytes of the struct.
void PrintTo(const KindCase& kind, std::ostream* out)
{
    *out << kind.kind;
}

// The three numbers of a kind follow one another: held everywhere, by the
// language module and the program, by the program only.
const KindCase kKinds[] = {
    {"string", &StringFrom, IDS_EVERYWHERE},     {"bitmap", &BitmapFrom, IDB_EVERYWHERE},
    {"menu", &MenuFrom, IDM_EVERYWHERE},         {"dialog", &DialogFrom, IDD_EVERYWHERE},
    {"icon", &IconFrom, IDI_EVERYWHERE},         {"accelerator", &AcceleratorFrom, IDR_EVERYWHERE},
    {"custom type", &CustomFrom, IDX_EVERYWHERE},
};

// Sets (and on destruction clears) the process's language module.
class LanguageModuleSet {
public:
    explicit LanguageModuleSet(HINSTANCE module) { AfxSetResourceHandle(module); }
    // Sets null, not the module that was there before, so two of these must not be alive at once.
    ~LanguageModuleSet() { AfxSetResourceHandle(nullptr); }
};

class ResourceScopeKinds : public ::testing::TestWithParam<KindCase> {
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running. With a null module the lookup
        // would quietly go on to the next one and give misleading results.
        ASSERT_NE(LibraryModule(), nullptr) << "scope_library_res.dll beside the test";
        ASSERT_NE(LanguageModule(), nullptr) << "scope_language_res.dll beside the test";
    }
};

TEST_P(ResourceScopeKinds, ScopedModuleThenLanguageModuleThenProgram)
{
    const KindCase& kind = GetParam();
    LanguageModuleSet language(LanguageModule());
    CResourceScope scope(LibraryModule());
    // The first number is in all three modules, so the scope wins. The second is missing from the
    // library and falls through to the language module, and the third is left to the program.
    EXPECT_EQ(kind.load(kind.everywhere), "library") << kind.kind;
    EXPECT_EQ(kind.load(kind.everywhere + 1), "language") << kind.kind;
    EXPECT_EQ(kind.load(kind.everywhere + 2), "program") << kind.kind;
}

TEST_P(ResourceScopeKinds, WithoutScopeLanguageModuleThenProgram)
{
    const KindCase& kind = GetParam();
    LanguageModuleSet language(LanguageModule());
    // The library holds this number too, but without a scope it isn't asked.
    EXPECT_EQ(kind.load(kind.everywhere), "language") << kind.kind;
    EXPECT_EQ(kind.load(kind.everywhere + 1), "language") << kind.kind;
    EXPECT_EQ(kind.load(kind.everywhere + 2), "program") << kind.kind;
}

TEST_P(ResourceScopeKinds, WithoutEitherTheProgram)
{
    const KindCase& kind = GetParam();
    // The program holds all three numbers of a kind, so with nothing in front of it each one comes
    // from there.
    for (UINT id = kind.everywhere; id < kind.everywhere + 3; ++id)
        EXPECT_EQ(kind.load(id), "program") << kind.kind << " " << id;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ResourceScopeKinds, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                             std::string name = info.param.kind;
                             // Test names can't contain spaces, so "custom type" becomes
                             // "custom_type".
                             for (char& c : name)
                                 c = c == ' ' ? '_' : c;
                             return name;
                         });

// Within a module, the text in the user's UI language; English when the
// module has none in it, never a language-neutral one before either.
class UiLanguageSet {
public:
    explicit UiLanguageSet(LANGID language) { AfxSetUiLanguage(language); }
    // Back to 0, so a language set by one test doesn't reach the next.
    ~UiLanguageSet() { AfxSetUiLanguage(0); }
};

constexpr LANGID kPortuguese = MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE);
constexpr LANGID kGerman = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);

// Like KindCase, for the kinds that carry text and so differ by language.
struct TextKindCase {
    const char* kind;
    std::string (*load)(UINT id);
    UINT everywhere;
};

const TextKindCase kTextKinds[] = {
    {"string", &StringFrom, IDS_EVERYWHERE},
    {"menu", &MenuFrom, IDM_EVERYWHERE},
    {"dialog", &DialogFrom, IDD_EVERYWHERE},
};

TEST(UiLanguage, AnEnglishUserGetsTheEnglishTextsOfEveryModule)
{
    ASSERT_NE(LibraryModule(), nullptr);
    // The session runs in the C locale, as a user with no language set.
    EXPECT_EQ(PRIMARYLANGID(AfxGetUiLanguage()), LANG_ENGLISH);
    LanguageModuleSet language(LanguageModule());
    CResourceScope scope(LibraryModule());
    // No language is set here, and the names have no suffix: the modules' Portuguese texts must
    // not be picked.
    for (const TextKindCase& kind : kTextKinds) {
        EXPECT_EQ(kind.load(kind.everywhere), "library") << kind.kind;
        EXPECT_EQ(kind.load(kind.everywhere + 1), "language") << kind.kind;
    }
}

TEST(UiLanguage, AUserLanguageThatAModuleHoldsGetsItsTexts)
{
    ASSERT_NE(LibraryModule(), nullptr);
    UiLanguageSet portuguese(kPortuguese);
    LanguageModuleSet language(LanguageModule());
    CResourceScope scope(LibraryModule());
    for (const TextKindCase& kind : kTextKinds) {
        // The " pt" ending marks the Portuguese text, so the result shows both the module and the
        // language.
        EXPECT_EQ(kind.load(kind.everywhere), "library pt") << kind.kind;
        EXPECT_EQ(kind.load(kind.everywhere + 1), "language pt") << kind.kind;
        // The program has no Portuguese text for this one, and its plain text is used instead of
        // nothing.
        EXPECT_EQ(kind.load(kind.everywhere + 2), "program") << kind.kind;
    }
}

TEST(UiLanguage, AUserLanguageThatNoModuleHoldsGetsEnglish)
{
    ASSERT_NE(LibraryModule(), nullptr);
    // The modules hold Portuguese but no German, so this shows that the fallback is English and
    // not just another language they have.
    UiLanguageSet german(kGerman);
    LanguageModuleSet language(LanguageModule());
    CResourceScope scope(LibraryModule());
    for (const TextKindCase& kind : kTextKinds) {
        EXPECT_EQ(kind.load(kind.everywhere), "library") << kind.kind;
        EXPECT_EQ(kind.load(kind.everywhere + 1), "language") << kind.kind;
    }
}

TEST(UiLanguage, ALanguageModuleIsTakenOnlyWhenItHoldsTheUserLanguage)
{
    struct Case {
        LANGID language;
        bool taken;
    };
    // The last case shares its primary language with the Portuguese that the module holds, but not
    // the sublanguage. It is refused, so the whole language number has to match.
    const Case cases[] = {{kEnglishLanguage, true}, {kPortuguese, true}, {kGerman, false},
                          {MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE_BRAZILIAN), false}};
    for (const Case& c : cases) {
        UiLanguageSet language(c.language);
        HINSTANCE module = AfxLoadLanguageModule("scope_language_res.dll");
        EXPECT_EQ(module != nullptr, c.taken) << std::hex << c.language;
        // Each successful load is the caller's to free. The handle kept by LanguageModule has its
        // own reference and stays valid.
        if (module)
            ::FreeLibrary(module);
    }
    UiLanguageSet english(kEnglishLanguage);
    // English would be accepted, so the null comes from the missing file alone.
    EXPECT_EQ(AfxLoadLanguageModule("no_such_language_module.dll"), nullptr);
}

TEST(ResourceScope, NestedScopesRestoreWhatTheyReplaced)
{
    ASSERT_NE(LibraryModule(), nullptr);
    // The starting state matters: a scope or language module left by an earlier test would spoil
    // the checks below.
    EXPECT_EQ(AfxGetResourceScope(), nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());
    {
        CResourceScope outer(LibraryModule());
        EXPECT_EQ(AfxGetResourceHandle(), LibraryModule());
        EXPECT_EQ(StringFrom(IDS_LIBRARY_ONLY), "library");
        {
            CResourceScope inner(LanguageModule());
            EXPECT_EQ(AfxGetResourceHandle(), LanguageModule());
            EXPECT_EQ(StringFrom(IDS_LIBRARY_ONLY), "") << "the inner scope replaces the outer one";
            // A null scope hides the enclosing ones as well. With no language module set, lookup
            // goes straight to the program, although both other modules hold this string.
            CResourceScope none(nullptr);
            EXPECT_EQ(StringFrom(IDS_EVERYWHERE), "program");
        }
        // Both inner scopes have ended, last made first: none put the language module back, then
        // inner put back the library.
        EXPECT_EQ(AfxGetResourceScope(), LibraryModule());
        EXPECT_EQ(StringFrom(IDS_EVERYWHERE), "library");
    }
    EXPECT_EQ(AfxGetResourceScope(), nullptr);
    EXPECT_EQ(StringFrom(IDS_LIBRARY_ONLY), "");
}

TEST(ResourceScope, TwoThreadsLoadFromTwoModulesAtOnce)
{
    ASSERT_NE(LibraryModule(), nullptr);
    ASSERT_NE(LanguageModule(), nullptr);
    constexpr int kRounds = 300;
    // Counts the threads that hold their scope, so that the loads start only when both scopes
    // exist at once.
    std::atomic<int> ready{0};
    // The threads count their mismatches here, and the assertions are made after they have ended.
    std::atomic<int> wrong[2] = {{0}, {0}};
    std::atomic<int> rounds[2] = {{0}, {0}};
    // A manual-reset event stays set, so one SetEvent lets both threads through.
    HANDLE go = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Captures the locals by reference, so the threads must be joined before any of those go away.
    auto body = [&](int index, HINSTANCE module, const char* expected) {
        CResourceScope scope(module);
        ++ready;
        ::WaitForSingleObject(go, INFINITE);
        for (int i = 0; i < kRounds; ++i) {
            if (StringFrom(IDS_EVERYWHERE) != expected || BitmapFrom(IDB_EVERYWHERE) != expected ||
                MenuFrom(IDM_EVERYWHERE) != expected)
                ++wrong[index];
            // Counted apart from the errors: a thread that stopped early would otherwise pass with
            // 0 wrong.
            ++rounds[index];
        }
    };
    {
        Win32Threads threads;
        threads.Start([&] { body(0, LibraryModule(), "library"); });
        threads.Start([&] { body(1, LanguageModule(), "language"); });
        while (ready.load() < 2)
            ::Sleep(1);
        ::SetEvent(go);
        // Meanwhile this thread, in no scope, still gets the program's.
        for (int i = 0; i < kRounds; ++i)
            ASSERT_EQ(StringFrom(IDS_EVERYWHERE), "program");
        // The event may be closed and the counters read only after both threads have ended.
        threads.Join();
    }
    ::CloseHandle(go);
    EXPECT_EQ(rounds[0].load(), kRounds);
    EXPECT_EQ(rounds[1].load(), kRounds);
    EXPECT_EQ(wrong[0].load(), 0);
    EXPECT_EQ(wrong[1].load(), 0);
}

constexpr UINT WM_APP_LOAD = WM_APP + 7;

// A window whose handler loads a string when asked.
class CLoadingWnd : public CWnd {
public:
    std::string loaded;

protected:
    afx_msg LRESULT OnLoad(WPARAM, LPARAM)
    {
        loaded = StringFrom(IDS_EVERYWHERE);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLoadingWnd, CWnd)
    ON_MESSAGE(WM_APP_LOAD, OnLoad)
END_MESSAGE_MAP()

TEST(ResourceScope, WindowHandlesItsMessagesInTheScopeItWasMadeIn)
{
    ASSERT_NE(LibraryModule(), nullptr);
    CLoadingWnd library;
    CLoadingWnd program;
    {
        // Ends before any message is sent, so a right answer later must come from what the window
        // itself kept.
        CResourceScope scope(LibraryModule());
        ASSERT_TRUE(library.CreateEx(0, nullptr, "library window", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    }
    ASSERT_TRUE(program.CreateEx(0, nullptr, "program window", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // The window belongs to this thread, so SendMessage runs the handler before it returns and the
    // result can be read at once.
    library.SendMessage(WM_APP_LOAD);
    EXPECT_EQ(library.loaded, "library") << "outside the scope, the library's window still finds its own";
    {
        // A library's dialog that notifies its host: the host's handler
        // runs in the program's lookup, not the library's.
        CResourceScope scope(LibraryModule());
        // The reverse case: the caller is in the library's scope, but this window was made in
        // none, so its handler must load from the program.
        program.SendMessage(WM_APP_LOAD);
        EXPECT_EQ(AfxGetResourceScope(), LibraryModule()) << "the caller's scope is back after the call";
    }
    EXPECT_EQ(program.loaded, "program");
    // Both windows are destroyed while their CLoadingWnd objects are still alive.
    library.DestroyWindow();
    program.DestroyWindow();
}

// The caller's string has to live until the thread has ended, and is read only after that.
UINT __cdecl LoadOnThread(LPVOID param)
{
    *static_cast<std::string*>(param) = StringFrom(IDS_EVERYWHERE);
    return 0;
}

TEST(ResourceScope, ThreadStartsInItsCreatorsScope)
{
    ASSERT_NE(LibraryModule(), nullptr);
    std::string loaded;
    CWinThread* thread = nullptr;
    {
        CResourceScope scope(LibraryModule());
        // Started suspended, so that the flag below is set before the thread can finish and delete
        // its own object.
        thread = AfxBeginThread(&LoadOnThread, &loaded, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
        ASSERT_NE(thread, nullptr);
        // From here on the test owns the object: it can wait on the handle and has to delete it.
        thread->m_bAutoDelete = FALSE;
    }
    // The creator's scope has already ended when the thread first runs, so the thread must have
    // been given it when it was created, not when it started.
    thread->ResumeThread();
    ::WaitForSingleObject(thread->m_hThread, INFINITE);
    delete thread;
    EXPECT_EQ(loaded, "library");
}

}  // namespace
