// libtabor.so and its fakes as a host loads them, and the sample database read through it.
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "platform/Module.h"
#include "platform/Program.h"
#include "tests/support/HostHarness.h"
#include "tests/tabor/TaborTestSupport.h"

using namespace tabortest;

namespace {

using LoadDBFn = int32_t(const char16_t*, int32_t*);
using ReadNumDBFn = bool(int32_t, double*, int64_t);
using ReadPCharDBFn = bool(int32_t, int32_t, char16_t*);
using WriteNumDBFn = bool(int32_t, const double*, int64_t);
using SaveDBFn = bool(const char16_t*);
using CloseDBFn = void();
using ErrorDBFn = int32_t(char16_t*, int32_t);
using SetFolderDBFn = void(const char16_t*);

// What every fake exports but the entry it lacks (the fakes have no PathDB). That the
// real library exports each of its entries is checked with every shipped library's.
const std::vector<std::string> kFakeEntries = {"LoadDB",     "ReadNumDB", "NumCountDB",   "ReadPCharDB",
                                               "WriteNumDB", "AppendDB",  "WritePCharDB", "SaveDB",
                                               "CloseDB",    "ErrorDB",   "SetFolderDB"};

class Module {
public:
    explicit Module(const std::string& file)
    {
        std::string error;
        handle = platform::LoadModule(qimtest::BinaryPath(file), &error);
        EXPECT_NE(handle, 0u) << file << ": " << error;
    }
    ~Module() { platform::UnloadModule(handle); }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    template <class F>
    F* Entry(const char* name) const
    {
        return platform::FindEntryAs<F>(handle, name);
    }

    platform::ModuleHandle handle = 0;
};

struct SampleRecord {
    std::u16string name, text;
    std::vector<double> numbers;
};

std::vector<SampleRecord> ReadSample(const Module& library)
{
    auto load = library.Entry<LoadDBFn>("LoadDB");
    auto readNumbers = library.Entry<ReadNumDBFn>("ReadNumDB");
    auto readText = library.Entry<ReadPCharDBFn>("ReadPCharDB");
    auto close = library.Entry<CloseDBFn>("CloseDB");
    auto setFolder = library.Entry<SetFolderDBFn>("SetFolderDB");
    EXPECT_TRUE(load && readNumbers && readText && close && setFolder);
    if (!(load && readNumbers && readText && close && setFolder))
        return {};
    const std::string sample = qimtest::SampleDatabasePath();
    setFolder(U16(sample.substr(0, sample.rfind('/'))).c_str());
    int32_t fields = 0;
    const int32_t count = load(u"DBTrans.xml", &fields);
    EXPECT_GE(fields, 43);
    std::vector<SampleRecord> records;
    for (int32_t r = 1; r <= count; ++r) {
        SampleRecord record;
        record.numbers.assign(static_cast<size_t>(fields), 0.0);
        EXPECT_TRUE(readNumbers(r, record.numbers.data(), fields - 1));
        char16_t text[127] = {};
        EXPECT_TRUE(readText(r, 1, text));
        record.name = text;
        EXPECT_TRUE(readText(r, 2, text));
        record.text = text;
        records.push_back(std::move(record));
    }
    close();
    setFolder(nullptr);
    return records;
}

}  // namespace

TEST(Library, KeepsTheCoreHidden)
{
    Module library(platform::SharedLibraryFile("tabor"));
    // The core's C++ functions stay hidden.
    EXPECT_EQ(platform::FindEntry(library.handle, "_ZN5tabor6LoadDBEPKDsPi"), nullptr);
}

TEST(Library, EachFakeLacksExactlyItsEntryPoint)
{
    for (const std::string missing :
         {"LoadDB", "ReadNumDB", "ReadPCharDB", "WriteNumDB", "AppendDB", "WritePCharDB", "SaveDB", "CloseDB"}) {
        Module fake(platform::SharedLibraryFile("fake_tabor_no_" + missing));
        for (const std::string& name : kFakeEntries) {
            const bool present = platform::FindEntry(fake.handle, name.c_str()) != nullptr;
            EXPECT_EQ(present, name != missing) << "libfake_tabor_no_" << missing << ".so: " << name;
        }
        if (missing != "LoadDB") {
            // The rest of a fake is the real library.
            auto load = fake.Entry<LoadDBFn>("LoadDB");
            const std::u16string sample = U16(qimtest::SampleDatabasePath());
            int32_t fields = 0;
            EXPECT_GE(load(sample.c_str(), &fields), 8) << missing;
            EXPECT_GE(fields, 43);
        }
    }
}

