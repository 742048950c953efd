// Both exported forms of every sample transistor simulated by ngspice in the
// test bench's circuit over the bench's default grid, against the bench's own
// sweep, at 25, -40 and 125 degC. The subcircuit must reproduce the model
// (1e-4 in Ic, 0.5 mV in Vbe, from Vce = 0.3 V up to the full scale, avalanche
// included); the card must stay within what its header says of it, and the
// header may say no more than a fixed ceiling.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "tests/spice/BenchComparison.h"
#include "tests/spice/Programs.h"

namespace spicetest {
namespace {

constexpr double kSubcircuitIc = 1e-4;
constexpr double kSubcircuitVbe_V = 0.5e-3;
constexpr double kSubcircuitVceLow_V = 0.3;
constexpr double kCardVceLow_V = 1.0;
constexpr double kCardVceShare = 0.7;
// The card's fit evaluates the bench circuit without the card's own voltage
// drops; ngspice may find it this much further off than the header says.
constexpr double kCardFitSlack = 0.005;
// The header's own prediction is held to a fixed ceiling, so that a worse fit
// cannot pass by predicting more. The default card (VBIC on every sample, as
// its avalanche makes it the better) must be within 5 %; the Gummel-Poon cards
// predict 3.4 to 15.9 % at the three temperatures, and 25 % leaves room above
// the worst of them.
constexpr double kDefaultCardMostPredicted = 0.05;
constexpr double kGummelPoonMostPredicted = 0.25;

std::string Where(const Deviation& d)
{
    char text[160];
    std::snprintf(text, sizeof text, "Ib = %.4g A, Vce = %.4g V: model Ic = %.6g A, Vbe = %.6g V; ngspice Ic = %.6g A, Vbe = %.6g V",
                  d.model.ib, d.model.vce, d.model.ic, d.model.vbe, d.spice.ic, d.spice.vbe);
    return text;
}

// The sweep without its curve at Ib = 0.
BenchSweep WithoutOpenBase(BenchSweep sweep)
{
    for (size_t k = 0; k < sweep.curves.size(); ++k)
        if (sweep.baseCurrents[k] == 0.0)
            sweep.curves[k].clear();
    return sweep;
}

// `form`: "--subckt", "--model gp", or "" for the default card; of the sample
// database or the one in `folder`.
std::string Export(int record, double tempC, const std::string& form, const std::string& folder = SampleFolder())
{
    std::vector<std::string> args{"spice", std::to_string(record), "--temp", std::to_string(tempC)};
    if (form == "--subckt")
        args.push_back(form);
    else if (!form.empty())
        args.insert(args.end(), {"--model", form.substr(form.find(' ') + 1)});
    const Outcome run = RunQimhostOn(folder, args);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

// The largest deviation the card's header predicts, as a share.
double PredictedDeviation(const std::string& card)
{
    std::smatch m;
    if (!std::regex_search(card, m, std::regex(R"(at most ([0-9.]+) % predicted)")))
        return 0.0;
    return std::stod(m[1]) / 100.0;
}

class NgspiceBench : public testing::TestWithParam<double> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveNgspice()) << "ngspice is not installed; the README's test command installs it";
        names_ = StoredNames();
        ASSERT_FALSE(names_.empty());
    }
    std::vector<std::string> names_;
};

TEST_P(NgspiceBench, SubcircuitReproducesTheModel)
{
    const double tempC = GetParam();
    for (size_t r = 1; r <= names_.size(); ++r) {
        SCOPED_TRACE("record " + std::to_string(r) + " " + names_[r - 1] + " at " + std::to_string(tempC) + " degC");
        const BenchSweep sweep = RunBenchSweep(static_cast<int>(r), tempC);
        const SpiceCurves spice = SimulateWithNgspice(Export(static_cast<int>(r), tempC, "--subckt"), sweep, tempC);
        const Comparison c = Compare(sweep, spice, kSubcircuitVceLow_V, sweep.vceMax);
        std::printf("subckt %-9s %6.1f degC: Ic %.2e at %s | Vbe %.2e V at Vce = %.4g V, Ib = %.4g A (%d points)\n",
                    names_[r - 1].c_str(), tempC, c.ic.worst, Where(c.ic).c_str(), c.vbe.worst, c.vbe.model.vce,
                    c.vbe.model.ib, c.ic.compared);
        EXPECT_GT(c.ic.compared, 0) << spice.log;
        EXPECT_EQ(c.missing, 0) << spice.log;
        EXPECT_LE(c.ic.worst, kSubcircuitIc) << Where(c.ic);
        EXPECT_LE(c.vbe.worst, kSubcircuitVbe_V) << Where(c.vbe);
    }
}

