// The single-document template and the application's standard document
// handling: a new document and its frame, the failures that take frame and
// document along, a file opened through Serialize and remembered in the
// recent files, the frame's title, accelerators and defaults, and the
// command line.
#include "framework/Framework.h"

#include "framework/docview/DocViewTestApp.h"
#include "framework/docview/DocViewTestResource.h"

#include <string>
#include <vector>

namespace {

// What happened, in order, across frames, documents and messages.
std::vector<std::string> g_events;
// Constructors raise these two counts and destructors lower them, so a count above zero at
// TearDown is an object that was never deleted.
int g_framesAlive = 0;
int g_documentsAlive = 0;
int g_newDocuments = 0;

class CTextDoc : public CDocument {
    DECLARE_DYNCREATE(CTextDoc)
public:
    CTextDoc() { ++g_documentsAlive; }
    ~CTextDoc() override
    {
        --g_documentsAlive;
        g_events.push_back("document deleted");
    }
    std::string text;

    BOOL OnNewDocument() override
    {
        ++g_newDocuments;
        if (!CDocument::OnNewDocument())
            return FALSE;
        // A single-document template keeps one document object and renews it, so the constructor
        // does not run again on the next New and the old text has to be dropped here.
        text.clear();
        return TRUE;
    }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsLoading()) {
            char buffer[64];
            UINT read = 0;
            // Reads to the end of the file in pieces of up to 64 bytes, until Read returns 0. The
            // 16 bytes of "archive contents" come in the first pass and the second ends the loop.
            while ((read = ar.Read(buffer, sizeof(buffer))) > 0)
                text.append(buffer, read);
        } else {
            ar.Write(text.data(), static_cast<UINT>(text.size()));
        }
    }
};

IMPLEMENT_DYNCREATE(CTextDoc, CDocument)

class CRefusingDoc : public CTextDoc {
    DECLARE_DYNCREATE(CRefusingDoc)
public:
    BOOL OnNewDocument() override { return FALSE; }
};

IMPLEMENT_DYNCREATE(CRefusingDoc, CTextDoc)

class CTextView : public CView {
    DECLARE_DYNCREATE(CTextView)
};

IMPLEMENT_DYNCREATE(CTextView, CView)

class CPlainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CPlainFrame)
public:
    CPlainFrame() { ++g_framesAlive; }
    ~CPlainFrame() override
    {
        --g_framesAlive;
        g_events.push_back("frame deleted");
    }

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override
    {
        if (!CFrameWnd::PreCreateWindow(cs))
            return FALSE;
        cs.x = 60;
        cs.y = 60;
        cs.cx = 400;
        cs.cy = 300;
        return TRUE;
    }
};

IMPLEMENT_DYNCREATE(CPlainFrame, CFrameWnd)

// A frame that refuses to be made, as one on too small a screen does.
class CRefusingFrame : public CPlainFrame {
    DECLARE_DYNCREATE(CRefusingFrame)
protected:
    // The C++ object already exists when the window is refused, so the destructor of CPlainFrame
    // still runs and logs "frame deleted".
    BOOL PreCreateWindow(CREATESTRUCTA&) override { return FALSE; }
};

IMPLEMENT_DYNCREATE(CRefusingFrame, CPlainFrame)

// A frame whose title is the program's to set, with a minimum size.
constexpr int kMinTrackWidth = 320;
// Both minimums lie below the 400 by 300 a frame starts with and above the 100 by 100 the test
// asks for, so only the test's resize runs into them.
constexpr int kMinTrackHeight = 240;

class COwnTitleFrame : public CPlainFrame {
    DECLARE_DYNCREATE(COwnTitleFrame)
protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override
    {
        if (!CPlainFrame::PreCreateWindow(cs))
            return FALSE;
        // Clears only this bit and leaves the rest of the style as the base classes set it.
        // Without the bit, the frame's idle update does not write the document's name over the
        // window text.
        cs.style &= ~FWS_ADDTOTITLE;
        return TRUE;
    }
    // Windows sends this message before it applies a new size or position. Only the minimum is
    // written; the other limits keep the values the system put in.
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info)
    {
        info->ptMinTrackSize.x = kMinTrackWidth;
        info->ptMinTrackSize.y = kMinTrackHeight;
    }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(COwnTitleFrame, CPlainFrame)

