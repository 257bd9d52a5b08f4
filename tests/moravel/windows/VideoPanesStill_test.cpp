// Still pictures of the selected pane: the memo dialog, the event caption,
// the bitmap file (read back here byte by byte and by ImageMagick) and the
// printed page (spooled by Wine's PostScript driver, rendered by
// ghostscript).
#include "framework/Framework.h"

#include "brimlet/XvidDecoder.h"
#include "moravel/media/MediaTestSupport.h"
#include "moravel/media/MemoDlg.h"
#include "moravel/media/PBNetCtrl.h"
#include "moravel/windows/PaneTestFrames.h"
#include "moravel/windows/VideoPaneDlg.h"
#include "moravel/windows/VideoPanesDlg.h"
#include "moravel/windows/VideoPanesHost.h"
#include "moravel/windows/ProcessTexts.h"
#include "resources/moravel/StillRes.h"
#include "resources/moravel/VideoPanesRes.h"
#include "support/DialogAnswerer.h"
#include "support/Gtest.h"
#include "support/TestPrinter.h"
#include "support/WindowCapture.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Stands in for the main window. It notes the time and channel of each text search, so a test can
// tell which picture was looked up and whether a search took place at all.
class CStillHost : public IVideoPanesHost {
public:
    bool playing = false;
    std::string text;  // the text input found for a picture; empty: none
    std::vector<double> asked;
    std::vector<int> askedChannels;

    bool HasNetThread() override { return true; }
    bool IsPlaying() override { return playing; }
    int DisplayMode() override { return 0; }
    // The caller owns the copy, which includes the ending zero. Null, not an empty string, stands
    // for no text.
    std::unique_ptr<char[]> FindText(double t, uint8_t channel) override
    {
        asked.push_back(t);
        askedChannels.push_back(channel);
        if (text.empty())
            return nullptr;
        std::unique_ptr<char[]> copy(new char[text.size() + 1]);
        std::memcpy(copy.get(), text.c_str(), text.size() + 1);
        return copy;
    }
};

// The area with the operator's answers given by the test.
class CStillPanes : public CVideoPanesDlg {
public:
    explicit CStillPanes(IVideoPanesHost* host) : CVideoPanesDlg(host) {}

    // The default answers accept the memo and the path but give no printer, so a printing test
    // must switch printerOk on.
    bool memoOk = true;
    CString memo;
    std::vector<bool> memoModes;
    bool pathOk = true;
    CString path;
    CString proposed;
    bool printerOk = false;
    std::vector<UINT> messages;

    // The mode is recorded before the answer is given, so a cancelled question counts too: true
    // for saving, false for printing.
    bool AskMemo(bool saveMode, CString& out) override
    {
        memoModes.push_back(saveMode);
        out = memo;
        return memoOk;
    }
    bool AskSavePath(const CString& name, CString& out) override
    {
        proposed = name;
        out = path;
        return pathOk;
    }
    // Null is the answer of a cancelled dialog. Otherwise the context belongs to the test printer,
    // whose output goes to a file.
    HDC AskPrinter() override
    {
        return printerOk ? CreateDCA("WINSPOOL", CTestPrinter::kName, nullptr, nullptr) : nullptr;
    }
    void ShowMessage(UINT id) override { messages.push_back(id); }
};

