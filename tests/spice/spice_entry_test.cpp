// The plug-in's SPICE entry called as a host other than qimhost may call it,
// with a temperature that qimhost's option check never lets through: refused
// with its reason, and no text handed over.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "contract/PluginExports.h"
#include "contract/SpiceTool.h"
#include "tests/support/HostHarness.h"

// Declared here so that the cases can call the entry directly; the signature has to stay the same
// as the definition's.
QIM_EXPORT bool QimTraSpice(TabDll* PD, PTPa* Parms, const QimSpiceRequest* request, QimSpiceTextFn* text,
                            void* context, QimSpiceResult* result);

namespace {

// What one call left behind: the return value, the filled result, the text handed over, and the
// window's lines apart from the information lines.
struct Exported {
    bool ran = false;
    QimSpiceResult result{};
    std::string text;
    std::vector<std::string> lines;
};

Exported Export(double temperature, int32_t form = QimSpiceCard)
{
    qimtest::HostHarness host;
    host.SetDatabaseFolder(QIM_SOURCE_DIR "/examples");
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    const QimSpiceRequest request{1, form, temperature};
    Exported e;
    // A status that the entry leaves untouched reads -1 afterwards instead of the value that
    // initialization gave it.
    e.result.status = -1;
    e.ran = QimTraSpice(
        &host.table, &host.parameters, &request,
        [](void* context, const char* text, int64_t length) {
            // The lambda captures nothing, so it converts to the plain function pointer; the
            // string to fill comes in through context. The length is passed on, so the text needs
            // no terminator. A second call would replace the text, not append to it.
            static_cast<std::string*>(context)->assign(text, static_cast<size_t>(length));
        },
        &e.text, &e.result);
    for (const std::string& line : host.window.LinesUtf8())
        if (line.rfind("0132;", 0) != 0)  // information lines aside
            e.lines.push_back(line);
    return e;
}

TEST(SpiceEntry, ATemperatureOutsideItsRangeIsRefusedWithItsReason)
{
    const double inf = std::numeric_limits<double>::infinity();
    // -273.15 is itself refused, as the lower bound is exclusive, and 1000.5 lies just above the
    // upper one. NaN is a case of its own: every ordered comparison with it is false, so a check
    // that only asks "too low or too high" would let it through.
    struct Case {
        double temperature;
        const char* shown;
    } cases[] = {{-273.15, "-273.15"}, {-300, "-300"}, {1000.5, "1000.5"},
                 {std::numeric_limits<double>::quiet_NaN(), "nan"}, {inf, "inf"}, {-inf, "-inf"}};
    for (const Case& c : cases) {
        for (int32_t form : {QimSpiceCard, QimSpiceSubcircuit}) {
            SCOPED_TRACE(std::string(c.shown) + (form == QimSpiceCard ? " card" : " subcircuit"));
            const Exported e = Export(c.temperature, form);
            // The entry returns true even for a refusal; the refusal shows in the status and in
            // the line sent to the window.
            EXPECT_TRUE(e.ran);
            EXPECT_EQ(e.result.status, QimSpiceBadTemperature);
            EXPECT_TRUE(e.text.empty());
            // Asserted, not expected, because the next check reads the first line.
            ASSERT_EQ(e.lines.size(), 1u);
            EXPECT_EQ(e.lines[0], std::string("0101;QimTra.dll;QimTraSpice: the temperature ") + c.shown +
                                      " °C is not above -273.15 °C and at most 1000 °C");
        }
    }
}

TEST(SpiceEntry, TheTemperaturesAtTheEdgesOfItsRangeAreExported)
{
    // Both edges from inside: -273.14 is just above the exclusive lower bound, and 1000 is the
    // inclusive upper bound itself.
    for (double t : {-273.14, 1000.0}) {
        const Exported e = Export(t);
        EXPECT_EQ(e.result.status, QimSpiceDone) << t;
        EXPECT_NE(e.text.find(".model 2N2222A NPN"), std::string::npos) << t;
        EXPECT_TRUE(e.lines.empty()) << t << ": " << (e.lines.empty() ? "" : e.lines[0]);
    }
}

}  // namespace
