// Placing transistors from several host threads at once, while another thread
// lists the stored transistors and the file is saved again with a wider record
// (so that each load resizes the buffer of stored numbers). MakeCompo must give
// each component its own record's numbers, or refuse clearly: never another
// record's data, never a memory fault (the sanitizer runs check that).
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "family/tabor/SaveSteps.h"
#include "contract/SharedArray.h"
#include "contract/PluginExports.h"
#include "tests/reliability/LoadCircuit.h"

using namespace reltest;

namespace {

constexpr int kPlacers = 8;
constexpr int kRecords = 20;

// Record r (from 1) is the sample NPN with junction area r * 1e-9: field 29 tells
// the records apart. `extra` numeric fields after the 43 widen every record.
tabor::Database Records(int extra)
{
    tabor::Database database;
    for (int r = 1; r <= kRecords; ++r) {
        std::vector<double> numbers = NpnNumbers();
        numbers[29] = r * 1e-9;
        numbers.resize(numbers.size() + static_cast<size_t>(extra), 0.0);
        database.records.push_back(Stored("R" + std::to_string(r), numbers));
    }
    return database;
}

}  // namespace

TEST(ConcurrentCreation, PlacingFromManyThreadsGivesEachComponentItsOwnRecord)
{
    PluginHost host;
    host.WriteDatabase(Records(0));
    qimtest::HostHarness& h = *host.harness;
    h.ResizeComponents(kPlacers);
    for (int t = 0; t < kPlacers; ++t)
        h.Prepare(t, 0);
    const int calls = static_cast<int>(std::min<int64_t>(std::max<int64_t>(CallsPerThread() / 100, 500), 20000));

    std::atomic<bool> placing{true};
    std::atomic<int64_t> made{0}, wrong{0}, refused{0}, lists{0}, saves{0};
    // The list and the saves: each save changes the widest record's field count.
    std::thread lister([&] {
        const tabor::Database narrow = Records(0), wide = Records(17);
        tabor::SystemSaveSteps steps;
        std::vector<char16_t> buffer(4096);
        for (int k = 0; placing.load(); ++k) {
            GetCompo(buffer.data(), static_cast<int32_t>(buffer.size()), 9, 0);
            ++lists;
            std::string error;
            if (tabor::SaveDatabase(host.DatabaseFile(), k % 2 == 0 ? wide : narrow, steps, &error))
                ++saves;
        }
    });
    std::vector<std::thread> placers;
    for (int t = 0; t < kPlacers; ++t)
        placers.emplace_back([&, t] {
            AComposant& component = h.components[t];
            double* block = h.DataBlock(t);
            for (int k = 0; k < calls; ++k) {
                const int record = 1 + (t * 7 + k) % kRecords;
                component.RNumCompo = static_cast<uint16_t>(record - 1);
                block[29] = kUnwritten;
                const bool ok = MakeCompo(h.owner.Handle(), static_cast<uint16_t>(t), &h.components, &h.table,
                                          &h.parameters, block, 9);
                if (!ok)
                    ++refused;
                else if (block[29] != record * 1e-9 || block[0] != 1.0)
                    ++wrong;
                else
                    ++made;
            }
        });
    for (std::thread& placer : placers)
        placer.join();
    placing = false;
    lister.join();

    EXPECT_EQ(wrong.load(), 0) << "components got another record's numbers";
    EXPECT_EQ(refused.load(), 0) << Joined(host.TakeLines());
    EXPECT_EQ(made.load(), int64_t{kPlacers} * calls);
    EXPECT_EQ(host.TakeLines(), std::vector<std::string>{});
    EXPECT_GT(saves.load(), 0);
    std::printf("%d threads x %d MakeCompo calls beside %lld lists and %lld saves that resized the buffer\n",
                kPlacers, calls, static_cast<long long>(lists.load()), static_cast<long long>(saves.load()));
}
