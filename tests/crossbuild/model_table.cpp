// A table of what the plug-in computes for every transistor of the sample
// database, printed with every number as its exact bits, so that two builds
// (Linux and Windows) can be compared byte for byte: the data block MakeCompo
// fills, the eight lines InitParCompo enters, CalCompo's currents and codes on
// a grid of junction voltages (the solver's operations 1 and 2, and 5 at the
// last point), and CalOpera's equivalent values at the last point.
//   model_table [DATABASE_FOLDER]   (default: the repository's examples/)
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "contract/PluginExports.h"
#include "contract/SharedArray.h"
#include "platform/Text.h"
#include "tests/support/HostHarness.h"

namespace {

constexpr int kLines = 8;  // lines per transistor

void Bits(const char* label, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::printf(" %s=%016" PRIx64, label, bits);
}

int Table(const std::string& folder)
{
    qimtest::HostHarness h;
    h.SetDatabaseFolder(folder);
    PElectro(h.owner.Handle(), h.window.Handle(), 9, &h.table);
    std::vector<char16_t> list(1 << 16);
    GetCompo(list.data(), static_cast<int32_t>(list.size()), 9, 0);
    // The first item is the caption "PTransistor", one item per transistor follows.
    const int records = static_cast<int>(platform::TerminatedItems(list.data()).size()) - 1;
    if (records <= 0) {
        std::fprintf(stderr, "model_table: no transistors in %s\n", folder.c_str());
        return 1;
    }
    h.ResizeComponents(records);
    h.ResizeLines(int64_t{records} * kLines);
    uint16_t numR = 0;
    uint16_t rank = 0;
    for (int t = 0; t < records; ++t) {
        h.Prepare(t, static_cast<uint16_t>(t));
        const bool made = MakeCompo(h.owner.Handle(), static_cast<uint16_t>(t), &h.components, &h.table,
                                    &h.parameters, h.DataBlock(t), 9);
        const bool entered = InitParCompo(h.owner.Handle(), static_cast<uint16_t>(t), &numR, &h.components,
                                          &h.lines, &h.table, &rank, &h.parameters, 9, h.parameters);
        ++numR;
        std::printf("record %d made=%d entered=%d\n", t + 1, made, entered);
        std::printf("dpt");
        for (int k = 0; k < TailleDpt / 8; ++k)
            Bits(std::to_string(k).c_str(), h.DataBlock(t)[k]);
        std::printf("\n");
    }
    const int64_t lines = SharedArray<RComposant>::Count(h.lines);
    for (int64_t k = 0; k < lines; ++k) {
        RComposant& line = h.lines[k];
        line.Indice = static_cast<int16_t>(k);
        std::printf("line %" PRId64 " kind=%08" PRIx32 " num=%u link=%d rang=%u pins=%u:%u born=%d,%d sens=%d", k,
                    line.RComposant, line.RNumCompo, line.LienCompo, line.RangCompo, line.RBorne[0].LienRang,
                    line.RBorne[1].LienRang, line.RABorn[0], line.RABorn[1], line.Sens);
        for (int d = 0; d < 10; ++d)
            Bits(("d" + std::to_string(d)).c_str(), line.RDonne[d]);
        std::printf("\n");
    }

    TI Ai = SharedArray<double>::Create(lines), Vi = SharedArray<double>::Create(lines);
    TI Vm = SharedArray<double>::Create(lines), Par = SharedArray<double>::Create(lines);
    // The components' temperatures, by component rank.
    TI Par2 = SharedArray<double>::Create(int64_t{records} + 1);
    for (int t = 0; t <= records; ++t)
        Par2[t] = 25.0;
    TA TY = SharedArray<TI>::Create(lines);
    for (int64_t k = 0; k < lines; ++k)
        TY[k] = SharedArray<double>::Create(4);
    char16_t ano[256];
    for (int t = 0; t < records; ++t) {
        const double sign = h.DataBlock(t)[0] == 1.0 ? 1.0 : -1.0;  // a PNP sees the voltages reversed
        for (int step = 0; step < 40; ++step) {
            const double vbe = 0.40 + 0.4 * step / 40.0;
            const double vbc = -10.0 + 10.5 * ((step * 7) % 40) / 40.0;
            for (int32_t k = t * kLines; k < (t + 1) * kLines; ++k) {
                Vm[k] = sign * (k % 2 == 0 ? vbe : vbc);
                Par[k] = Vm[k] * 0.999;
            }
            // The end of a point (5: ratings, self-heating) once, at the last step.
            for (uint16_t op : {uint16_t{1}, uint16_t{2}, uint16_t{static_cast<uint16_t>(step == 39 ? 5 : 0)}}) {
                if (op == 0)
                    continue;
                for (int32_t k = t * kLines; k < (t + 1) * kLines; ++k) {
                    if (h.lines[k].RComposant != qimtest::KindQimTra)
                        continue;
                    double iq = 0;
                    int16_t code = -1;
                    ano[0] = u'\0';
                    const bool failed = CalCompo(op, &h.components, &h.lines, 9, &h.table, k, &Ai, &Vi, &iq, &Vm, k,
                                                 &Par, &Par2, 0.0, 25.0, 1e-6, false, ano, 255, &TY, &code,
                                                 &h.parameters, 0);
                    std::printf("cal t=%d step=%d op=%u line=%d failed=%d code=%d", t + 1, step, op, k, failed, code);
                    Bits("iq", iq);
                    Bits("ai", Ai[k]);
                    for (int y = 0; y < 4; ++y)
                        Bits(("ty" + std::to_string(y)).c_str(), TY[k][y]);
                    std::printf(" ano=\"%s\"\n", platform::ToUtf8(ano).c_str());
                }
            }
        }
        std::printf("temperatures");
        for (int r = 0; r <= records; ++r)
            Bits(std::to_string(r).c_str(), Par2[r]);
        std::printf("\n");
        for (int32_t k = t * kLines; k < (t + 1) * kLines; ++k) {
            TOpera result{};
            const bool failed = CalOpera(&h.components, &h.lines, &Vm, 0, 9, 0, k, 0, &result, k, 0, 0, 0, 0, 0, 0,
                                         0, &Par2);
            std::printf("opera t=%d line=%d failed=%d", t + 1, k, failed);
            Bits("r", result.ROpera);
            Bits("c", result.COpera);
            for (int e = 0; e < 6; ++e)
                Bits(("extra" + std::to_string(e)).c_str(), result.Extra[e]);
            std::printf(" code=%u\n", result.Code);
        }
    }
    for (const std::string& line : h.window.LinesUtf8())
        std::printf("message %s\n", line.c_str());
    for (int64_t k = 0; k < lines; ++k)
        SharedArray<double>::Release(TY[k]);
    SharedArray<TI>::Release(TY);
    for (TI* array : {&Ai, &Vi, &Vm, &Par, &Par2})
        SharedArray<double>::Release(*array);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : std::string(QIM_SOURCE_DIR) + "/examples";
    return Table(folder);
}