BEGIN_MESSAGE_MAP(COwnTitleFrame, CPlainFrame)
    ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

// An application that maps the standard file commands, keeps its recent
// files, and notes its messages instead of showing them.
class CFileApp : public CDocViewTestApp {
public:
    using CDocViewTestApp::CDocViewTestApp;

    BOOL InitInstance() override
    {
        // The key has to be set before the recent files are loaded, because LoadStdProfileSettings
        // reads them from it. With the program's name it makes the path that SetUp deletes, so a
        // test starts with an empty list.
        SetRegistryKey("FrameworkTests");
        LoadStdProfileSettings(4);
        return CDocViewTestApp::InitInstance();
    }
    // The framework's message boxes come through this virtual method, so a failure is written
    // among the deletions in g_events and no modal box holds up the run.
    int DoMessageBox(LPCSTR lpszPrompt, UINT, UINT) override
    {
        g_events.push_back(std::string("message: ") + lpszPrompt);
        return IDOK;
    }

protected:
    DECLARE_MESSAGE_MAP()
};

// A command that view, document and frame leave unhandled ends up at the application, so these
// entries make the New accelerator reach CWinApp's OnFileNew.
BEGIN_MESSAGE_MAP(CFileApp, CDocViewTestApp)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
END_MESSAGE_MAP()

CSingleDocTemplate* Template(const CRuntimeClass* document, const CRuntimeClass* frame)
{
    return new CSingleDocTemplate(IDR_DOCVIEW, document, frame, RUNTIME_CLASS(CTextView));
}

class SingleDocTemplateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_events.clear();
        g_framesAlive = 0;
        g_documentsAlive = 0;
        g_newDocuments = 0;
        ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\FrameworkTests\\DocViewTest\\Recent File List");
    }
    void TearDown() override
    {
        // The application object is local to the test body and already gone here, so whatever
        // still counts as alive has outlived the program.
        EXPECT_EQ(g_framesAlive, 0);
        EXPECT_EQ(g_documentsAlive, 0);
    }

    // A file in the test's temporary folder.
    static CString TempFile(LPCSTR name, LPCSTR contents)
    {
        char folder[MAX_PATH] = {};
        ::GetTempPathA(sizeof(folder), folder);
        CString path = CString(folder) + name;
        // Null contents yield the path alone and create no file. Otherwise the inner block closes
        // the file through CFile's destructor before the path is handed out.
        if (contents) {
            CFile file(path, CFile::modeCreate | CFile::modeWrite);
            file.Write(contents, static_cast<UINT>(strlen(contents)));
        }
        return path;
    }
};

TEST_F(SingleDocTemplateTest, NewDocumentShowsItsNameInTheFramesTitle)
{
    CFileApp app(Template(RUNTIME_CLASS(CTextDoc), RUNTIME_CLASS(CPlainFrame)), [](CDocViewTestApp& a) {
        auto* frame = DYNAMIC_DOWNCAST(CPlainFrame, a.m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        CString title;
        frame->GetWindowText(title);
        EXPECT_EQ(title, "Probe - Test Frame") << "the document's name, then the frame's from its string";
        EXPECT_TRUE(frame->GetExStyle() & WS_EX_CLIENTEDGE);
        // The view is the frame's pane, over the whole client area.
        CWnd* pane = frame->GetDlgItem(AFX_IDW_PANE_FIRST);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane, frame->GetActiveView());
        CRect client;
        CRect paneRect;
        frame->GetClientRect(&client);
        pane->GetWindowRect(&paneRect);
        EXPECT_EQ(paneRect.Size(), client.Size());
        // The frame puts its title back when the program changed it.
        frame->SetWindowText("changed");
        // The idle pass is run by hand, as the title is put right there and not at the moment the
        // text changes.
        a.OnIdle(0);
        frame->GetWindowText(title);
        EXPECT_EQ(title, "Probe - Test Frame");
    });
    app.RunProgram();
    EXPECT_TRUE(app.processed);
    EXPECT_EQ(g_newDocuments, 1);
}

