#include "tests/solver/BenchFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "contract/SharedArray.h"
#include "contract/PluginExports.h"
#include "platform/Text.h"

namespace solvertest {

StartedHost::StartedHost(const std::vector<qimtest::LibraryEntry>& libraries) : host(libraries)
{
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
}

// The body runs before the host member is destroyed, so both handles are still valid in this last
// call.
StartedHost::~StartedHost() { PElectro(host.owner.Handle(), host.window.Handle(), 9, nullptr); }

void SampleDatabaseTest::SetUp()
{
    folder_ = qimtest::TemporaryDatabaseFolder();
    started_.host.SetDatabaseFolder(folder_);
}

void SampleDatabaseTest::TearDown() { std::filesystem::remove_all(folder_); }

// Without an entry named quorvis.dll the default list comes back unchanged.
std::vector<qimtest::LibraryEntry> LibrariesWithMath(const std::string& file)
{
    std::vector<qimtest::LibraryEntry> libraries = qimtest::DefaultLibraries();
    for (qimtest::LibraryEntry& library : libraries)
        if (library.name == u"quorvis.dll")
            library.file = file;
    return libraries;
}

// Pins of both circuits: for lines 0..12, the node of pin 0 and pin 1.
// NPN: 0 emitter (ground), 1 the source's inner node, 2 collector, 3 base, 4 C', 5 E', 6 B'.
const int NodesNpn[13][2] = {{1, 0}, {1, 2}, {0, 3}, {0, 3}, {2, 4}, {4, 5}, {5, 0},
                             {6, 4}, {6, 5}, {6, 4}, {6, 5}, {3, 6}, {0, 0}};
// PNP: 0 collector (ground), 1 inner node, 2 emitter, 3 base, 4 E', 5 C', 6 B'.
const int NodesPnp[13][2] = {{1, 0}, {1, 2}, {3, 2}, {3, 2}, {2, 4}, {4, 5}, {5, 0},
                             {4, 6}, {5, 6}, {4, 6}, {5, 6}, {6, 3}, {0, 0}};

namespace {

// One end of a connection: rank 5 with pin 1 means pin 1 of RTest[4].
struct Link {
    uint16_t rank;
    uint8_t pin;
};

// The transistor's eight lines (ranks 5..12): the links of pins 0 and 1.
constexpr Link LinksNpn[8][2] = {
    {{5, 1}, {6, 0}}, {{5, 1}, {7, 0}}, {{6, 1}, {7, 0}}, {{12, 1}, {5, 1}},
    {{12, 1}, {7, 0}}, {{12, 1}, {5, 1}}, {{12, 1}, {7, 0}}, {{12, 1}, {11, 0}},
};
constexpr Link LinksPnp[8][2] = {
    {{5, 1}, {6, 0}}, {{5, 1}, {7, 0}}, {{6, 1}, {7, 0}}, {{5, 1}, {12, 0}},
    {{7, 0}, {12, 0}}, {{5, 1}, {12, 0}}, {{7, 0}, {12, 0}}, {{11, 1}, {12, 0}},
};
// The PNP order of the stand-in resistances: emitter, core, collector, B-E, B-C, caps, base.
constexpr int PnpValue[8] = {2, 1, 0, 4, 3, 6, 5, 7};

void SetLink(RComposant& line, int pin, uint16_t rank, uint8_t toPin)
{
    line.RBorne[pin].LienType = CodeRes;
    line.RBorne[pin].LienRang = rank;
    line.RBorne[pin].LienBorne = toPin;
}

}  // namespace

// Type 1 builds the NPN circuit, any other value the PNP one. A failed ASSERT returns with the
// bench partly built, so callers must check for fatal failures.
void BuildStandInCircuit(qimtra::TestBenchState& bench, qimtest::HostHarness& host, int type)
{
    qimtra::ReleaseTestCircuit(bench);
    bench.ATest = SharedArray<AComposant>::Create(qimtra::TestComponents);
    bench.RTest = SharedArray<RComposant>::Create(qimtra::TestLines);
    bench.DptTest = static_cast<double*>(std::calloc(1, TailleDpt));
    const platform::ModuleHandle kp17 = host.Handle(u"kp17.dll");
    auto* make = platform::FindEntryAs<MakeCompoFn>(kp17, "MakeCompo");
    auto* init = platform::FindEntryAs<InitParCompoFn>(kp17, "InitParCompo");
    ASSERT_NE(make, nullptr);
    ASSERT_NE(init, nullptr);
    uint16_t rank = 0;
    uint16_t line = 0;
    auto generator = [&](uint16_t n, uint16_t number) {
        AComposant& c = bench.ATest[n];
        c.RComposant = CodeRes;
        c.RangCompo = n;
        c.RNumCompo = number;
        ASSERT_TRUE(make(nullptr, n, &bench.ATest, &host.table, &host.parameters, nullptr, 9));
        ASSERT_TRUE(init(nullptr, n, &line, &bench.ATest, &bench.RTest, &host.table, &rank, &host.parameters, 9,
                         nullptr));
    };
    generator(0, 8);
    // The entry leaves the counter on the last line it filled, so it is moved to the next free
    // one.
    ++line;
    generator(1, 9);
    ++line;
    ASSERT_EQ(line, 4);
    ASSERT_EQ(rank, 4);
    for (int k = 0; k < 8; ++k) {
        RComposant& r = bench.RTest[4 + k];
        r.RComposant = CodeRes;
        r.RNumCompo = 2;
        r.AffiCompo = 2;
        r.RangCompo = static_cast<uint16_t>(5 + k);
        r.RNbBorn = 2;
        const Link(&links)[2] = type == 1 ? LinksNpn[k] : LinksPnp[k];
        for (int pin = 0; pin < 2; ++pin)
            SetLink(r, pin, links[pin].rank, links[pin].pin);
        // StandIn is in NPN order; for PNP, k = 0 takes StandIn[2].
        r.RDonne[0] = StandIn[type == 1 ? k : PnpValue[k]];
    }
    bench.RTest[5].RDonne[9] = type;
    // Ranks 5 to 12 were filled by hand, so the counters are moved past them.
    rank = 12;
    line = 12;
    bench.ATest[2].RangCompo = 2;
    generator(3, 0);
    ASSERT_EQ(line, 12);
    ASSERT_EQ(rank, 13);
    bench.NbCompoTest = 3;
    bench.LigneTest = 12;
    // The bench's links.
    PTRc R = bench.RTest;
    const bool npn = type == 1;
    SetLink(R[0], 1, 7, 1);
    SetLink(R[1], 1, 5, 0);
    if (npn) {
        SetLink(R[2], 0, 7, 1);
        SetLink(R[2], 1, 12, 0);
        SetLink(R[11], 0, 3, 1);
    } else {
        SetLink(R[2], 0, 12, 1);
        SetLink(R[2], 1, 5, 0);
        SetLink(R[11], 1, 3, 0);
    }
    // Replaces table entries that pointed a pin at its own line: rank 5 pin 0 now meets RTest[1]
    // pin 1, node 2.
    SetLink(R[4], 0, 2, 1);
    SetLink(R[6], 1, 1, 1);
    SetLink(R[12], 0, 1, 1);
}

std::vector<qimtra::PointTrace> RecordingSink::Curve(int32_t curve) const
{
    std::vector<qimtra::PointTrace> out;
    for (const qimtra::PointTrace& p : points)
        if (p.curve == curve)
            out.push_back(p);
    return out;
}

std::string Utf8(const std::u16string& text) { return platform::ToUtf8(text); }

}  // namespace solvertest
