/*
 * Checks how lines of text reach the host's message window and what the lines say. A HostHarness
 * plays the host and records each message; PElectro has to run first, because it gives the senders
 * their window. ReportError and EnvoiErreur then take three steps: WM_USER + 5 borrows a buffer,
 * WM_USER + 4 hands it over filled, and WM_USER + 6 returns it. EnvoiFixe needs only the WM_USER +
 * 4 step, since its lines are constants. The language that ChargeTexte reads is module state
 * shared by the tests, so a test that depends on it sets it first.
 */
#include <gtest/gtest.h>

#include "contract/PluginExports.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "tests/support/HostHarness.h"

using qimtest::SentMessage;

using namespace qimtra;
using qimtest::HostHarness;

TEST(EnvoiErreur, BorrowsHandsAndReturnsTheSameBuffer)
{
    HostHarness host;
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    host.window.handLineAnswer = 12345;  // an odd answer must not stop the return of the buffer
    ReportError(Erreur::MakeCloseDB);
    ASSERT_EQ(host.window.messages.size(), 3u);
    EXPECT_EQ(host.window.messages[0].msg, WM_USER + 5);
    // The request asks for 10000 characters, terminator included, so a line can carry at most
    // 9999.
    EXPECT_EQ(host.window.messages[0].wParam, 10000u);
    EXPECT_EQ(host.window.messages[1].msg, WM_USER + 4);
    // lParam tells the two kinds of line apart: 0 for a lent buffer, 3 for the constant lines of
    // EnvoiFixe.
    EXPECT_EQ(host.window.messages[1].lParam, 0);
    EXPECT_EQ(host.window.messages[2].msg, WM_USER + 6);
    // The address handed over must be the one given back, or the host's buffer would stay on loan.
    EXPECT_EQ(host.window.messages[1].wParam, host.window.messages[2].wParam);
    EXPECT_EQ(host.window.LinesUtf8().at(0), "0101;QimTra.dll; CloseDB=nil, error = 80");
    EXPECT_TRUE(host.window.AllBuffersReturned());
}

TEST(EnvoiErreur, DropsTheLineWhenTheHostLendsNoBuffer)
{
    HostHarness host;
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    // The request for a buffer still goes out, but with nothing lent there is nothing to fill,
    // hand over or return, so it stays the only message.
    host.window.lendBuffers = false;
    ReportError(Erreur::LeaveRefused);
    ASSERT_EQ(host.window.messages.size(), 1u);
    EXPECT_EQ(host.window.messages[0].msg, WM_USER + 5);
}

TEST(EnvoiFixe, HandsTheConstantLineWithLParam3)
{
    HostHarness host;
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    EnvoiFixe(ExceptLine);
    ASSERT_EQ(host.window.messages.size(), 1u);
    EXPECT_EQ(host.window.messages[0].msg, WM_USER + 4);
    EXPECT_EQ(host.window.messages[0].lParam, 3);
    // Both sides are pointers, so this compares addresses and not text: the constant itself is
    // handed over, with no copy and no buffer to give back.
    EXPECT_EQ(reinterpret_cast<const char16_t*>(host.window.messages[0].wParam), ExceptLine);
}

TEST(ChargeTexte, FallsBackToEnglishAndStaysThere)
{
    SetCurrentLanguage(12);
    EXPECT_EQ(ChargeTexte(59), u"Brochages;");
    // No text comes in language 3: after the lookup the English text is returned and the current
    // language reads 9, so the next lookup is English as well.
    SetCurrentLanguage(3);
    EXPECT_EQ(ChargeTexte(0), u"PTransistor;");
    EXPECT_EQ(CurrentLanguage(), 9);
    EXPECT_EQ(ChargeTexte(59), u"Pin;");
    // An unknown text number gives an empty string, not a failure.
    EXPECT_EQ(ChargeTexte(999), u"");
}

TEST(EnvoiErreur, CutsALongLineTo9999CharactersInTheHostBuffer)
{
    HostHarness host;
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    std::u16string longLine(u"0101;QimTra.dll;");
    // The prefix has 16 characters, so the line has 12016; cut to 9999, it keeps the prefix and
    // 9983 of the x's.
    longLine.append(12000, u'x');
    EnvoiErreur(longLine);
    ASSERT_EQ(host.window.messages.size(), 3u);
    // The buffer is read here after WM_USER + 6 has returned it, so the harness has to keep its
    // memory alive until the test ends.
    const auto* buffer = reinterpret_cast<const char16_t*>(host.window.messages[1].wParam);
    // The host lent 10000 characters: 9999 of text and the terminator.
    EXPECT_EQ(buffer[9998], u'x');
    EXPECT_EQ(buffer[9999], u'\0');
    const std::u16string& handed = host.window.messages[1].text;
    ASSERT_EQ(handed.size(), 9999u);
    EXPECT_EQ(handed, longLine.substr(0, 9999));
    EXPECT_TRUE(host.window.AllBuffersReturned());
}

