// The plug-in library as a host loads it, called from threads whose
// floating-point state is not the default one: a flag already set (after a
// 1/0 of the host's own), exceptions unmasked (a trap at the first division
// by zero), another rounding. Every export must compute exactly what it
// computes for a default host, raise nothing at the host, and hand the host's
// state back exactly as it was; a fault inside one export must not spoil the
// next ones.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "contract/PluginExports.h"
#include "contract/SharedArray.h"
#include "family/tabor/Database.h"
#include "model/FloatFaults.h"
#include "platform/Module.h"
#include "platform/Program.h"
#include "tests/components/ComponentFixture.h"
#include "tests/support/HostHarness.h"

namespace {

// A thread's state as the instructions see it, set and read here by the
// instructions themselves rather than through the library's own helpers.
struct FloatState {
    uint32_t mxcsr = 0x1F80;
    uint16_t x87Control = 0x037F;
    uint16_t x87Flags = 0;  // exception flags of the x87 status word
    bool operator==(const FloatState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FloatState& s)
{
    char text[64];
    std::snprintf(text, sizeof text, "MXCSR %04x, x87 control %04x, x87 flags %02x", s.mxcsr, s.x87Control,
                  s.x87Flags);
    return out << text;
}

struct X87Environment {
    uint16_t control, unused1, status, unused2, rest[10];
};

FloatState ReadState()
{
    FloatState s;
    uint16_t status = 0;
    asm volatile("stmxcsr %0" : "=m"(s.mxcsr));
    asm volatile("fnstcw %0" : "=m"(s.x87Control));
    asm volatile("fnstsw %0" : "=m"(status));
    s.x87Flags = status & 0x3F;
    return s;
}

void SetState(const FloatState& s)
{
    asm volatile("ldmxcsr %0" : : "m"(s.mxcsr) : "memory");
    X87Environment environment{};
    asm volatile("fnstenv %0" : "=m"(environment));
    environment.control = s.x87Control;
    environment.status = static_cast<uint16_t>((environment.status & ~0xFF) | s.x87Flags);
    asm volatile("fldenv %0" : : "m"(environment) : "memory");
}

const FloatState kDefault{};

// What the host's state is before and after a call.
struct Around {
    FloatState before, after;
};

// Runs `call` (an export, nothing else) in the host state `host`; the test's
// own code runs in the default state. The state before is read back, not taken
// from `host`: a processor may show reserved bits of its own.
template <class Call>
Around AsHost(const FloatState& host, Call&& call)
{
    SetState(host);
    const FloatState before = ReadState();
    call();
    const FloatState after = ReadState();
    SetState(kDefault);
    return {before, after};
}

struct HostCase {
    const char* what;
    FloatState state;
};

const HostCase kHosts[] = {
    {"default", kDefault},
    {"a divide-by-zero flag set", {0x1F84, 0x037F, 0x04}},
    {"every flag set, in both units", {0x1FBF, 0x037F, 0x3F}},
    // Invalid operation, division by zero and overflow unmasked; the x87
    // control word as Delphi programs set it (53-bit precision, the same three
    // unmasked).
    {"exceptions unmasked", {0x1900, 0x1332, 0}},
    {"rounding toward zero, flush to zero, denormals as zero", {0xFFC0, 0x0F7F, 0}},
    {"rounding upward, the x87 unit at single precision, a flag set", {0x5F81, 0x087F, 0x20}},
    // What a host's own long double arithmetic leaves: harmless x87 flags alone,
    // which the library keeps in place; the rating texts' long double digits
    // raise the inexact flag on top of the underflow one.
    {"the x87 inexact flag set", {0x1F80, 0x037F, 0x20}},
    {"the x87 underflow and denormal flags set", {0x1FA0, 0x037F, 0x12}},
};

struct Plugin {
    platform::ModuleHandle module = 0;
    PElectroFn* electro = nullptr;
    MakeCompoFn* make = nullptr;
    InitParCompoFn* init = nullptr;
    CalCompoFn* cal = nullptr;
    CalOperaFn* opera = nullptr;
    GetValCompoFn* values = nullptr;
    InfoCompoFn* info = nullptr;
};

Plugin LoadPlugin()
{
    Plugin p;
    std::string error;
    p.module = platform::LoadModule(qimtest::BinaryPath(platform::SharedLibraryFile("QimTra")), &error);
    EXPECT_NE(p.module, 0u) << error;
    p.electro = platform::FindEntryAs<PElectroFn>(p.module, "PElectro");
    p.make = platform::FindEntryAs<MakeCompoFn>(p.module, "MakeCompo");
    p.init = platform::FindEntryAs<InitParCompoFn>(p.module, "InitParCompo");
    p.cal = platform::FindEntryAs<CalCompoFn>(p.module, "CalCompo");
    p.opera = platform::FindEntryAs<CalOperaFn>(p.module, "CalOpera");
    p.values = platform::FindEntryAs<GetValCompoFn>(p.module, "GetValCompo");
    p.info = platform::FindEntryAs<InfoCompoFn>(p.module, "InfoCompo");
    return p;
}

void Bits(std::vector<uint64_t>& trace, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    trace.push_back(bits);
}

// The sample database with, first, a record whose base doping is 0: deriving
// its gains divides by zero.
std::string DatabaseWithFaultFirst()
{
    tabor::Database sample;
    std::string error;
    EXPECT_TRUE(tabor::LoadDatabase(qimtest::SampleDatabasePath(), &sample, &error)) << error;
    std::vector<comptest::Stored> records = {comptest::With(comptest::Npn("NB0"), 2, 0.0)};
    for (const tabor::Record& record : sample.records)
        records.push_back({qimtest::Utf8(record.name.c_str()), record.numbers, qimtest::Utf8(record.text.c_str())});
    return comptest::WriteDatabase(records);
}

constexpr int kLines = 8;

// One host's session: the faulty record, then every sample placed, entered,
// evaluated over a grid of voltages up to extreme ones a diverging Newton
// solver tries, and its operating point. Returns every number the plug-in
// produced, as bits; each export is called in the host's state, which must
// come back unchanged.
std::vector<uint64_t> Session(const Plugin& p, const std::string& folder, const HostCase& host, int samples)
{
    SCOPED_TRACE(host.what);
    std::vector<uint64_t> trace;
    qimtest::HostHarness h;
    h.SetDatabaseFolder(folder);
    auto expectKept = [&](const Around& around, const char* call) {
        EXPECT_EQ(around.after, around.before) << call;
    };
    expectKept(AsHost(host.state, [&] { p.electro(h.owner.Handle(), h.window.Handle(), 9, &h.table); }), "PElectro");

    const int components = samples + 1;
    h.ResizeComponents(components);
    h.ResizeLines(int64_t{samples} * kLines);
    bool made = true;
    h.Prepare(0, 0);
    expectKept(AsHost(host.state,
                      [&] { made = p.make(h.owner.Handle(), 0, &h.components, &h.table, &h.parameters,
                                          h.DataBlock(0), 9); }),
               "MakeCompo on NB = 0");
    EXPECT_FALSE(made) << "a base doping of 0 cannot be placed";
    EXPECT_EQ(h.window.LinesUtf8(), std::vector<std::string>{"0101;QimTra.dll;! Except"});
    h.window.Clear();

    uint16_t numR = 0, rank = 0;
    for (int t = 1; t < components; ++t) {
        const auto i = static_cast<uint16_t>(t);
        h.Prepare(t, i);
        expectKept(AsHost(host.state,
                          [&] { made = p.make(h.owner.Handle(), i, &h.components, &h.table, &h.parameters,
                                              h.DataBlock(t), 9); }),
                   "MakeCompo");
        EXPECT_TRUE(made) << "sample record " << t;
        bool entered = false;
        expectKept(AsHost(host.state,
                          [&] { entered = p.init(h.owner.Handle(), i, &numR, &h.components, &h.lines, &h.table,
                                                 &rank, &h.parameters, 9, h.parameters); }),
                   "InitParCompo");
        EXPECT_TRUE(entered) << "sample record " << t;
        ++numR;
        for (int k = 0; k < TailleDpt / 8; ++k)
            Bits(trace, h.DataBlock(t)[k]);
    }
    EXPECT_EQ(h.window.LinesUtf8(), std::vector<std::string>{});

    const int64_t lines = SharedArray<RComposant>::Count(h.lines);
    for (int64_t k = 0; k < lines; ++k)
        h.lines[k].Indice = static_cast<int16_t>(k);
    TI Ai = SharedArray<double>::Create(lines), Vi = SharedArray<double>::Create(lines);
    TI Vm = SharedArray<double>::Create(lines), Par = SharedArray<double>::Create(lines);
    TI Par2 = SharedArray<double>::Create(components + 1);
    for (int t = 0; t <= components; ++t)
        Par2[t] = 25.0;
    TA TY = SharedArray<TI>::Create(lines);
    for (int64_t k = 0; k < lines; ++k)
        TY[k] = SharedArray<double>::Create(4);
    const double volts[] = {0.65, -5.0, 0.0, 40.0, -300.0, 1e4, -1e6, 1e300, -1e300, 5e-324};
    char16_t ano[256];
    for (double v : volts)
        for (int64_t k = 0; k < lines; ++k) {
            Vm[k] = k % 2 == 0 ? v : -v;
            Par[k] = Vm[k] * 0.999;
            for (uint16_t op : {uint16_t{1}, uint16_t{2}, uint16_t{5}}) {
                if (h.lines[k].RComposant != qimtest::KindQimTra)
                    continue;
                double iq = 0;
                int16_t code = -1;
                bool failed = false;
                ano[0] = u'\0';
                const auto line = static_cast<int32_t>(k);
                expectKept(AsHost(host.state,
                                  [&] { failed = p.cal(op, &h.components, &h.lines, 9, &h.table, line, &Ai, &Vi, &iq,
                                                       &Vm, line, &Par, &Par2, 0.0, 25.0, 1e-6, false, ano, 255,
                                                       &TY, &code, &h.parameters, 0); }),
                           "CalCompo");
                trace.push_back(failed);
                trace.push_back(static_cast<uint64_t>(code));
                Bits(trace, iq);
                Bits(trace, Ai[k]);
                for (int y = 0; y < 4; ++y)
                    Bits(trace, TY[k][y]);
                for (const char16_t* c = ano; *c != 0; ++c)
                    trace.push_back(*c);
            }
        }
    for (int64_t k = 0; k < lines; ++k) {
        Vm[k] = k % 2 == 0 ? 0.65 : -5.0;
        TOpera result{};
        bool failed = false;
        const auto line = static_cast<int32_t>(k);
        expectKept(AsHost(host.state,
                          [&] { failed = p.opera(&h.components, &h.lines, &Vm, 0, 9, 0, line, 0, &result, line, 0, 0,
                                                 0, 0, 0, 0, 0, &Par2); }),
                   "CalOpera");
        trace.push_back(failed);
        Bits(trace, result.ROpera);
        Bits(trace, result.COpera);
    }
    std::u16string text(4000, u'\0');
    expectKept(AsHost(host.state, [&] { p.values(text.data(), static_cast<int32_t>(text.size()), 0, 9); }),
               "GetValCompo");
    expectKept(AsHost(host.state,
                      [&] { p.info(h.owner.Handle(), 1, 1, &h.components, &h.table, &h.parameters, text.data(),
                                   static_cast<int32_t>(text.size()), 9); }),
               "InfoCompo");
    for (char16_t c : text)
        trace.push_back(c);
    for (const std::string& message : h.window.LinesUtf8())
        for (char c : message)
            trace.push_back(static_cast<unsigned char>(c));

    for (int64_t k = 0; k < lines; ++k)
        SharedArray<double>::Release(TY[k]);
    SharedArray<TI>::Release(TY);
    for (TI* array : {&Ai, &Vi, &Vm, &Par, &Par2})
        SharedArray<double>::Release(*array);
    return trace;
}

}  // namespace

TEST(HostFloatState, EveryHostPlacesEverySampleAndGetsItsStateBack)
{
    const Plugin plugin = LoadPlugin();
    ASSERT_TRUE(plugin.electro && plugin.make && plugin.init && plugin.cal && plugin.opera && plugin.values &&
                plugin.info);
    const std::string folder = DatabaseWithFaultFirst();
    tabor::Database sample;
    std::string error;
    ASSERT_TRUE(tabor::LoadDatabase(qimtest::SampleDatabasePath(), &sample, &error)) << error;
    const int samples = static_cast<int>(sample.records.size());
    ASSERT_EQ(samples, 10);

    const std::vector<uint64_t> expected = Session(plugin, folder, kHosts[0], samples);
    ASSERT_FALSE(expected.empty());
    for (const HostCase& host : kHosts) {
        // The same results, bit for bit: the host's state reaches nothing inside.
        EXPECT_EQ(Session(plugin, folder, host, samples), expected) << host.what;
    }
}

TEST(HostFloatState, AFaultInsideOneCallLeavesTheNextCallsAlone)
{
    const Plugin plugin = LoadPlugin();
    ASSERT_TRUE(plugin.make);
    const std::string folder = comptest::WriteDatabase(
        {comptest::With(comptest::Npn("NB0"), 2, 0.0), comptest::Npn("good"), comptest::Pnp("good too")});
    qimtest::HostHarness h;
    h.SetDatabaseFolder(folder);
    plugin.electro(h.owner.Handle(), h.window.Handle(), 9, &h.table);
    h.ResizeComponents(3);
    // Twice in a row: a flag left over from the first fault would refuse the
    // good records after it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (uint16_t t = 0; t < 3; ++t) {
            h.Prepare(t, t);
            bool made = false;
            const Around around = AsHost(kDefault, [&] {
                made = plugin.make(h.owner.Handle(), t, &h.components, &h.table, &h.parameters, h.DataBlock(t), 9);
            });
            EXPECT_EQ(made, t != 0) << "record " << t + 1;
            EXPECT_EQ(around.after, kDefault) << "after record " << t + 1;
        }
    }
}

