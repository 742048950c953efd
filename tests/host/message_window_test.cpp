// qimhost's message window, driven the way the plug-in drives a host window.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/MessageWindow.h"
#include "contract/PluginExports.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"

using qimhost::MessageWindow;

namespace {

// The window's output, captured in a temporary file.
class Captured {
public:
    // A std::tmpfile is removed by the system when it is closed, so nothing is left behind.
    Captured() : file_(std::tmpfile()) {}
    ~Captured() { std::fclose(file_); }
    std::FILE* file() { return file_; }
    // Flushes what the window wrote through the same FILE*, then reads from the start to the end
    // of the file. The position ends up behind the last byte, so later output is appended.
    std::string Text()
    {
        std::fflush(file_);
        std::rewind(file_);
        std::string text;
        char chunk[4096];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0)
            text.append(chunk, n);
        return text;
    }

private:
    // Owned here and lent to the window. The tests declare the window after its Captured, so that
    // it is destroyed first and can still write while it goes.
    std::FILE* file_;
};

// Returns the window's bare answer, which is a buffer's address for WM_USER + 5 and a number for
// the other messages.
intptr_t Send(MessageWindow& window, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    return platform::SendHostMessage(window.Handle(), msg, wParam, lParam);
}

}  // namespace

// Follows a buffer through its whole loan: WM_USER + 5 lends one of wParam units, WM_USER + 4
// prints the text in it, and WM_USER + 6 takes it back. Printing does not end the loan; the count
// falls to 0 only after the last message.
TEST(MessageWindow, LendsPrintsAndTakesBackBuffers)
{
    Captured out;
    MessageWindow window(out.file());
    auto* buffer = reinterpret_cast<char16_t*>(Send(window, WM_USER + 5, 10000, 0));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(window.buffersOutstanding(), 1u);
    std::u16string line = u"0101;QimTra.dll;Ελληνικά 晶體管 😀";
    std::copy(line.begin(), line.end(), buffer);
    buffer[line.size()] = 0;
    EXPECT_EQ(Send(window, WM_USER + 4, reinterpret_cast<uintptr_t>(buffer), 0), 0);
    EXPECT_EQ(Send(window, WM_USER + 6, reinterpret_cast<uintptr_t>(buffer), 0), 0);
    EXPECT_EQ(window.buffersOutstanding(), 0u);
    EXPECT_EQ(window.linesReceived(), 1u);
    // The line comes out as UTF-8 with a newline added. The emoji, two UTF-16 units in the buffer,
    // must become the single four-byte sequence F0 9F 98 80 and not two encoded halves.
    EXPECT_EQ(out.Text(), "0101;QimTra.dll;\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC "
                          "\xE6\x99\xB6\xE9\xAB\x94\xE7\xAE\xA1 \xF0\x9F\x98\x80\n");
}

// The window has to remember the size of each buffer it lent: with all 8 units filled, only that
// size tells it where the line ends.
TEST(MessageWindow, AFullBufferWithoutTerminatorIsReadToItsEndOnly)
{
    Captured out;
    MessageWindow window(out.file());
    auto* buffer = reinterpret_cast<char16_t*>(Send(window, WM_USER + 5, 8, 0));
    ASSERT_NE(buffer, nullptr);
    std::fill(buffer, buffer + 8, u'z');  // all 8 units, no terminator
    Send(window, WM_USER + 4, reinterpret_cast<uintptr_t>(buffer), 0);
    Send(window, WM_USER + 6, reinterpret_cast<uintptr_t>(buffer), 0);
    EXPECT_EQ(out.Text(), "zzzzzzzz\n");
}

TEST(MessageWindow, RefusesBuffersItCannotLendAndIgnoresForeignOnes)
{
    Captured out;
    MessageWindow window(out.file());
    EXPECT_EQ(Send(window, WM_USER + 5, 0, 0), 0);
    // One unit above the limit is refused with 0, the same answer as for a request of no units.
    EXPECT_EQ(Send(window, WM_USER + 5, MessageWindow::MaxBuffer + 1, 0), 0);
    char16_t foreign[4] = u"abc";
    EXPECT_EQ(Send(window, WM_USER + 6, reinterpret_cast<uintptr_t>(foreign), 0), 0);  // not lent: ignored
    EXPECT_EQ(Send(window, WM_USER + 4, 0, 0), 0);                                   // a null line: nothing
    EXPECT_EQ(window.buffersOutstanding(), 0u);
    EXPECT_EQ(window.linesReceived(), 0u);
    EXPECT_EQ(out.Text(), "");
}