TEST(EnvoiErreur, AnEmptyLineStillGoesThroughTheThreeMessages)
{
    HostHarness host;
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    // An empty text is still a line for the host: it borrows, hands over and returns a buffer like
    // a longer one.
    EnvoiErreur(u"");
    ASSERT_EQ(host.window.messages.size(), 3u);
    EXPECT_EQ(host.window.messages[1].text, u"");
    EXPECT_TRUE(host.window.AllBuffersReturned());
}

TEST(EnvoiErreur, SendsNothingBeforeTheHostGaveAWindow)
{
    // PElectro with a null message window: nowhere to send, and no crash.
    HostHarness host;
    // The owner window is valid here and only the message window is null, which shows that lines
    // are not sent to the owner instead.
    PElectro(host.owner.Handle(), nullptr, 9, &host.table);
    ReportError(Erreur::LeaveRefused);
    EnvoiFixe(ExceptLine);
    EXPECT_TRUE(host.window.messages.empty());
    EXPECT_TRUE(host.owner.messages.empty());
}

TEST(EnvoiFixe, EveryFixedLineReadsAsWritten)
{
    HostHarness host;
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    // The order must match that of the expected texts below, since the two lists are compared
    // position by position.
    const char16_t* lines[] = {ExceptLine, Data25Line, Data38Line, Data30Line,
                               Data41Line, Data42Line, BetaFLine,  BetaRLine};
    for (const char16_t* line : lines)
        EnvoiFixe(line);
    const std::vector<std::u16string> expected = {
        u"0101;QimTra.dll;! Except",          u"0101;QimTra.dll;!Error Data[25]=0",
        u"0101;QimTra.dll;!Error Data[38]=0", u"0101;QimTra.dll;!Error Data[30]=0",
        u"0101;QimTra.dll;!Error Data[41]=0", u"0101;QimTra.dll;!Error Data[42]=0",
        u"0101;QimTra.dll;!Error BetaF=0",    u"0101;QimTra.dll;!Error BetaR=0"};
    // Comparing the whole list also catches a line that is missing, doubled or out of order.
    EXPECT_EQ(host.window.Lines(), expected);
    for (const SentMessage& m : host.window.messages) {
        EXPECT_EQ(m.msg, WM_USER + 4);
        EXPECT_EQ(m.lParam, 3);
    }
}