TEST_P(NgspiceBench, CardStaysWithinWhatItsHeaderSays)
{
    const double tempC = GetParam();
    for (size_t r = 1; r <= names_.size(); ++r)
        for (const auto& [form, ceiling] : {std::pair<std::string, double>{"", kDefaultCardMostPredicted},
                                            {"--model gp", kGummelPoonMostPredicted}}) {
        SCOPED_TRACE("record " + std::to_string(r) + " " + names_[r - 1] + " at " + std::to_string(tempC) + " degC " + form);
        const std::string card = Export(static_cast<int>(r), tempC, form);
        const double predicted = PredictedDeviation(card);
        const BenchSweep sweep = RunBenchSweep(static_cast<int>(r), tempC);
        const SpiceCurves spice = SimulateWithNgspice(card, sweep, tempC);
        const Comparison c = Compare(sweep, spice, kCardVceLow_V, kCardVceShare * sweep.vceMax);
        std::printf("card %-4s %-9s %6.1f degC: Ic %.4f (header %.4f) at %s (%d points)\n",
                    form.empty() ? "best" : "gp", names_[r - 1].c_str(), tempC, c.ic.worst, predicted, Where(c.ic).c_str(),
                    c.ic.compared);
        EXPECT_GT(predicted, 0.0) << card;
        EXPECT_LE(predicted, ceiling) << card;
        EXPECT_LE(c.ic.worst, ceiling) << Where(c.ic);
        EXPECT_GT(c.ic.compared, 0) << spice.log;
        EXPECT_EQ(c.missing, 0) << spice.log;
        // The open base's curve is left to the ceiling: there ngspice's gmin across the junctions
        // (1e-12 S, some 3e-11 A at 28 V) is a share of the leakage the base feeds, which no card predicts.
        const Comparison driven = Compare(WithoutOpenBase(sweep), spice, kCardVceLow_V, kCardVceShare * sweep.vceMax);
        EXPECT_LE(driven.ic.worst, predicted + kCardFitSlack) << Where(driven.ic);
    }
}

// Records whose best Early voltages at once would have one of them negative:
// the sample 2N2222A with a soft breakdown (exponent 1.1 from 300 V), whose
// VAR goes, and with a breakdown at 6 V, whose VAF goes. A simulator takes a
// missing one as infinite; the Gummel-Poon card still holds what its header says.
TEST(NgspiceCard, WithoutANegativeEarlyVoltageTheCardStaysWithinItsHeader)
{
    ASSERT_TRUE(HaveNgspice()) << "ngspice is not installed; the README's test command installs it";
    const std::string folder = ScratchFolder("early");
    std::string xml = ReadFile(SampleFolder() + "/DBTrans.xml");
    const size_t begin = xml.find("  <record>"), end = xml.find("</record>") + 10;
    const std::string sample = xml.substr(begin, end - begin);
    auto with = [&](const std::string& name, std::vector<std::pair<std::string, std::string>> fields) {
        std::string r = sample;
        r.replace(r.find("2N2222A"), 7, name);
        for (const auto& [field, value] : fields) {
            const size_t at = r.find("\n      " + field + ": ") + field.size() + 9;
            r.replace(at, r.find('\n', at) - at, value);
        }
        return r;
    };
    WriteFile(folder + "/DBTrans.xml", xml.substr(0, begin) + with("SOFT", {{"22", "1.1"}, {"21", "300"}}) +
                                           with("LOWBV", {{"21", "6"}}) + "</database>\n");
    struct Case {
        int record;
        const char* kept;
        const char* dropped;
    };
    for (const Case& c : {Case{1, "VAF", "VAR"}, Case{2, "VAR", "VAF"}}) {
        SCOPED_TRACE("record " + std::to_string(c.record));
        const std::string card = Export(c.record, 25.0, "--model gp", folder);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(card, m, std::regex(std::string(" ") + c.kept + "=([-0-9.e+]+)"))) << card;
        EXPECT_GT(std::stod(m[1]), 0.0) << card;
        EXPECT_EQ(card.find(std::string(" ") + c.dropped + "="), std::string::npos) << card;
        EXPECT_EQ(card.find("=-"), std::string::npos) << card;
        const double predicted = PredictedDeviation(card);
        EXPECT_GT(predicted, 0.0) << card;
        const BenchSweep sweep = RunBenchSweep(c.record, 25.0, folder);
        const SpiceCurves spice = SimulateWithNgspice(card, sweep, 25.0);
        // As above, the open base's curve is left out: ngspice's gmin feeds its leakage.
        const Comparison cmp = Compare(WithoutOpenBase(sweep), spice, kCardVceLow_V, kCardVceShare * sweep.vceMax);
        EXPECT_GT(cmp.ic.compared, 0) << spice.log;
        EXPECT_EQ(cmp.missing, 0) << spice.log;
        EXPECT_LE(cmp.ic.worst, predicted + kCardFitSlack) << Where(cmp.ic);
    }
}

INSTANTIATE_TEST_SUITE_P(Temperatures, NgspiceBench, testing::Values(25.0, -40.0, 125.0),
                         [](const testing::TestParamInfo<double>& info) {
                             const int t = static_cast<int>(info.param);
                             return t < 0 ? "minus" + std::to_string(-t) + "C" : std::to_string(t) + "C";
                         });

}  // namespace
}  // namespace spicetest
