// A view's standard print command on a printer of the test's own (Wine's
// PostScript driver spooling into a file): the print dialog, the pages the
// view asks for, what it draws on them, a cancelled dialog, and a print
// from the command line, which asks nothing.
#include "framework/Framework.h"

#include "framework/docview/DocViewTestApp.h"
#include "framework/docview/DocViewTestResource.h"
#include "support/TestPrinter.h"
#include "support/UnixCommand.h"

#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// How the view is asked to print, and what it was told.
struct tagPrintScript {
    UINT pages = AFX_PRINT_PAGES_UNKNOWN;  // what OnPreparePrinting sets
    std::vector<std::string> calls;
    std::vector<UINT> printedPages;
    CRect drawArea;
};
tagPrintScript g_script;

class CPrintDoc : public CDocument {
    DECLARE_DYNCREATE(CPrintDoc)
public:
    BOOL OnNewDocument() override
    {
        if (!CDocument::OnNewDocument())
            return FALSE;
        SetTitle("Camera list");
        return TRUE;
    }
    void Serialize(CArchive&) override {}
};
IMPLEMENT_DYNCREATE(CPrintDoc, CDocument)

class CPrintFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CPrintFrame)
};
IMPLEMENT_DYNCREATE(CPrintFrame, CFrameWnd)

// Draws a black square one inch from the printable area's corner, one
// inch wide, on every page; a page number is kept per page.
class CPrintView : public CView {
    DECLARE_DYNCREATE(CPrintView)
protected:
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override
    {
        g_script.calls.push_back("prepare");
        pInfo->SetMaxPage(g_script.pages);
        return DoPreparePrinting(pInfo);
    }
    void OnBeginPrinting(CDC*, CPrintInfo*) override { g_script.calls.push_back("begin"); }
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override
    {
        g_script.printedPages.push_back(pInfo->m_nCurPage);
        g_script.drawArea = pInfo->m_rectDraw;
        CView::OnPrint(pDC, pInfo);
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override { g_script.calls.push_back("end"); }
    void OnDraw(CDC* pDC) override
    {
        const int inchX = pDC->GetDeviceCaps(LOGPIXELSX);
        const int inchY = pDC->GetDeviceCaps(LOGPIXELSY);
        pDC->FillSolidRect(inchX, inchY, inchX, inchY, RGB(0, 0, 0));
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CPrintView, CView)

BEGIN_MESSAGE_MAP(CPrintView, CView)
    ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
END_MESSAGE_MAP()

// Answers the print dialog (the printer list is its mark) with OK or
// Cancel, and notes any other box.
struct tagDialogDriver {
    int answer = IDOK;
    int printDialogs = 0;
    std::vector<std::string> otherBoxes;
};
tagDialogDriver* g_driver = nullptr;
constexpr int kPrinterCombo = 0x473;

BOOL CALLBACK AnswerDialog(HWND window, LPARAM)
{
    char cls[32] = {};
    ::GetClassNameA(window, cls, sizeof(cls));
    if (!::IsWindowVisible(window) || std::strcmp(cls, "#32770") != 0 || ::GetPropA(window, "answered"))
        return TRUE;
    ::SetPropA(window, "answered", reinterpret_cast<HANDLE>(1));
    if (::GetDlgItem(window, kPrinterCombo)) {
        ++g_driver->printDialogs;
        ::PostMessageA(window, WM_COMMAND, g_driver->answer, 0);
    } else {
        char caption[128] = {};
        ::GetWindowTextA(window, caption, sizeof(caption));
        g_driver->otherBoxes.push_back(caption);
        ::PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    }
    return TRUE;
}

void CALLBACK DriveDialogs(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_driver)
        ::EnumThreadWindows(::GetCurrentThreadId(), AnswerDialog, 0);
}

class ViewPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_script = tagPrintScript();
        char pattern[] = "/tmp/view-print-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        m_job = m_folder + "/job.ps";
    }
    void TearDown() override { RunUnixCommand("rm -rf '" + m_folder + "'"); }

    // Runs the program; its body sends the print command while the driver
    // answers the dialogs.
    void PrintFromTheMenu(tagDialogDriver& driver)
    {
        CTestPrinter printer(m_job);
        ASSERT_TRUE(printer.ok());
        CDocViewTestApp app(Template(), [&](CDocViewTestApp& a) {
            g_driver = &driver;
            UINT_PTR timer = ::SetTimer(nullptr, 0, 30, DriveDialogs);
            a.m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT);
            ::KillTimer(nullptr, timer);
            g_driver = nullptr;
        });
        app.RunProgram();
    }

    static CSingleDocTemplate* Template()
    {
        return new CSingleDocTemplate(IDR_DOCVIEW, RUNTIME_CLASS(CPrintDoc), RUNTIME_CLASS(CPrintFrame),
                                      RUNTIME_CLASS(CPrintView));
    }

    // What was spooled; empty when nothing was.
    std::string Job() const { return RunUnixCommand("if [ -f '" + m_job + "' ]; then cat '" + m_job + "'; fi"); }

    // The inked box of each page, as ghostscript finds it: points from
    // the page's bottom-left corner.
    struct tagBox {
        int left, bottom, right, top;
    };
    std::vector<tagBox> InkedBoxes() const
    {
        std::vector<tagBox> boxes;
        std::string out = RunUnixCommand("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox '" + m_job + "'");
        for (size_t at = out.find("%%BoundingBox:"); at != std::string::npos;
             at = out.find("%%BoundingBox:", at + 1)) {
            int l = 0, b = 0, r = 0, t = 0;
            if (std::sscanf(out.c_str() + at, "%%%%BoundingBox: %d %d %d %d", &l, &b, &r, &t) == 4)
                boxes.push_back({l, b, r, t});
        }
        return boxes;
    }

    std::string m_folder;
    std::string m_job;
};