TEST(NumberedErrors, EveryLineReadsExactlyAsTheHostExpectsIt)
{
    // In the order of the enumeration; 30 and 38 each stand for two lines.
    const char16_t* expected[] = {
        u"0101;QimTra.dll; r1<>1, error = 1",
        u"0101;QimTra.dll;RDonne[4]=0, error = 3",
        u"0101;QimTra.dll;RDonne[3]=0, error = 4",
        u"0101;QimTra.dll;HDpt[30]=0, error = 5",
        u"0101;QimTra.dll;RDonne[0]=0, error = 6",
        u"0101;QimTra.dll;RDonne[5]=0, error = 7",
        u"0101;QimTra.dll;RDonne[8]=0, error = 9",
        u"0101;QimTra.dll;Ni=0, error = 10",
        u"0101;QimTra.dll;FloatToStrQim=nil, error = 11",
        u"0101;QimTra.dll;FloatToStrQim=nil, error = 12",
        u"0101;QimTra.dll;StrQimToFloat=nil, error = 15",
        u"0101;QimTra.dll;RDonne[4]=0, error = 16",
        u"0101;QimTra.dll;RDonne[6]=0, error = 17",
        u"0101;QimTra.dll;RDonne[7]=0, error = 18",
        u"0101;QimTra.dll;RDonne[3]=0, error = 19",
        u"0101;QimTra.dll;Dpt[30]=0, error = 20",
        u"0101;QimTra.dll;Dpt[27]=0, error = 21",
        u"0101;QimTra.dll;Dpt[26]=0, error = 22",
        u"0101;QimTra.dll;Dpt{41]=0, error = 23",
        u"0101;QimTra.dll;Dpt[42]=0, error = 24",
        u"0101;QimTra.dll;RDonne[0]<>2, error = 30",
        u"0101;QimTra.dll; MathLock=nil, error = 30",
        u"0101;QimTra.dll;RDonne[5]=0, error = 31",
        u"0101;QimTra.dll;Ut=0, error = 32",
        u"0101;QimTra.dll;RDonne[8]=0, error = 33",
        u"0101;QimTra.dll;Ni=0, error = 34",
        u"0101;QimTra.dll;Except TA, error = 36",
        u"0101;QimTra.dll;CycMat=nil, error = 37",
        u"0101;QimTra.dll;MathLock=nil, error = 38",
        u"0101;QimTra.dll;Newton=nil, error = 38",
        u"0101;QimTra.dll;FuncCompo=nil, error = 39",
        u"0101;QimTra.dll;Handle=0, error = 40",
        u"0101;QimTra.dll;MakeCompo=nil, error = 41",
        u"0101;QimTra.dll;InitParCompo=nil, error = 42",
        u"0101;QimTra.dll;Handle=0, error = 43",
        u"0101;QimTra.dll;FloatToStrQim=nil, error = 44",
        u"0101;QimTra.dll;FloatToStrQim=nil, error = 48",
        u"0101;QimTra.dll; LoadDB=nil, error = 50",
        u"0101;QimTra.dll; ReadPCharDB=nil, error = 51",
        u"0101;QimTra.dll; CloseDB=nil, error = 52",
        u"0101;QimTra.dll; LoadDB=nil, error = 53",
        u"0101;QimTra.dll; ReadNumDB=nil, error = 54",
        u"0101;QimTra.dll; CloseDB=nil, error = 55",
        u"0101;QimTra.dll; LoadDB=nil, error = 56",
        u"0101;QimTra.dll; ReadNumDB=nil, error = 57",
        u"0101;QimTra.dll; CloseDB=nil, error = 58",
        u"0101;QimTra.dll; LoadDB=nil, error = 59",
        u"0101;QimTra.dll; ReadNumDB=nil, error = 60",
        u"0101;QimTra.dll; CloseDB=nil, error = 61",
        u"0101;QimTra.dll; LoadDB=nil, error = 62",
        u"0101;QimTra.dll; ReadNumDB=nil, error = 63",
        u"0101;QimTra.dll; CloseDB=nil, error = 64",
        u"0101;QimTra.dll; LoadDB=nil, error = 65",
        u"0101;QimTra.dll; ReadNumDB=nil, error = 66",
        u"0101;QimTra.dll; ReadPCharDB=nil, error = 67",
        u"0101;QimTra.dll; CloseDB=nil, error = 68",
        u"0101;QimTra.dll; LoadDB=nil, error = 69",
        u"0101;QimTra.dll; ReadPCharDB=nil, error = 70",
        u"0101;QimTra.dll; ReadNumDB=nil, error = 71",
        u"0101;QimTra.dll; CloseDB=nil, error = 72",
        u"0101;QimTra.dll; LoadDB=nil, error = 73",
        u"0101;QimTra.dll; ReadPCharDB=nil, error = 74",
        u"0101;QimTra.dll; CloseDB=nil, error = 75",
        u"0101;QimTra.dll; WriteNumDB=nil, error = 76",
        u"0101;QimTra.dll; SaveDB=nil, error = 77",
        u"0101;QimTra.dll; LoadDB=nil, error = 78",
        u"0101;QimTra.dll; ReadNumDB=nil, error = 79",
        u"0101;QimTra.dll; CloseDB=nil, error = 80",
    };
    // The table has 68 entries, so MakeCloseDB must have the value 67. The position is not the
    // printed number: entry 1 reads error = 3 and entry 67 reads error = 80.
    constexpr size_t count = sizeof(expected) / sizeof(expected[0]);
    // An enumerator inserted without its line here stops the build. MakeCloseDB has to remain the
    // last one for the table to cover the whole enumeration.
    static_assert(count == static_cast<size_t>(Erreur::MakeCloseDB) + 1);
    // The cast relies on the enumeration running from 0 without gaps. Wrapping the expected text
    // in a u16string makes the check compare characters and not addresses.
    for (size_t k = 0; k < count; ++k)
        EXPECT_EQ(ErrorLine(static_cast<Erreur>(k)), std::u16string(expected[k])) << "entry " << k;
}

TEST(NumberedErrors, ReportErrorSendsTheLineThroughAHostBuffer)
{
    HostHarness host;
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    for (Erreur error : {Erreur::EqDpt41, Erreur::BenchMathLock, Erreur::GetCompoLoadDB}) {
        // Without this the earlier errors' messages would stay in the record, and the count of 3
        // and the entries at index 0 would not belong to the current error.
        host.window.Clear();
        ReportError(error);
        ASSERT_EQ(host.window.messages.size(), 3u);
        EXPECT_EQ(host.window.messages[0].msg, WM_USER + 5);
        EXPECT_EQ(host.window.Lines().at(0), ErrorLine(error));
    }
    // Checked once after the loop, so it covers the buffers of all three errors.
    EXPECT_TRUE(host.window.AllBuffersReturned());
}