// The model's fault detector inside the library: what the host raised before
// does not count, what the stretch raises does, and neither outlives it.
TEST(HostFloatState, FaultScopesSeeOnlyTheirOwnFaults)
{
    for (const HostCase& host : kHosts) {
        SCOPED_TRACE(host.what);
        volatile double zero = 0.0, one = 1.0;
        bool before = true, inside = false, cleared = true;
        double quotient = 0;
        SetState(host.state);
        const FloatState hostState = ReadState();
        {
            qimtra::FloatFaultScope faults;
            before = faults.Faulted();
            quotient = one / zero;
            inside = faults.Faulted(quotient);
            faults.Clear();
            cleared = faults.Faulted();
            {
                qimtra::FloatFaultScope nested;
                quotient = one / zero;
            }
            cleared = cleared || faults.Faulted();
        }
        const FloatState after = ReadState();
        SetState(kDefault);
        EXPECT_FALSE(before);
        EXPECT_TRUE(inside);
        EXPECT_FALSE(cleared) << "a nested scope hands back the state it found";
        EXPECT_EQ(after, hostState);
    }
}

// A fault of the x87 unit inside a scope entered with harmless x87 flags set
// (kept in place for the stretch) is seen, and the host gets exactly its own
// flags back: neither the fault nor the library's inexact result outlive it.
TEST(HostFloatState, FaultScopesSeeX87FaultsBesideTheHostsHarmlessFlags)
{
    for (const uint16_t flags : {uint16_t{0x20}, uint16_t{0x10}, uint16_t{0x02}, uint16_t{0x32}}) {
        SCOPED_TRACE(flags);
        const FloatState host{0x1F80, 0x037F, flags};
        volatile long double zero = 0.0L, one = 1.0L, three = 3.0L;
        bool before = true, inside = false, cleared = true;
        long double quotient = 0;
        SetState(host);
        const FloatState hostState = ReadState();
        {
            qimtra::FloatFaultScope faults;
            before = faults.Faulted();
            quotient = one / three;  // inexact alone: no fault
            cleared = faults.Faulted(quotient);
            quotient = one / zero;
            inside = faults.Faulted(quotient);
        }
        const FloatState after = ReadState();
        SetState(kDefault);
        EXPECT_FALSE(before);
        EXPECT_FALSE(cleared);
        EXPECT_TRUE(inside);
        EXPECT_EQ(after, hostState);
    }
}

