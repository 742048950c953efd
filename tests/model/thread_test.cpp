// CalCompo from several solver threads at once, each on its own component of
// shared arrays: the results equal those of one thread doing the same work.
// Built with -DQIM_SANITIZE=thread this runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "model/InitParTr.h"
#include "contract/SharedArray.h"
#include "contract/PluginExports.h"
#include "tests/model/ModelFixture.h"

using modeltest::Circuit;

namespace {

// Runs the same work twice on one set of shared arrays, first component by component and then with
// one thread for each component, and requires identical results. SharedCircuit owns the arrays,
// Run sweeps one component and condenses what it saw into an Outcome, and Reset must come between
// the two rounds because a run leaves temperatures and kept voltages behind. Run counts failures
// instead of asserting, and the test thread compares after all threads have joined.
constexpr int kComponents = 8;
constexpr int kIterations = 3000;
constexpr int kText = 4000;

struct Outcome {
    uint64_t checksum = 0;
    double lastCurrent[8] = {};
    double temperature = 0;
    std::u16string messages;
    int failures = 0;
};

// Copies the bit pattern, so the comparison also tells 0.0 from -0.0 and accepts equal NaNs.
uint64_t Bits(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

struct SharedCircuit : Circuit {
    SharedCircuit() : Circuit(kComponents, kComponents * 8)
    {
        for (int k = 0; k < kComponents; ++k) {
            modeltest::DataBlock d = modeltest::Sample2N2222A();
            // Even components get type 1 and odd ones type 2; Run's npn flag must follow the same
            // rule.
            d[0] = k % 2 == 0 ? 1 : 2;
            d[33] = 2.5;   // Vce rating, exceeded on some points
            d[35] = 0.05;  // power rating
            d[24] = 40;    // self-heating
            Place(k, static_cast<uint16_t>(k + 1), d);
            uint16_t numR = static_cast<uint16_t>(8 * k), rang = static_cast<uint16_t>(8 * k);
            EXPECT_TRUE(InitParCompo(nullptr, static_cast<uint16_t>(k), &numR, &A, &R, nullptr, &rang, nullptr, 9,
                                     nullptr));
            Dpt(k)[45] = R[8 * k + 3].RDonne[1];
        }
        // Branch number equals line number, which is why Run passes the same value twice to CalAt.
        for (int line = 0; line < kComponents * 8; ++line)
            R[line].Indice = static_cast<int16_t>(line);
        Reset();
    }
    void Reset()
    {
        for (int b = 0; b < kComponents * 8; ++b) {
            Ai[b] = Vi[b] = Vm[b] = Par[b] = 0;
            TY[b][0] = TY[b][1] = 0;
        }
        // Self-heating moves Par2, so without this the second round would start from a warm
        // component.
        for (int k = 0; k < kComponents; ++k)
            Par2[k] = 25;
    }

    // The solver's work on one component: a sweep of junction voltages with
    // evaluations and end-of-point passes, touching only its own branches.
    Outcome Run(int k)
    {
        Outcome out;
        const int first = 8 * k;
        const bool npn = k % 2 == 0;
        std::u16string ano(kText + 1, u'\0');
        for (int it = 0; it < kIterations; ++it) {
            // The periods 97 and 11 share no factor, so all 1067 voltage pairs occur within the
            // 3000 steps. The term in k makes each component's results its own.
            const double vbe = 0.45 + 0.3 * (it % 97) / 97.0 + 0.001 * k;
            const double vbc = -0.5 * (it % 11) + 0.2;
            // Branch voltages in the line order of the type (core, then junctions and capacitances).
            Vm[first + 1] = vbe - vbc;
            Vm[first + 3] = npn ? vbc : vbe;
            Vm[first + 4] = npn ? vbe : vbc;
            Vm[first + 5] = Vm[first + 3];
            Vm[first + 6] = Vm[first + 4];
            for (int line : {1, 3, 4, 5, 6}) {
                double iq = 0;
                if (CalAt(2, first + line, first + line, &iq, nullptr, nullptr, 0, 25, 1e-6))
                    ++out.failures;
                // Multiplying before the XOR makes the sum depend on order as well as values;
                // unsigned overflow simply wraps.
                out.checksum = out.checksum * 1099511628211ull ^ Bits(iq);
            }
            if (it % 10 == 9) {
                // Emptied at each pass, so messages holds the last one, at step 2999, where vbe -
                // vbc is about 4.03 V against a rating of 2.5.
                ano[0] = u'\0';
                for (int line : {1, 3, 4, 5, 6}) {
                    double iq = 0;
                    int16_t ok = 0;
                    if (CalAt(5, first + line, first + line, &iq, &ok, ano.data(), kText, 25, 1e-6))
                        ++out.failures;
                    // Code 3 asks the caller to keep this point's voltage, which later capacitance
                    // evaluations start from.
                    if (ok == 3)
                        Par[first + line] = Vm[first + line];
                    out.checksum = out.checksum * 1099511628211ull ^ Bits(iq) ^ static_cast<uint64_t>(ok);
                }
                out.checksum ^= Bits(Par2[k]);
            }
        }
        for (int line = 0; line < 8; ++line)
            out.lastCurrent[line] = Ai[first + line];
        out.temperature = Par2[k];
        out.messages = ano.c_str();
        return out;
    }
};

}  // namespace

TEST(ConcurrentCalCompo, EightSolverThreadsGiveTheSingleThreadedResults)
{
    SharedCircuit circuit;
    std::vector<Outcome> reference;
    for (int k = 0; k < kComponents; ++k)
        reference.push_back(circuit.Run(k));
    ASSERT_TRUE(circuit.Lines().empty());
    bool anyMessage = false;
    for (const Outcome& o : reference) {
        EXPECT_EQ(o.failures, 0);
        // Shows that self-heating really took place, so the temperature comparison below is not
        // between untouched values.
        EXPECT_NE(o.temperature, 25.0);
        anyMessage = anyMessage || !o.messages.empty();
    }
    EXPECT_TRUE(anyMessage) << "the sweep exceeds ratings, so messages are built concurrently too";

    circuit.Reset();
    // Sized beforehand so that each thread writes its own element and nothing is reallocated.
    std::vector<Outcome> concurrent(kComponents);
    std::vector<std::thread> threads;
    // k is captured by value because the loop changes it while the threads run.
    for (int k = 0; k < kComponents; ++k)
        threads.emplace_back([&, k] { concurrent[static_cast<size_t>(k)] = circuit.Run(k); });
    for (std::thread& t : threads)
        t.join();

    for (int k = 0; k < kComponents; ++k) {
        const Outcome& a = reference[static_cast<size_t>(k)];
        const Outcome& b = concurrent[static_cast<size_t>(k)];
        // No tolerance: the same operations on the same inputs must give the same bits.
        EXPECT_EQ(a.checksum, b.checksum) << "component " << k;
        EXPECT_EQ(a.failures, b.failures);
        EXPECT_EQ(a.temperature, b.temperature) << "component " << k;
        EXPECT_EQ(a.messages, b.messages) << "component " << k;
        for (int line = 0; line < 8; ++line)
            EXPECT_EQ(Bits(a.lastCurrent[line]), Bits(b.lastCurrent[line])) << "component " << k << " line " << line;
    }
    EXPECT_TRUE(circuit.Lines().empty());
}