TEST_F(SingleDocTemplateTest, FrameWithoutAddToTitleLeavesTheTitleToTheProgram)
{
    CFileApp app(Template(RUNTIME_CLASS(CTextDoc), RUNTIME_CLASS(COwnTitleFrame)), [](CDocViewTestApp& a) {
        ASSERT_NE(a.m_pMainWnd, nullptr);
        a.m_pMainWnd->SetWindowText("Mine");
        a.OnIdle(0);
        CString title;
        a.m_pMainWnd->GetWindowText(title);
        EXPECT_EQ(title, "Mine");
        // The frame's minimum size holds.
        a.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
        CRect rect;
        a.m_pMainWnd->GetWindowRect(&rect);
        EXPECT_EQ(rect.Width(), kMinTrackWidth);
        EXPECT_EQ(rect.Height(), kMinTrackHeight);
    });
    app.RunProgram();
}

TEST_F(SingleDocTemplateTest, RefusedNewDocumentTakesFrameAndDocumentAlong)
{
    CFileApp app(Template(RUNTIME_CLASS(CRefusingDoc), RUNTIME_CLASS(CPlainFrame)), nullptr);
    app.RunProgram();
    EXPECT_FALSE(app.processed);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    // The frame's last view takes the document along before the frame goes.
    EXPECT_EQ(g_events, (std::vector<std::string>{"document deleted", "frame deleted"}));
}

TEST_F(SingleDocTemplateTest, RefusingFrameIsDeletedThenTheUserToldThenTheDocumentDeleted)
{
    CFileApp app(Template(RUNTIME_CLASS(CTextDoc), RUNTIME_CLASS(CRefusingFrame)), nullptr);
    app.RunProgram();
    EXPECT_FALSE(app.processed);
    // No view was made, so nothing ties the document to the frame's end: the frame goes while its
    // window is refused, the message follows, and the document is deleted last. With CPlainFrame
    // and CRefusingDoc the order of the deletions is the reverse.
    EXPECT_EQ(g_events, (std::vector<std::string>{"frame deleted", "message: Failed to create empty document.",
                                                   "document deleted"}));
}

TEST_F(SingleDocTemplateTest, OpenedFileIsReadThroughSerializeAndRemembered)
{
    const CString path = TempFile("framework_docview.prb", "archive contents");
    std::string read;
    CString title;
    CFileApp app(Template(RUNTIME_CLASS(CTextDoc), RUNTIME_CLASS(CPlainFrame)), [&](CDocViewTestApp& a) {
        auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, a.m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        auto* document = DYNAMIC_DOWNCAST(CTextDoc, frame->GetActiveDocument());
        ASSERT_NE(document, nullptr);
        read = document->text;
        title = document->GetTitle();
        EXPECT_EQ(document->GetPathName().CompareNoCase(path), 0);
        EXPECT_EQ(a.GetRecentFileCount(), 1);
        EXPECT_EQ(a.GetRecentFile(0).CompareNoCase(path), 0);
    });
    // Stands for a command line with this path alone: not a switch, and the last argument. The
    // startup then opens the file where an empty command line makes a new document.
    app.commandLine.ParseParam(path, FALSE, TRUE);
    app.RunProgram();
    EXPECT_TRUE(app.processed);
    EXPECT_EQ(read, "archive contents");
    EXPECT_EQ(title, "framework_docview.prb");
    EXPECT_EQ(g_newDocuments, 0) << "an opened file is not a new document";
    // Written back for the next start.
    CWinApp settings("DocViewTest");
    settings.SetRegistryKey("FrameworkTests");
    EXPECT_EQ(settings.GetProfileString("Recent File List", "File1").CompareNoCase(path), 0);
    ::DeleteFileA(path);
}

TEST_F(SingleDocTemplateTest, MissingFileIsReportedAndNothingStays)
{
    const CString path = TempFile("framework_docview_missing.prb", nullptr);
    ::DeleteFileA(path);
    CFileApp app(Template(RUNTIME_CLASS(CTextDoc), RUNTIME_CLASS(CPlainFrame)), nullptr);
    app.commandLine.ParseParam(path, FALSE, TRUE);
    app.RunProgram();
    EXPECT_FALSE(app.processed);
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events[0].find("message: The file "), 0u) << g_events[0];
    EXPECT_NE(g_events[0].find("could not be opened"), std::string::npos) << g_events[0];
    EXPECT_EQ(app.GetRecentFileCount(), 0);
}

