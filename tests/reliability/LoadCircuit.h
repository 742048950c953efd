// A shared circuit for the load and concurrency tests: eight placed
// transistors (NPN and PNP of different areas) made through MakeCompo, their 64
// lines entered through InitParCompo, branch k = line k, and the calls one
// solver thread makes on one transistor.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "contract/SharedArray.h"
#include "contract/PluginExports.h"
#include "tests/reliability/PluginHost.h"

namespace reltest {

inline constexpr int kThreads = 8;
inline constexpr int kLinesPerTransistor = 8;

inline int64_t CallsPerThread()
{
    const char* text = std::getenv("QIM_LOAD_CALLS");
    const long long calls = text != nullptr ? std::atoll(text) : 0;
    return calls > 0 ? calls : 1000000;
}

class LoadCircuit {
public:
    explicit LoadCircuit(PluginHost& host) : host_(host)
    {
        tabor::Database database;
        for (int t = 0; t < kThreads; ++t) {
            std::vector<double> numbers = NpnNumbers();
            numbers[0] = t % 2 == 0 ? 1.0 : 2.0;
            numbers[29] = 3.7e-08 * (1 + t);
            // The junction voltages are held fixed: with the sample's 350 degC/W
            // the saturation currents, which grow with the temperature, would
            // run away thermally; 2 degC/W keeps self-heating small but present.
            numbers[24] = 2;
            database.records.push_back(Stored("L" + std::to_string(t), numbers));
        }
        host.WriteDatabase(database);
        qimtest::HostHarness& h = *host.harness;
        h.ResizeComponents(kThreads);
        h.ResizeLines(kThreads * kLinesPerTransistor);
        uint16_t numR = 0;
        uint16_t rank = 0;
        for (int t = 0; t < kThreads; ++t) {
            h.Prepare(t, static_cast<uint16_t>(t));
            ok = ok && MakeCompo(h.owner.Handle(), static_cast<uint16_t>(t), &h.components, &h.table, &h.parameters,
                                 h.DataBlock(t), 9);
            ok = ok && InitParCompo(h.owner.Handle(), static_cast<uint16_t>(t), &numR, &h.components, &h.lines, &h.table,
                                    &rank, &h.parameters, 9, h.parameters);
            ++numR;
        }
        const int64_t lines = SharedArray<RComposant>::Count(h.lines);
        for (int64_t k = 0; k < lines; ++k)
            h.lines[k].Indice = static_cast<int16_t>(k);
        Ai = SharedArray<double>::Create(lines);
        Vi = SharedArray<double>::Create(lines);
        Vm = SharedArray<double>::Create(lines);
        Par = SharedArray<double>::Create(lines);
        Par2 = SharedArray<double>::Create(kThreads);
        TY = SharedArray<TI>::Create(lines);
        for (int64_t k = 0; k < lines; ++k)
            TY[k] = SharedArray<double>::Create(4);
    }
    ~LoadCircuit()
    {
        for (int64_t k = 0; k < SharedArray<TI>::Count(TY); ++k)
            SharedArray<double>::Release(TY[k]);
        SharedArray<TI>::Release(TY);
        for (TI* array : {&Ai, &Vi, &Vm, &Par, &Par2})
            SharedArray<double>::Release(*array);
    }

    // The lines of the transistor of thread t that are of its own kind.
    std::vector<int32_t> OwnLines(int t) const
    {
        std::vector<int32_t> own;
        for (int32_t k = t * kLinesPerTransistor; k < (t + 1) * kLinesPerTransistor; ++k)
            if (host_.harness->lines[k].RComposant == qimtest::KindQimTra)
                own.push_back(k);
        return own;
    }

    // The calls of thread t: its branch voltages stepped through a fixed
    // sequence, every own line evaluated, and an end-of-point pass now and then.
    // Returns a digest of every current, voltage, code and message text.
    uint64_t Run(int t, int64_t calls, int64_t* failures)
    {
        qimtest::HostHarness& h = *host_.harness;
        const std::vector<int32_t> own = OwnLines(t);
        const int32_t first = t * kLinesPerTransistor;
        const double sign = t % 2 == 0 ? 1.0 : -1.0;  // a PNP sees the voltages reversed
        Par2[t] = 25.0;
        uint64_t digest = 1469598103934665603ull;
        auto mix = [&digest](const void* data, size_t size) {
            const auto* bytes = static_cast<const unsigned char*>(data);
            for (size_t k = 0; k < size; ++k)
                digest = (digest ^ bytes[k]) * 1099511628211ull;
        };
        char16_t ano[256];
        int64_t call = 0;
        for (int64_t step = 0; call < calls; ++step) {
            const double vbe = 0.45 + 0.3 * static_cast<double>((step * 7919) % 1000) / 1000.0;
            const double vbc = -5.0 + 5.3 * static_cast<double>((step * 104729) % 1000) / 1000.0;
            for (int32_t k = first; k < first + kLinesPerTransistor; ++k) {
                Vm[k] = sign * (k % 2 == 0 ? vbe : vbc);
                Par[k] = Vm[k] * 0.999;
            }
            for (size_t n = 0; n < own.size() && call < calls; ++n, ++call) {
                const int32_t line = own[n];
                const bool endOfPoint = step % 97 == 0;
                const uint16_t op = endOfPoint ? 5 : (n % 2 == 0 ? 2 : 1);
                double iq = 0;
                int16_t code = -1;
                ano[0] = u'\0';
                const bool failed =
                    CalCompo(op, &h.components, &h.lines, 9, &h.table, line, &Ai, &Vi, &iq, &Vm, line, &Par, &Par2,
                             0.0, 25.0, 1e-6, false, ano, 255, &TY, &code, &h.parameters, 0);
                *failures += failed ? 1 : 0;
                mix(&failed, sizeof failed);
                mix(&iq, sizeof iq);
                mix(&Ai[line], sizeof(double));
                mix(&code, sizeof code);
                mix(ano, std::char_traits<char16_t>::length(ano) * sizeof(char16_t));
            }
        }
        mix(&Par2[t], sizeof(double));
        return digest;
    }

    bool ok = true;
    TI Ai = nullptr, Vi = nullptr, Vm = nullptr, Par = nullptr, Par2 = nullptr;
    TA TY = nullptr;

private:
    PluginHost& host_;
};

}  // namespace reltest