TEST(Library, ReportsItsErrorsThroughErrorDB)
{
    Module library(platform::SharedLibraryFile("tabor"));
    auto load = library.Entry<LoadDBFn>("LoadDB");
    auto error = library.Entry<ErrorDBFn>("ErrorDB");
    ASSERT_TRUE(load && error);
    ScratchFolder folder;
    const std::string missing = folder.File("DBTrans.xml");
    EXPECT_EQ(load(U16(missing).c_str(), nullptr), 0);
    char16_t text[200] = {};
    const int32_t length = error(text, 200);
    EXPECT_EQ(static_cast<size_t>(length), std::u16string(text).size());
    EXPECT_EQ(U8(text), "LoadDB: cannot open \"" + missing + "\": No such file or directory");
}

TEST(SampleDatabase, HoldsPlausibleNpnAndPnpTransistors)
{
    Module library(platform::SharedLibraryFile("tabor"));
    const std::vector<SampleRecord> records = ReadSample(library);
    ASSERT_GE(records.size(), 8u);
    std::set<std::u16string> names;
    int npn = 0, pnp = 0;
    for (const SampleRecord& record : records) {
        const std::string name = U8(record.name);
        const auto& d = record.numbers;
        EXPECT_FALSE(record.name.empty());
        EXPECT_FALSE(record.text.empty()) << name;
        EXPECT_TRUE(names.insert(record.name).second) << "duplicate " << name;
        ASSERT_GE(d.size(), 43u) << name;
        npn += d[0] == 1.0;
        pnp += d[0] == 2.0;
        EXPECT_TRUE(d[0] == 1.0 || d[0] == 2.0) << name;
        const std::string polarity = d[0] == 1.0 ? "NPN" : "PNP";
        EXPECT_EQ(U8(record.text).rfind(polarity, 0), 0u) << name << ": " << U8(record.text);
        for (int k : {25, 30, 38, 41, 42})
            EXPECT_NE(d[k], 0.0) << name << " field " << k;
        EXPECT_EQ(d[36], 4.7e21) << name;
        EXPECT_EQ(d[37], 1.12) << name;

        // The derived values as component creation computes them, written out here:
        // ni = C * 300^1.5 * exp(-Eg * q / (2 k 300)), with 2 k 300 = 8.28e-21.
        const double q = 1.6e-19;
        const double ni = d[36] * 5196.152422706632 * std::exp(-d[37] * q / 8.28e-21);
        const double nb0 = ni * ni / d[2], pe0 = ni * ni / d[8], pc0 = ni * ni / d[9];
        const double x = d[4] / d[16];
        const double betaF =
            1 / (d[5] * pe0 * d[4] / (d[1] * nb0 * d[3]) / std::tanh(d[7] / d[3]) * std::sinh(x) + std::cosh(x) - 1);
        const double betaR =
            1 / (d[5] * pc0 * d[16] / (d[1] * nb0 * d[6]) / std::tanh(d[17] / d[6]) * std::sinh(x) + std::cosh(x) - 1);
        const double is0 = q * d[29] * d[1] * nb0 / (d[16] * std::sinh(x));
        EXPECT_NEAR(ni, 9.74e15, 0.01e15) << name;
        // Gains of real parts, the 400 V power part's BetaF of about 30 included;
        // the datasheet fit keeps BetaR above 0.1.
        EXPECT_TRUE(betaF >= 20 && betaF <= 1000) << name << " BetaF " << betaF;
        EXPECT_TRUE(betaR >= 0.1 && betaR <= 20) << name << " BetaR " << betaR;
        EXPECT_TRUE(is0 >= 1e-16 && is0 <= 1e-12) << name << " IS0 " << is0;

        // Base current at Vbe = 0.65 V, 25 degC: the ideal part dominates the leakage
        // (which the small parts' datasheets need for their gain at microamperes).
        const double ut = 1.38e-23 * 298.15 / q;
        const double ideal = is0 / betaF * std::exp(0.65 / (d[30] * ut));
        EXPECT_LT(d[39] * std::exp(0.65 / (d[38] * ut)), 0.5 * ideal) << name;
        EXPECT_LT(d[40], 1e-12) << name;
        // Ratings present and positive; the Early voltage above the collector-emitter sweep.
        for (int k : {21, 23, 24, 31, 32, 33, 34, 35})
            EXPECT_GT(d[k], 0.0) << name << " field " << k;
        EXPECT_GT(d[26], d[33]) << name;
        // The breakdown exponent within the range the datasheet fit keeps it in.
        EXPECT_GE(d[22], 1.0) << name;
        EXPECT_LE(d[22], 12.0) << name;
        EXPECT_GE(d[28], 0.33) << name;
        EXPECT_LE(d[28], 0.5) << name;
    }
    EXPECT_GE(npn, 4);
    EXPECT_GE(pnp, 3);
}