// What the model's fault detector calls a fault, whichever C library computes:
// some report an overflow or a domain error through errno alone.
TEST(HostFloatState, FaultScopesSeeTheMathematicalFunctionsFaults)
{
    static volatile double big = 1e5, zero = 0.0, minusOne = -1.0, veryNegative = -1e4, ten = 10.0, tiny = -400.0;
    const std::pair<const char*, double (*)()> faults[] = {
        {"exp overflows", [] { return std::exp(big); }},
        {"log of 0", [] { return std::log(zero); }},
        {"root of a negative number", [] { return std::sqrt(minusOne); }},
        {"log of a negative number", [] { return std::log(minusOne); }},
        {"cosh overflows", [] { return std::cosh(big); }},
    };
    const std::pair<const char*, double (*)()> sound[] = {
        {"exp underflows to 0", [] { return std::exp(veryNegative); }},
        {"pow underflows to 0", [] { return std::pow(ten, tiny); }},
        {"exp of 0", [] { return std::exp(zero); }},
    };
    for (const auto& [what, compute] : faults) {
        qimtra::FloatFaultScope scope;
        const double value = compute();
        EXPECT_TRUE(scope.Faulted(value)) << what;
    }
    for (const auto& [what, compute] : sound) {
        qimtra::FloatFaultScope scope;
        const double value = compute();
        EXPECT_FALSE(scope.Faulted(value)) << what;
    }
    errno = EINTR;
    {
        qimtra::FloatFaultScope scope;
        const double value = std::exp(big);
        EXPECT_TRUE(scope.Faulted(value));
    }
    EXPECT_EQ(errno, EINTR) << "the caller's errno is kept";
}
