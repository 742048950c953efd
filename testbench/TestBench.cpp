/*
 * Assembles a small circuit around one transistor and derives the settings for measuring it. Build
 * enters the components in a fixed order (two generators, transistor, ground), and WriteLinks then
 * joins them by fixed line indexes, so changing the order breaks the links. Generators and ground
 * come from a library in the host's table, while the transistor is made through MakeCompoTr and
 * InitParTr into a data block the bench owns. ComputeDefaults reads such a block once it is
 * filled.
 */
#include "testbench/TestBench.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "model/InitParTr.h"
#include "contract/SharedArray.h"
#include "plugin/Creation.h"
#include "contract/PluginExports.h"
#include "plugin/LibraryNames.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "platform/Module.h"
#include "platform/Text.h"
#include "model/DataBlock.h"

namespace qimtra {

namespace {

constexpr double IcMaxiPerSaturationCurrent = 2.6489e10;  // full-scale Ic per ampere of saturation current
constexpr double IbStepsToMax = 20.0;         // Ib steps up to the largest Ib
constexpr double DefaultVceMaxi = 70.0;

// Build adds its loop index to this number, so the two generator numbers must stay consecutive: 8
// + 0, then 8 + 1 = 9.
constexpr uint16_t VoltageGeneratorNumber = 8;
constexpr uint16_t CurrentGeneratorNumber = 9;
constexpr uint16_t GroundNumber = 0;

// The first table entry named `name`; null at an entry without handle (or past
// the table's end) met before it.
const TabLibDll* FindLibrary(TabDll table, std::u16string_view name)
{
    for (int64_t k = 0; SharedArray<TabLibDll>::InRange(table, k) && table[k].Handle != 0; ++k)
        if (LibraryNameIs(table[k], name))
            return &table[k];
    return nullptr;
}

// Clears the component's pointer before freeing, and only if it refers to this very block, so that
// ATest keeps no dangling pointer after a failed build.
void FreeDataBlock(TestBenchState& bench, uint16_t n)
{
    if (SharedArray<AComposant>::InRange(bench.ATest, n) && bench.ATest[n].RPtr == bench.DptTest) {
        bench.ATest[n].RPtr = nullptr;
        bench.ATest[n].RLgPtr = 0;
    }
    std::free(bench.DptTest);
    bench.DptTest = nullptr;
}

// Stop means that a library entry returned false; Build then fails without a report of its own.
// The Missing values become numbered errors for the generators, but not for the ground.
enum class Issue { Ok, Stop, MissingMake, MissingInit };

// MakeCompo then InitParCompo of the generator library for component n.
Issue EnterGenerator(TestBenchState& bench, const TabLibDll& kp17, uint16_t n, uint16_t number, HostWindow* H,
                     TabDll* PD, PTPa* Parms, uint16_t NumLg, uint16_t* rank)
{
    AComposant& c = bench.ATest[n];
    c.RComposant = kp17.Composant;
    c.RangCompo = n;
    c.RNumCompo = number;
    auto* make = platform::FindEntryAs<MakeCompoFn>(kp17.Handle, "MakeCompo");
    if (make == nullptr)
        return Issue::MissingMake;
    if (!make(H, n, &bench.ATest, PD, Parms, nullptr, NumLg))
        return Issue::Stop;
    auto* init = platform::FindEntryAs<InitParCompoFn>(kp17.Handle, "InitParCompo");
    if (init == nullptr)
        return Issue::MissingInit;
    if (!init(H, n, &bench.LigneTest, &bench.ATest, &bench.RTest, PD, rank, Parms, NumLg, nullptr))
        return Issue::Stop;
    return Issue::Ok;
}

void Link(RComposant& line, int pin, uint16_t rank, uint8_t toPin)
{
    line.RBorne[pin].LienType = CodeRes;
    line.RBorne[pin].LienRang = rank;
    line.RBorne[pin].LienBorne = toPin;
}

// Joins the generators and the ground to the transistor's pins: NPN with the
// emitter on ground, PNP with the collector on ground.
void WriteLinks(PTRc R)
{
    const bool npn = R[5].RDonne[9] == 1.0;
    Link(R[0], 1, 7, 1);
    Link(R[1], 1, 5, 0);
    if (npn) {
        Link(R[2], 0, 7, 1);
        Link(R[2], 1, 12, 0);
    } else {
        Link(R[2], 0, 12, 1);
        Link(R[2], 1, 5, 0);
    }
    Link(R[4], 0, 2, 1);
    Link(R[6], 1, 1, 1);
    if (npn)
        Link(R[11], 0, 3, 1);
    else
        Link(R[11], 1, 3, 0);
    Link(R[12], 0, 1, 1);
}

bool Build(TestBenchState& bench, HostWindow* H, TabDll* PD, PTPa* Parms, int32_t NumTr, uint16_t NumLg,
           const BenchDispersion* dispersion, const StoredFields* stored)
{
    const TabDll table = PD != nullptr ? *PD : nullptr;
    uint16_t rank = 0;
    bench.NbCompoTest = 0;
    bench.LigneTest = 0;
    bench.TypeTr = State().TypeTr;
    bench.ParEd = State().ParEd;
    // The old component array goes first because its transistor entry may still point to the old
    // data block.
    SharedArray<AComposant>::Reset(bench.ATest, TestComponents);
    SharedArray<RComposant>::Reset(bench.RTest, TestLines);
    std::free(bench.DptTest);
    bench.DptTest = nullptr;

    // The two generators.
    for (uint16_t g = 0; g < 2; ++g) {
        const TabLibDll* kp17 = FindLibrary(table, Kp17FileName);
        if (kp17 == nullptr) {
            ReportError(Erreur::BenchGeneratorHandle);
            return false;
        }
        switch (EnterGenerator(bench, *kp17, bench.NbCompoTest, static_cast<uint16_t>(VoltageGeneratorNumber + g), H,
                               PD, Parms, NumLg, &rank)) {
        case Issue::Ok: break;
        case Issue::Stop: return false;
        case Issue::MissingMake: ReportError(Erreur::BenchMakeCompo); return false;
        case Issue::MissingInit: ReportError(Erreur::BenchInitParCompo); return false;
        }
        ++bench.NbCompoTest;
        ++bench.LigneTest;
    }

    // The transistor, with the editor's working values and the tolerances given (none by default).
    const uint16_t n = bench.NbCompoTest;
    const TabLibDll* own = FindLibrary(table, QimTraFileName);
    if (own == nullptr) {
        ReportError(Erreur::BenchTransistorHandle);
        return false;
    }
    AComposant& tr = bench.ATest[n];
    tr.RComposant = own->Composant;
    tr.RangCompo = n;
    // Records count from 1, RNumCompo from 0: record 1 is stored as 0.
    tr.RNumCompo = static_cast<uint16_t>(NumTr - 1);
    platform::SetFieldText(tr.ADonne[0], 16, u"EBCS");
    for (int k = 1; k <= 5; ++k)
        platform::SetFieldText(tr.ADonne[k], 16, u"0");
    if (dispersion != nullptr) {
        const Tolerances& t = dispersion->percent;
        const std::pair<int, int32_t> entries[] = {
            {ToleranceIs0, t.is0}, {ToleranceBf, t.bf}, {ToleranceBr, t.br}, {ToleranceVcb, t.vcb}, {ToleranceC, t.c}};
        for (const auto& [entry, percent] : entries)
            platform::SetFieldText(tr.ADonne[entry], 16, platform::FromUtf8(std::to_string(percent)));
    }
    // Zeroed and owned by the bench; the component only borrows the pointer. The bad_alloc below
    // is caught and reported in BuildTestCircuit.
    bench.DptTest = static_cast<double*>(std::calloc(1, TailleDpt));
    if (bench.DptTest == nullptr)
        throw std::bad_alloc();
    tr.RLgPtr = TailleDpt;
    tr.RPtr = bench.DptTest;
    const bool made = MakeCompoTr(H, n, &bench.ATest, PD, Parms, bench.DptTest, NumLg, stored, State().databaseFile);
    if (made)
        SetCurrentLanguage(NumLg);  // as InitParCompo does before its lines
    // InitParTr runs only if MakeCompoTr succeeded. On failure the data block goes, but the
    // generators stay and NbCompoTest remains 2.
    if (!made || !InitParTr(n, &bench.LigneTest, &bench.ATest, &bench.RTest, &rank, &bench.ParEd,
                            dispersion != nullptr ? &dispersion->draw : nullptr)) {
        FreeDataBlock(bench, n);
        return false;
    }
    // Set after both calls so that neither can overwrite it.
    bench.DptTest[Field::RTh] = 0.0;
    ++bench.NbCompoTest;
    ++bench.LigneTest;

    // The ground; a table without the generator library ends the build silently.
    // The walk ends at the table's end entry (no handle, no kind); a loaded
    // entry without a kind, such as the host's own, is passed over.
    const uint16_t m = bench.NbCompoTest;
    const TabLibDll* kp17 = nullptr;
    for (int64_t k = 0; SharedArray<TabLibDll>::InRange(table, k) && table[k].Handle != 0; ++k)
        if (table[k].Composant != 0 && LibraryNameIs(table[k], Kp17FileName)) {
            kp17 = &table[k];
            break;
        }
    // Any failure here is silent, even a missing entry. NbCompoTest stays 3 although the
    // transistor's data block is gone.
    if (kp17 == nullptr ||
        EnterGenerator(bench, *kp17, m, GroundNumber, H, PD, Parms, NumLg, &rank) != Issue::Ok) {
        FreeDataBlock(bench, n);
        return false;
    }

    WriteLinks(bench.RTest);
    return true;
}

}  // namespace

TestBenchState::~TestBenchState() { ReleaseTestCircuit(*this); }

TestBenchState& BenchState()
{
    static TestBenchState state;
    return state;
}

// Leaves the counts and settings as they were; the next Build resets the counts.
void ReleaseTestCircuit(TestBenchState& bench)
{
    SharedArray<AComposant>::Release(bench.ATest);
    SharedArray<RComposant>::Release(bench.RTest);
    std::free(bench.DptTest);
    bench.DptTest = nullptr;
}

bool BuildTestCircuit(TestBenchState& bench, HostWindow* H, TabDll* PD, PTPa* Parms, int32_t NumTr,
                      uint16_t NumLg, const BenchDispersion* dispersion, const StoredFields* stored)
{
    // No exception reaches the caller. After one, a partly built circuit, data block included,
    // stays in the bench until the next build or release.
    try {
        return Build(bench, H, PD, Parms, NumTr, NumLg, dispersion, stored);
    } catch (const std::exception& e) {
        ReportFault(u"BuildTestCircuit", e.what());
    } catch (...) {
        ReportFault(u"BuildTestCircuit", "unexpected exception");
    }
    return false;
}

BenchDefaults ComputeDefaults(const double* Dpt)
{
    BenchDefaults d{};
    BenchSettings& s = d.settings;
    s.IcMaxi = Dpt[Field::IcMax];
    if (s.IcMaxi == 0.0)
        s.IcMaxi = Dpt[IndexIS0] * IcMaxiPerSaturationCurrent;
    const double betaF = Dpt[IndexBetaF];
    // With IcMaxi 0.8 A and BetaF 200, IbMaxi is 4 mA and PasIb is 0.8 / 4000 = 0.2 mA, which
    // gives 20 steps. BetaF must not be 0.
    s.IbMaxi = s.IcMaxi / betaF;
    s.PasIb = s.IcMaxi / (betaF * IbStepsToMax);
    // VCB takes precedence over VceMax, and 70 V applies when both are 0. For VCB 75, BetaF 255
    // and NBV 4 the divisor is 256^(1/4) = 4, and 18.75 is rounded down to 18 V.
    if (Dpt[Field::VCB] != 0.0)
        s.VceMaxi = std::floor(Dpt[Field::VCB] / std::pow(betaF + 1.0, 1.0 / Dpt[Field::NBV]));
    else if (Dpt[Field::VceMax] != 0.0)
        s.VceMaxi = Dpt[Field::VceMax];
    else
        s.VceMaxi = DefaultVceMaxi;
    s.VceTyp = 1.0;
    s.Tempe = 25.0;
    d.UA = Dpt[Field::UA];
    d.UB = Dpt[Field::UB];
    d.PMax = Dpt[Field::PMax];
    return d;
}

void ApplySettings(TestBenchState& bench, const BenchSettings& settings) { bench.settings = settings; }

}  // namespace qimtra