// A WM_USER message with wParam 4 asks for leave when lParam is 0, answered with 1, and reports
// the close when lParam is 1. modalOpen() follows the two.
TEST(MessageWindow, GrantsLeaveAndHearsTheClose)
{
    Captured out;
    MessageWindow window(out.file());
    EXPECT_FALSE(window.modalOpen());
    EXPECT_EQ(Send(window, WM_USER, 4, 0), 1);
    EXPECT_TRUE(window.modalOpen());
    EXPECT_EQ(Send(window, WM_USER, 4, 1), 0);
    EXPECT_FALSE(window.modalOpen());
    EXPECT_EQ(Send(window, WM_USER, 3, 0), 0);  // other requests are not leave
    EXPECT_EQ(Send(window, WM_USER + 10, 3, 1), 0);
    EXPECT_EQ(out.Text(), "qimhost: help requested on the database selector (topic 3, library entry 1)\n");
}

// Here the plug-in's own reporting code fills the buffers, not the test, so both sides of the
// exchange are checked together.
TEST(MessageWindow, PrintsThePluginsLinesWhole)
{
    Captured out;
    MessageWindow window(out.file());
    std::vector<std::u16string> seen;
    window.onLine = [&seen](std::u16string_view line) { seen.emplace_back(line); };
    // Gives the plug-in the window that the reports below go to; they take no handle themselves.
    PElectro(nullptr, window.Handle(), 9, nullptr);
    qimtra::ReportError(qimtra::Erreur::GetCompoLoadDB);
    qimtra::EnvoiFixe(qimtra::ExceptLine);
    std::u16string longLine(12000, u'y');
    qimtra::EnvoiErreur(longLine);
    const std::string text = out.Text();
    // The line of 12000 units arrives as 9999, which with its terminator makes 10000 units.
    EXPECT_EQ(text, "0101;QimTra.dll; LoadDB=nil, error = 50\n0101;QimTra.dll;! Except\n" + std::string(9999, 'y') +
                        "\n");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], u"0101;QimTra.dll;! Except");
    EXPECT_EQ(window.buffersOutstanding(), 0u);
    // Takes the window's handle away from the plug-in before the window is destroyed at the end of
    // this test.
    PElectro(nullptr, nullptr, 9, nullptr);
}

// In quiet mode the first line of a run is printed and its repeats are only counted. The 0132 line
// is dropped without ending the run, so the three "a" lines around it give one line and "2 more
// times". Line "b" ends that run, and the last two "a" lines form a new one with "1 more time".
TEST(MessageWindow, QuietShowsErrorsOnceARunAndNoInformation)
{
    struct Case {
        bool verbose;
        const char* expected;
    };
    const Case cases[] = {
        {false,
         "0101;QimTra.dll;a\n"
         "qimhost: the line above came 2 more times (-v shows every line)\n"
         "0101;QimTra.dll;b\n0101;QimTra.dll;a\n"
         "qimhost: the line above came 1 more time (-v shows every line)\n"},
        {true,
         "0101;QimTra.dll;a\n0101;QimTra.dll;a\n0132;QimTra.dll; 12/24/26 Program start\n0101;QimTra.dll;a\n"
         "0101;QimTra.dll;b\n0101;QimTra.dll;a\n0101;QimTra.dll;a\n"},
    };
    const char16_t* lines[] = {u"0101;QimTra.dll;a", u"0101;QimTra.dll;a", u"0132;QimTra.dll; 12/24/26 Program start",
                               u"0101;QimTra.dll;a", u"0101;QimTra.dll;b", u"0101;QimTra.dll;a",
                               u"0101;QimTra.dll;a"};
    for (const Case& c : cases) {
        Captured out;
        {
            MessageWindow window(out.file(), c.verbose);
            // These texts were never lent by the window, yet they are printed: only taking back
            // needs a lent buffer.
            for (const char16_t* line : lines)
                Send(window, WM_USER + 4, reinterpret_cast<uintptr_t>(line), 3);
            // Lines held back in quiet mode count as received too.
            EXPECT_EQ(window.linesReceived(), 7u);
        }  // the count of a run still open is said when the window goes
        EXPECT_EQ(out.Text(), c.expected) << c.verbose;
    }
}
