#include <gtest/gtest.h>

#include "plugin/Exports.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "tests/support/HostHarness.h"

using namespace qimtra;
using qimtest::HostHarness;

TEST(EnvoiErreur, BorrowsHandsAndReturnsTheSameBuffer)
{
    HostHarness host;
    PElectro(&host.owner, &host.window, 9, &host.table);
    host.window.handLineAnswer = 12345;  // an odd answer must not stop the return of the buffer
    ReportError(Erreur::MakeCloseDB);
    ASSERT_EQ(host.window.messages.size(), 3u);
    EXPECT_EQ(host.window.messages[0].msg, WM_USER + 5);
    EXPECT_EQ(host.window.messages[0].wParam, 10000u);
    EXPECT_EQ(host.window.messages[1].msg, WM_USER + 4);
    EXPECT_EQ(host.window.messages[1].lParam, 0);
    EXPECT_EQ(host.window.messages[2].msg, WM_USER + 6);
    EXPECT_EQ(host.window.messages[1].wParam, host.window.messages[2].wParam);
    EXPECT_EQ(host.window.LinesUtf8().at(0), "0101;QimTra.dll; CloseDB=nil, error = 80");
    EXPECT_TRUE(host.window.AllBuffersReturned());
}

TEST(EnvoiErreur, DropsTheLineWhenTheHostLendsNoBuffer)
{
    HostHarness host;
    PElectro(&host.owner, &host.window, 9, &host.table);
    host.window.lendBuffers = false;
    ReportError(Erreur::LeaveRefused);
    ASSERT_EQ(host.window.messages.size(), 1u);
    EXPECT_EQ(host.window.messages[0].msg, WM_USER + 5);
}

TEST(EnvoiFixe, HandsTheConstantLineWithLParam3)
{
    HostHarness host;
    PElectro(&host.owner, &host.window, 9, &host.table);
    EnvoiFixe(LigneExcept);
    ASSERT_EQ(host.window.messages.size(), 1u);
    EXPECT_EQ(host.window.messages[0].msg, WM_USER + 4);
    EXPECT_EQ(host.window.messages[0].lParam, 3);
    EXPECT_EQ(reinterpret_cast<const char16_t*>(host.window.messages[0].wParam), LigneExcept);
}

TEST(ChargeTexte, FallsBackToEnglishAndStaysThere)
{
    SetCurrentLanguage(12);
    EXPECT_EQ(ChargeTexte(59), u"Brochages;");
    SetCurrentLanguage(3);
    EXPECT_EQ(ChargeTexte(0), u"PTransistor;");
    EXPECT_EQ(CurrentLanguage(), 9);
    EXPECT_EQ(ChargeTexte(59), u"Pin;");
    EXPECT_EQ(ChargeTexte(999), u"");
}