// A file that cannot be opened gives an empty vector, which the tests read as not written.
std::vector<uint8_t> ReadFile(const std::string& unixPath)
{
    std::ifstream in(unixPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The top byte is widened before its shift, since as a plain int a value of 0x80 or more would run
// into the sign bit. The caller must make sure that four bytes are there.
uint32_t LE32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

uint16_t LE16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

class StillPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        ASSERT_TRUE(area.Make());
        panes.reset(new CStillPanes(&host));
        ASSERT_TRUE(panes->Create(IDD_VIDEO_PANES, &area));
        panes->SetWindowPos(nullptr, 5, 5, kAreaWidth, kAreaHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        panes->ShowWindow(SW_SHOWNOACTIVATE);
        // Pane 0 gets channel 1, the channel ShowGroup sends its pictures on.
        const uint8_t channels[4] = {1, 2, 3, 4};
        panes->SetChannels(4, channels);
        Pump();
        // These two names are globals. The printed form is later checked for ink where the
        // recorder's name belongs.
        g_strDvrDisplayName = "Gate House";
        g_strUserName = "operator";
    }
    void TearDown() override
    {
        // The panes' window goes before its object, and both go before the area that is its
        // parent.
        panes->DestroyWindow();
        panes.reset();
        area.DestroyWindow();
        // The content codes are global, so anything left in them would reach the next test.
        g_pContentCodes->Clear();
    }
    static void Pump()
    {
        // Handles what is queued now and returns as soon as the queue is empty; it does not wait
        // for later messages.
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    // A group of `count` pictures of `height` lines on channel 1, shown in
    // pane 0; the bitstreams are kept for a direct decode.
    void ShowGroup(int count, int height = 240, uint32_t events = 0)
    {
        // Both sets are encoded once and shared by the tests in this run. The count asked for must
        // not exceed the pictures encoded.
        static std::vector<SamplePicture> ntsc = EncodeSamplePictures(352, 240, 4, 24, 11);
        static std::vector<SamplePicture> pal = EncodeSamplePictures(352, 288, 4, 24, 12);
        const std::vector<SamplePicture>& pictures = height == 240 ? ntsc : pal;
        bitstreams.clear();
        for (int i = 0; i < count; ++i) {
            FrameSpec f;
            // The first picture alone is a key frame, so the later ones can be decoded only after
            // it and in order. Sequence numbers start at 1.
            f.key = i == 0;
            f.sequence = static_cast<uint16_t>(i + 1);
            f.ntsc = height == 240;
            FramePtr frame = MakeFrame(f, pictures[i].bitstream);
            frame->gopNumber = events;
            // A quarter of a second is added to each picture's time; the printing test finds it
            // again as kBaseTime + 0.25.
            frame->milliseconds = 250;
            bitstreams.push_back(pictures[i].bitstream);
            panes->DispatchFrame(frame.get());
        }
        Pump();
    }
    // The bitstreams decoded here, as 24-bit bottom-up rows.
    std::vector<uint8_t> DirectDecode(int height)
    {
        // A row takes 352 x 3 = 1056 bytes, already a multiple of four, so the rows need no
        // padding and match the file's layout.
        std::vector<uint8_t> out(static_cast<size_t>(352) * height * 3);
        CXvidDecoder decoder;
        EXPECT_TRUE(decoder.Create(352, height));
        // One decoder takes the whole group in order, as each later picture builds on the one
        // before. They share one buffer, so the last picture is what remains.
        for (const auto& b : bitstreams)
            EXPECT_TRUE(decoder.Decode(b.data(), static_cast<int>(b.size()), out.data(), 24));
        return out;
    }
    // The picture rows of a saved file, away from the captions, equal the
    // expected bottom-up picture.
    void ExpectPicture(const std::vector<uint8_t>& file, const std::vector<uint8_t>& picture, int height)
    {
        // The saved picture is 20 rows taller than the source. For 240 lines that makes 54 + 1056
        // x 260 = 274614 bytes.
        ASSERT_EQ(file.size(), 54u + 1056u * (height + 20));
        int differing = 0;
        // Rows count from the bottom. The file starts with the 20 rows of the memo band, so
        // picture row r is file row 20 + r. Leaving out 25 rows below and 45 above keeps the
        // captions out of the comparison; for 240 lines, rows 25 to 194 are compared.
        for (int r = 25; r < height - 45; ++r)
            for (int x = 0; x < 1056; ++x)
                differing += file[54 + static_cast<size_t>(20 + r) * 1056 + x] != picture[static_cast<size_t>(r) * 1056 + x];
        EXPECT_EQ(differing, 0);
    }

    CVideoPaneDlg& Pane0() { return *panes->Pane(0); }

    CScratchFolder folder;
    CStillHost host;
    CAreaHost area;
    // It is given a pointer to host, so it is declared later and destroyed earlier.
    std::unique_ptr<CStillPanes> panes;
    std::vector<std::vector<uint8_t>> bitstreams;
};

TEST(StillEventCaption, NamesMotionAndTheFirstFourInputs)
{
    // Content codes: 0 motion, 1..5 alarm inputs 1..5 (numbers from 0 in
    // the low byte), 6 a relay.
    const uint32_t codes[] = {0x1200, 0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1400};
    // Bit i of a picture's event bits refers to entry i of this list. Bits 0x02 and 0x08 are
    // entries 1 and 3, the codes 0x1000 and 0x1002, and so inputs 1 and 3.
    g_pContentCodes->Set(codes, 7);
    const struct {
        uint32_t bits;
        const char* text;
    } cases[] = {
        {0x01, "Motion"},
        {0x01 | 0x02 | 0x08, "Motion , Input Alarm 1,3"},
        {0x04 | 0x10, "Input Alarm 2,4"},
        {0x20, ""},                    // input 5 is not named
        {0x20 | 0x02, "Input Alarm 1"},
        {0x40, ""},                    // a relay is no event of a picture
        {0, ""},
    };
    for (const auto& c : cases) {
        // The old content shows that the caption is overwritten even when there is nothing to
        // name.
        char out[CVideoPanesDlg::kEventCaptionSize] = "stale";
        CVideoPanesDlg::EventCaption(out, c.bits);
        EXPECT_STREQ(out, c.text) << std::hex << c.bits;
    }
    g_pContentCodes->Clear();
}

TEST_F(StillPictureTest, ThePictureShownIsSavedOnATwentyFourBitDisplay)
{
    // The pane keeps its pictures as 24 bits, as on a display of that depth.
    Pane0().m_bih.biBitCount = 24;
    ShowGroup(3);
    ASSERT_TRUE(Pane0().m_bShown);
    // The pixels are copied before saving, so the file is compared with what the pane held at that
    // time and not with anything the save might draw.
    std::vector<uint8_t> shown(Pane0().m_pCurPicture, Pane0().m_pCurPicture + 352 * 240 * 3);
    const LONG decodes = Pane0().m_nDecodeCalls;
    panes->memo = "Loading bay";
    panes->path = folder.Win("gate").c_str();
    panes->SaveImage();
    // At 24 bits the pane's own picture already has the file's format. The test for other depths
    // covers the case where the group is decoded again.
    EXPECT_EQ(Pane0().m_nDecodeCalls, decodes) << "nothing decoded again";
    EXPECT_EQ(panes->memoModes, std::vector<bool>{true});
    // The name offered has no extension; the ending is added to the chosen path when it lacks one.
    EXPECT_EQ(std::string(panes->proposed), "CH1_1114_221320");
    const std::vector<uint8_t> file = ReadFile(folder.Unix("gate.bmp"));
    ASSERT_FALSE(file.empty()) << "\".bmp\" is appended";
    // The two headers.
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(LE32(file, 2), file.size());
    // The pixels follow directly after the 14-byte file header and the 40-byte info header.
    EXPECT_EQ(LE32(file, 10), 54u);
    EXPECT_EQ(LE32(file, 14), 40u);
    EXPECT_EQ(LE32(file, 18), 352u);
    // The height is 240 + 20, and being positive it means that the rows are stored from the bottom
    // up.
    EXPECT_EQ(LE32(file, 22), 260u);
    EXPECT_EQ(LE16(file, 26), 1);
    EXPECT_EQ(LE16(file, 28), 24);
    EXPECT_EQ(LE32(file, 30), 0u);
    ExpectPicture(file, shown, 240);
    // The captions: white text over the picture's top left, and the memo
    // band: a black top edge, black memo text on white.
    auto pixel = [&](int x, int yTopDown) {
        // Turns a row counted from the top into a file row and reads blue, green, red in their
        // stored order. Row 240 from the top is file row 19, the uppermost row of the memo band.
        const size_t at = 54 + static_cast<size_t>(259 - yTopDown) * 1056 + static_cast<size_t>(x) * 3;
        return RGB(file[at + 2], file[at + 1], file[at]);
    };
    int white = 0;
    for (int y = 6; y < 32; ++y)
        for (int x = 6; x < 120; ++x)
            white += pixel(x, y) == RGB(255, 255, 255);
    // A low bound is enough to prove that text was drawn, without tying the test to the exact
    // shapes of a font.
    EXPECT_GT(white, 40);
    // Row 240 is the first below the picture, so this is the band's top edge. The next check shows
    // that its left edge is black as well.
    EXPECT_EQ(pixel(175, 240), RGB(0, 0, 0));
    EXPECT_EQ(pixel(0, 250), RGB(0, 0, 0));
    int ink = 0, paper = 0;
    // The area stays inside the band's edges. It has 16 x 350 = 5600 pixels, so more than 4000
    // white ones mean mostly empty paper, while the ink shows that the memo is there.
    for (int y = 243; y < 259; ++y)
        for (int x = 1; x < 351; ++x) {
            ink += pixel(x, y) == RGB(0, 0, 0);
            paper += pixel(x, y) == RGB(255, 255, 255);
        }
    EXPECT_GT(ink, 20);
    EXPECT_GT(paper, 4000);
    // An independent reader agrees.
    const std::string identify = CScratchFolder::Run("identify -format '%w %h %z' '" + folder.Unix("gate.bmp") + "'");
    EXPECT_EQ(identify.substr(0, 9), "352 260 8");
}

TEST_F(StillPictureTest, OtherDepthsDecodeTheGroupAgainAsTwentyFourBits)
{
    ASSERT_EQ(Pane0().m_bih.biBitCount, 32) << "the test display is 32 bits per pixel";
    ShowGroup(3);
    panes->path = folder.Win("depth.bmp").c_str();
    panes->SaveImage();
    const std::vector<uint8_t> file = ReadFile(folder.Unix("depth.bmp"));
    // The pane holds 32-bit pixels, which cannot be copied into the file as they are. The result
    // must equal a fresh 24-bit decode of the same group from its key frame.
    ExpectPicture(file, DirectDecode(240), 240);
}

TEST_F(StillPictureTest, APalPictureIsSavedAs352By308)
{
    ShowGroup(2, 288);
    panes->path = folder.Win("pal.BMP").c_str();
    panes->SaveImage();
    const std::vector<uint8_t> file = ReadFile(folder.Unix("pal.BMP"));
    ASSERT_FALSE(file.empty());
    // 288 lines and the 20 of the memo band.
    EXPECT_EQ(LE32(file, 22), 308u);
    ExpectPicture(file, DirectDecode(288), 288);
}

TEST_F(StillPictureTest, BmpIsAppendedUnlessTheNameEndsInItInAnyCase)
{
    ShowGroup(1);
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {{"a", "a.bmp"}, {"b.BMP", "b.BMP"}, {"c.Bmp", "c.Bmp"}, {"d.png", "d.png.bmp"}, {"ebmp", "ebmp"}};
    for (const auto& c : cases) {
        panes->path = folder.Win(c.chosen).c_str();
        panes->SaveImage();
        EXPECT_FALSE(ReadFile(folder.Unix(c.written)).empty()) << c.chosen;
    }
    // One file for each name, so no save left an extra one under another ending.
    EXPECT_EQ(folder.Files().size(), 5u);
}

TEST_F(StillPictureTest, AFileThatCannotBeCreatedIsSaid)
{
    ShowGroup(1);
    // The parent folder does not exist, so creating the file must fail after the memo and the path
    // have been accepted.
    panes->path = folder.Win("no such folder\\x.bmp").c_str();
    panes->SaveImage();
    EXPECT_EQ(panes->messages, std::vector<UINT>{61214});
    EXPECT_TRUE(folder.Files().empty());
}

TEST_F(StillPictureTest, NothingIsTakenWhilePlayingBeforeAPictureOrWhenCancelled)
{
    panes->path = folder.Win("x.bmp").c_str();
    panes->SaveImage();  // no picture yet
    panes->PrintImage();
    // Without a picture neither command gets as far as asking for a memo. The same holds below
    // while the host is playing.
    EXPECT_TRUE(panes->memoModes.empty());
    ShowGroup(1);
    host.playing = true;
    panes->SaveImage();
    panes->PrintImage();
    EXPECT_TRUE(panes->memoModes.empty());
    host.playing = false;
    panes->memoOk = false;
    panes->SaveImage();
    panes->memoOk = true;
    panes->pathOk = false;
    panes->SaveImage();
    // The first save stopped at the memo and the second at the path, so the memo was asked for
    // twice. Both ended without a file or a message.
    EXPECT_EQ(panes->memoModes.size(), 2u);
    EXPECT_TRUE(folder.Files().empty());
    EXPECT_TRUE(panes->messages.empty());
}

// Printing: the page rendered from the spool at 254 dpi, one pixel per
// 0.1 mm of the form.
class StillPrintTest : public StillPictureTest {
protected:
    // Prints pane 0's picture with the host's text; the rendered page.
    std::string Print(const std::string& name)
    {
        const std::string ps = folder.Unix(name + ".ps");
        const std::string png = folder.Unix(name + ".png");
        {
            // The printer lives in this inner block, so it is gone before its output file is read
            // below.
            CTestPrinter printer(ps);
            EXPECT_TRUE(printer.ok());
            panes->printerOk = true;
            panes->PrintImage();
        }
        // The raw PostScript is kept so that a test can look for the document's title in it.
        job = CScratchFolder::Run("cat '" + ps + "'");
        int status = -1;
        // At 254 dots per inch one pixel is a tenth of a millimetre, the unit of the form, so crop
        // sizes can be given in form units.
        std::string out = CScratchFolder::Run("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r254 -sOutputFile='" + png +
                                                  "' '" + ps + "'",
                                              &status);
        EXPECT_EQ(status, 0) << out;
        return png;
    }
    // Mean brightness (0 black .. 255 white) of a form rectangle, for a
    // form whose origin lies `shift` units above the page without text.
    static double Mean(const std::string& png, int x, int y, int w, int h, int shift = 0)
    {
        // Form rows are negative and grow downwards, so adding the shift moves the rectangle up
        // the paper: -1108 with a shift of 200 is read at -908.
        POINT p = PaperPixel(x, y + shift, 254);
        std::string out = CScratchFolder::Run("convert '" + png + "' -crop " + std::to_string(w) + "x" + std::to_string(h) +
                                              "+" + std::to_string(p.x) + "+" + std::to_string(p.y) +
                                              " +repage -colorspace gray -format '%[fx:255*mean]' info:");
        return std::atof(out.c_str());
    }
    std::string job;
};

TEST_F(StillPrintTest, APageWithoutTextPutsThePicture20MillimetresLower)
{
    ShowGroup(2);
    panes->memo = "first line\r\nsecond line";
    const std::string plain = Print("plain");
    EXPECT_NE(job.find("%%Title: Moravel Image Print"), std::string::npos);
    // The text is searched for once per print, with the time and channel of the picture shown.
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_DOUBLE_EQ(host.asked[0], kBaseTime + 0.25);
    EXPECT_EQ(host.askedChannels[0], 1);
    host.text = "PAID 12.50\nTHANK YOU";
    const std::string withText = Print("text");

    // The picture box holds the picture, white paper around it.
    EXPECT_LT(Mean(plain, 300, -300, 900, 600), 200);
    EXPECT_GT(Mean(plain, 300, -103, 900, 14), 250) << "between the frame and the picture";
    // The same picture, 200 units (20 mm) higher on the page with text.
    const POINT a = PaperPixel(71, -120, 254), b = PaperPixel(71, -120 + 200, 254);
    int status = -1;
    // The metric counts pixels that differ by more than the tolerance and writes the number to the
    // error stream, hence the redirection. The exit status is not checked, because compare also
    // reports mere differences through it.
    std::string ae = CScratchFolder::Run("compare -metric AE -fuzz 10% \\( '" + plain + "' -crop 1400x950+" +
                                             std::to_string(a.x + 4) + "+" + std::to_string(a.y + 4) +
                                             " +repage \\) \\( '" + withText + "' -crop 1400x950+" +
                                             std::to_string(b.x + 4) + "+" + std::to_string(b.y + 4) +
                                             " +repage \\) null: 2>&1",
                                         &status);
    // One pixel in a hundred may differ, 13300 of the 1330000 compared, which leaves room for the
    // renderer's rounding.
    EXPECT_LT(std::atof(ae.c_str()), 1400 * 950 / 100) << ae;

    // The table's rows and the memo's lines where the form puts them.
    for (int shift : {0, 200}) {
        const std::string& png = shift ? withText : plain;
        SCOPED_TRACE(shift);
        // A mean below 250 shows ink in the rectangle, while one above 254 is bare paper. Memo
        // lines lie 50 units apart, so a third would start at -1498.
        EXPECT_LT(Mean(png, 10, -1108, 300, 30, shift), 250) << "DVR Name";
        EXPECT_LT(Mean(png, 390, -1108, 300, 30, shift), 250) << "the recorder's name";
        EXPECT_LT(Mean(png, 10, -1258, 120, 30, shift), 250) << "Event";
        EXPECT_LT(Mean(png, 10, -1318, 120, 30, shift), 250) << "Memo";
        EXPECT_LT(Mean(png, 20, -1398, 300, 30, shift), 250) << "memo line 1";
        EXPECT_LT(Mean(png, 20, -1448, 300, 30, shift), 250) << "memo line 2";
        EXPECT_GT(Mean(png, 20, -1498, 600, 30, shift), 254) << "no memo line 3";
    }
    // The text and its box on the page with text only.
    EXPECT_GT(Mean(plain, 10, -1678, 300, 30), 254);
    EXPECT_LT(Mean(withText, 10, -1678, 120, 30, 200), 250) << "Text";
    EXPECT_LT(Mean(withText, 20, -1758, 300, 30, 200), 250) << "text line 1";
    EXPECT_LT(Mean(withText, 20, -1808, 300, 30, 200), 250) << "text line 2";
    // This strip is 3 units high and not 30, since the box's bottom edge follows at -1866 and
    // would darken a taller one.
    EXPECT_GT(Mean(withText, 20, -1858, 600, 3, 200), 254) << "no text line 3";
    EXPECT_LT(Mean(withText, 400, -1866, 700, 3, 200), 200) << "the box's bottom edge";
}

TEST_F(StillPrintTest, ACancelledPrintDialogPrintsNothing)
{
    ShowGroup(1);
    panes->printerOk = false;
    panes->PrintImage();
    // The memo comes first, in print mode, and the printer after it. Cancelling there ends the
    // work before the text is searched for.
    EXPECT_EQ(panes->memoModes, std::vector<bool>{false});
    EXPECT_TRUE(host.asked.empty());
}

// The memo dialog on the program's own template, typed into from the
// answerer's thread while the test's thread runs the dialog.
INT_PTR RunMemo(CMemoDlg& dialog, std::function<void(HWND, HWND)> script)
{
    bool played = false;
    INT_PTR result = 0;
    {
        // Returning false for any other window makes the answerer pass it over. The script runs
        // while DoModal keeps this thread busy, and the inner block ends the answerer before its
        // results are used.
        CDialogAnswerer answerer([&](HWND w) {
            if (w != dialog.m_hWnd)
                return false;
            script(w, ::GetDlgItem(w, IDC_MEMO));
            played = true;
            return true;
        });
        result = dialog.DoModal();
    }
    // Without this a dialog that closed before the script ran could look like a normal result.
    EXPECT_TRUE(played);
    return result;
}

// The cast through unsigned char keeps letters above 0x7F from turning into large values through
// their sign. Each character is sent, so the edit has handled it before the next one goes out.
void TypeInto(HWND edit, const std::string& text)
{
    for (char c : text)
        SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1);
}

TEST(MoravelMemo, SaveModeIsOneLineOfFiftyUnderItsTitle)
{
    CMemoDlg dialog;
    dialog.m_bSaveMode = true;
    std::string caption, text;
    LRESULT limit = 0;
    INT_PTR result = RunMemo(dialog, [&](HWND dlg, HWND edit) {
        caption = TextOf(dlg);
        limit = SendMessageA(edit, EM_GETLIMITTEXT, 0, 0);
        TypeInto(edit, "dock\r");
        TypeInto(edit, std::string(60, 'i'));
        text = TextOf(edit);
        // Posting lets the script return before the dialog starts to close.
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(caption, "Save Image");
    EXPECT_EQ(limit, 50);
    // Enter adds nothing in this mode. "dock" takes four of the fifty places, so 46 of the 60
    // letters typed after it fit.
    EXPECT_EQ(text, "dock" + std::string(46, 'i'));
    EXPECT_EQ(std::string(static_cast<LPCSTR>(dialog.m_strMemo)), text);
}

TEST(MoravelMemo, PrintModeUndoesASixthLineAndCutsLinesTo65)
{
    CMemoDlg dialog;
    std::string caption, text;
    INT_PTR result = RunMemo(dialog, [&](HWND dlg, HWND edit) {
        caption = TextOf(dlg);
        TypeInto(edit, std::string(66, 'i'));
        for (int line = 2; line <= 6; ++line)
            TypeInto(edit, "\r" + std::to_string(line));
        text = TextOf(edit);
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(caption, "Print Image");
    // The first line lost its 66th letter, and the breaks in the edit's text are two characters
    // each.
    EXPECT_EQ(text, std::string(65, 'i') + "\r\n2\r\n3\r\n4\r\n56");
}

}  // namespace