TEST_F(ViewPrintTest, PrintCommandPrintsTheViewsPagesAfterTheDialog)
{
    g_script.pages = 2;
    tagDialogDriver driver;
    PrintFromTheMenu(driver);
    EXPECT_EQ(driver.printDialogs, 1);
    EXPECT_TRUE(driver.otherBoxes.empty()) << driver.otherBoxes.front();
    EXPECT_EQ(g_script.calls, (std::vector<std::string>{"prepare", "begin", "end"}));
    EXPECT_EQ(g_script.printedPages, (std::vector<UINT>{1, 2}));
    // A4 at 300 dots an inch, less the driver's margins.
    EXPECT_GT(g_script.drawArea.Width(), 2300);
    EXPECT_GT(g_script.drawArea.Height(), 3300);

    const std::string job = Job();
    EXPECT_NE(job.find("%%Title: Camera list"), std::string::npos) << "the job is named after the document";
    size_t pages = 0;
    for (size_t at = job.find("\n%%Page: "); at != std::string::npos; at = job.find("\n%%Page: ", at + 1))
        ++pages;
    EXPECT_EQ(pages, 2u);
    // The square is one inch (72 points) wide, one inch into the printable
    // area, which starts 18 points in from the top-left of the A4 page.
    std::vector<tagBox> boxes = InkedBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (const tagBox& box : boxes) {
        EXPECT_NEAR(box.left, 18 + 72, 2);
        EXPECT_NEAR(box.right, 18 + 144, 2);
        EXPECT_NEAR(box.top, 842 - 18 - 72, 2);
        EXPECT_NEAR(box.bottom, 842 - 18 - 144, 2);
    }
}

TEST_F(ViewPrintTest, ViewThatDoesNotKnowItsPageCountPrintsOnePage)
{
    tagDialogDriver driver;
    PrintFromTheMenu(driver);
    EXPECT_EQ(g_script.printedPages, (std::vector<UINT>{1}));
    EXPECT_EQ(InkedBoxes().size(), 1u);
}

TEST_F(ViewPrintTest, CancelledDialogPrintsNothing)
{
    tagDialogDriver driver;
    driver.answer = IDCANCEL;
    PrintFromTheMenu(driver);
    EXPECT_EQ(driver.printDialogs, 1);
    EXPECT_EQ(g_script.calls, (std::vector<std::string>{"prepare"}));
    EXPECT_TRUE(g_script.printedPages.empty());
    EXPECT_EQ(Job(), "");
}

TEST_F(ViewPrintTest, PrintFromTheCommandLineAsksNothing)
{
    // The document to print: its contents do not matter to the view.
    const std::string file = m_folder + "/list.prb";
    RunUnixCommand("printf 'cameras' > '" + file + "'");
    g_script.pages = 1;
    tagDialogDriver driver;
    {
        CTestPrinter printer(m_job);
        ASSERT_TRUE(printer.ok());
        CDocViewTestApp app(Template(), nullptr);
        app.commandLine.m_nShellCommand = CCommandLineInfo::FilePrint;
        app.commandLine.m_strFileName = ("Z:" + file).c_str();
        g_driver = &driver;
        UINT_PTR timer = ::SetTimer(nullptr, 0, 30, DriveDialogs);
        app.RunProgram();
        ::KillTimer(nullptr, timer);
        g_driver = nullptr;
        EXPECT_FALSE(app.processed) << "printing from the command line ends the program";
        EXPECT_EQ(app.m_pCmdInfo, nullptr);
    }
    EXPECT_EQ(driver.printDialogs, 0);
    EXPECT_TRUE(driver.otherBoxes.empty()) << driver.otherBoxes.front();
    EXPECT_EQ(g_script.printedPages, (std::vector<UINT>{1}));
    EXPECT_NE(Job().find("%%Title: list.prb"), std::string::npos) << Job().substr(0, 400);
    EXPECT_EQ(InkedBoxes().size(), 1u);
}

}  // namespace