TEST_F(SingleDocTemplateTest, AcceleratorReachesTheApplicationsNewHandler)
{
    CFileApp app(Template(RUNTIME_CLASS(CTextDoc), RUNTIME_CLASS(CPlainFrame)), [](CDocViewTestApp& a) {
        auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, a.m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        CDocument* first = frame->GetActiveDocument();
        {
            // Control has to stay down until the posted N has been translated, so the pump runs
            // inside the scope of this object.
            KeyHeld control(VK_CONTROL);
            ::PostMessageA(frame->GetActiveView()->m_hWnd, WM_KEYDOWN, 'N', 1);
            // The document made at startup counts as 1, so 2 means that the accelerator got
            // through to OnNewDocument.
            EXPECT_TRUE(a.PumpUntil([] { return g_newDocuments == 2; }));
        }
        EXPECT_EQ(frame->GetActiveDocument(), first) << "one document at a time, renewed in its frame";
        EXPECT_EQ(a.m_pMainWnd, frame);
    });
    app.RunProgram();
}

TEST_F(SingleDocTemplateTest, ActivateFrameRestoresAMinimisedFrame)
{
    CFileApp app(Template(RUNTIME_CLASS(CTextDoc), RUNTIME_CLASS(CPlainFrame)), [](CDocViewTestApp& a) {
        auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, a.m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        frame->ShowWindow(SW_MINIMIZE);
        ASSERT_TRUE(frame->IsIconic());
        frame->ActivateFrame();
        EXPECT_FALSE(frame->IsIconic());
        EXPECT_TRUE(frame->IsWindowVisible());
        frame->ShowWindow(SW_HIDE);
        frame->ActivateFrame();
        EXPECT_TRUE(frame->IsWindowVisible());
    });
    app.RunProgram();
}

struct CommandLineCase {
    // The flag tells ParseParam that the text was a switch, given here without its leading slash
    // or dash.
    std::vector<std::pair<const char*, bool>> arguments;  // text, flag
    CCommandLineInfo::ShellCommand command;
    const char* fileName;
    const char* printer;
};

class CommandLineInfoTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineInfoTest, ArgumentsGiveTheShellCommand)
{
    const CommandLineCase& c = GetParam();
    CCommandLineInfo info;
    // The last argument is marked as such: for "p" and "a.prb" the marks are false, then true.
    // With no arguments the loop does not run and the initial values of CCommandLineInfo are
    // checked.
    for (size_t i = 0; i < c.arguments.size(); ++i)
        info.ParseParam(c.arguments[i].first, c.arguments[i].second, i + 1 == c.arguments.size());
    EXPECT_EQ(info.m_nShellCommand, c.command);
    EXPECT_EQ(info.m_strFileName, c.fileName);
    EXPECT_EQ(info.m_strPrinterName, c.printer);
}

// "pt" takes the plain arguments in order, file first and printer next. Without it a second plain
// name is ignored: "a.prb" then "b.prb" opens "a.prb".
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineInfoTest,
    ::testing::Values(CommandLineCase{{}, CCommandLineInfo::FileNew, "", ""},
                      CommandLineCase{{{"C:\\a.prb", false}}, CCommandLineInfo::FileOpen, "C:\\a.prb", ""},
                      CommandLineCase{{{"p", true}, {"a.prb", false}}, CCommandLineInfo::FilePrint, "a.prb", ""},
                      CommandLineCase{{{"pt", true}, {"a.prb", false}, {"Printer", false}},
                                      CCommandLineInfo::FilePrintTo, "a.prb", "Printer"},
                      CommandLineCase{{{"a.prb", false}, {"b.prb", false}}, CCommandLineInfo::FileOpen, "a.prb", ""},
                      CommandLineCase{{{"Embedding", true}}, CCommandLineInfo::FileNew, "", ""},
                      CommandLineCase{{{"dde", true}}, CCommandLineInfo::FileDDE, "", ""},
                      CommandLineCase{{{"Unregister", true}}, CCommandLineInfo::AppUnregister, "", ""}));

}  // namespace
