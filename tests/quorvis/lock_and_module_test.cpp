/*
 * Checks the math lock and the module loader, first with quorvis linked in and then through shared
 * libraries loaded at run time. The library tests look entries up by name, cast them to the
 * function types declared here and call them, solving a small divider on the way. A set of fake
 * libraries, each without one entry, shows that a failed lookup gives null and leaves the other
 * entries reachable. The last test passes numbers that are no modules to the loader, and finally
 * the handle of a library it has just unloaded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include "family/quorvis/Quorvis.h"
#include "contract/SharedArray.h"
#include "platform/Module.h"
#include "platform/Program.h"
#include "platform/Mutex.h"
#include "tests/quorvis/SolverCircuit.h"

namespace {

// Serves both as the list of names to find and as the suffixes of the fake libraries' names, so a
// new entry here also needs a fake library built without it.
const std::vector<std::string> kEntries = {"StrQimToFloat", "FloatToStrQim", "MathLock",
                                           "CycMat",        "Newton",        "FuncCompo"};

std::string LibraryPath(const std::string& name) { return std::string(QUORVIS_BIN_DIR) + "/" + platform::SharedLibraryFile(name); }

TEST(MathLock, OneHandleForEveryThreadAndItExcludes)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::vector<platform::MutexHandle> seen(kThreads, nullptr);
    long counter = 0;  // guarded by the math lock only
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Every thread writes only its own slot of a vector that is never resized, so seen
            // needs no lock.
            seen[static_cast<size_t>(t)] = quorvis::MathLock();
            for (int r = 0; r < kRounds; ++r) {
                platform::MutexHandle lock = quorvis::MathLock();
                // Inside a thread's lambda a failed ASSERT ends just that thread's work; the
                // missing rounds then show in the final count.
                ASSERT_TRUE(platform::WaitMutex(lock));
                const long read = counter;
                // Yielding between the read and the write invites another thread in. Without
                // exclusion two threads would read the same value and one increment would be lost,
                // leaving the counter below 8 x 2000 = 16000.
                std::this_thread::yield();
                counter = read + 1;
                platform::ReleaseMutex(lock);
            }
        });
    // The joins come before the checks, which read seen and counter without the lock.
    for (auto& thread : threads)
        thread.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(std::set<platform::MutexHandle>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(counter, long{kThreads} * kRounds);
}

// Loads a library for the test. It stays loaded: its math mutex, like the real
// library's, lives as long as the process.
class Module {
public:
    explicit Module(const std::string& path) : handle_(platform::LoadModule(path, &error_)) {}
    platform::ModuleHandle Handle() const { return handle_; }
    const std::string& Error() const { return error_; }

private:
    // Must stay declared before handle_: members are initialised in this order, and LoadModule
    // receives the address of error_ while handle_ is being set.
    std::string error_;
    platform::ModuleHandle handle_;
};

using StrQimToFloatFn = double(const char16_t*);
using FloatToStrQimFn = void(double, char16_t*, int32_t);
using MathLockFn = platform::MutexHandle();
using NewtonFn = bool(TBlockPar*);
using FuncCompoFn = bool(TBlockPar*, uint16_t, int32_t, TI*, double*, int32_t, bool, char16_t*, int32_t, int16_t*);
using CountersFn = void(QuorvisCounterBlock*, bool);

TEST(QuorvisModule, EntryPointsWorkThroughTheSharedLibrary)
{
    Module module(LibraryPath("quorvis"));
    ASSERT_NE(module.Handle(), 0u) << module.Error();
    for (const std::string& name : kEntries)
        EXPECT_NE(platform::FindEntry(module.Handle(), name.c_str()), nullptr) << name;
    // Internal functions stay hidden.
    EXPECT_EQ(platform::FindEntry(module.Handle(), "_ZN7quorvis6NewtonEP9TBlockPar"), nullptr);

    auto* toText = platform::FindEntryAs<FloatToStrQimFn>(module.Handle(), "FloatToStrQim");
    auto* toNumber = platform::FindEntryAs<StrQimToFloatFn>(module.Handle(), "StrQimToFloat");
    // Filled with x, so a text written without its terminating null would show trailing x
    // characters in the comparison.
    std::u16string buffer(5000, u'x');
    toText(-2.6489e-4, buffer.data(), 5000);
    // -2.6489e-4 is -264.89 micro and is written with four digits as -264.9, which is why reading
    // it back gives -2.649e-4 and not the starting value.
    EXPECT_EQ(std::u16string(buffer.c_str()), u"-264.9\u00B5");
    EXPECT_NEAR(toNumber(buffer.c_str()), -2.649e-4, 1e-16);
    EXPECT_TRUE(std::isnan(toNumber(u"twelve")));

    auto* lock = platform::FindEntryAs<MathLockFn>(module.Handle(), "MathLock");
    EXPECT_NE(lock(), nullptr);
    EXPECT_EQ(lock(), lock());

    // A divider solved by the library's own solver, evaluated by its FuncCompo.
    quorvis_test::SolverCircuit circuit(2, {{1, 0, quorvis_test::FakeVoltageSource, 9.0},
                                            {1, 2, quorvis_test::FakeResistor, 2000.0},
                                            {2, 0, quorvis_test::FakeResistor, 1000.0}});
    auto* newton = platform::FindEntryAs<NewtonFn>(module.Handle(), "Newton");
    auto* counters = platform::FindEntryAs<CountersFn>(module.Handle(), "QuorvisCounters");
    ASSERT_NE(counters, nullptr);
    // Resets the counters without reading them, so that the later figures cover this solve alone.
    counters(nullptr, true);
    TBlockPar& block = circuit.Block();
    int i = 1;
    for (; i <= 10; ++i) {
        // The loop breaks on the converging call, which leaves i as the number of iterations;
        // without convergence it ends at 11 and the ASSERT below stops the test.
        block.Ni = i;
        if (!newton(&block))
            break;
    }
    ASSERT_LE(i, 10);
    // 9 V across 2000 + 1000 ohm drives 3 mA, which puts 3 V on the 1000 ohm branch.
    EXPECT_NEAR(circuit.Unknown(2), 3.0, 1e-12);
    QuorvisCounterBlock read{};
    counters(&read, false);
    EXPECT_EQ(read.Iterations, static_cast<uint64_t>(i));
    EXPECT_EQ(read.Converged, 1u);
    // Three branches need at least one evaluation each per iteration.
    EXPECT_GE(read.Evaluations, 3u * static_cast<uint64_t>(i));

    auto* func = platform::FindEntryAs<FuncCompoFn>(module.Handle(), "FuncCompo");
    // The copied block still points to the circuit's arrays, so the evaluation sees the solved
    // voltages.
    TBlockPar copy = block;
    double iq = 0.0;
    int16_t ok = 0;
    std::u16string ano(5000, u'\0');
    EXPECT_FALSE(func(&copy, 5, 2, &circuit.Currents(), &iq, 2, true, ano.data(), 5000, &ok));
    EXPECT_NEAR(iq, 3e-3, 1e-15);
    EXPECT_EQ(ok, 4);
}

TEST(QuorvisModule, EachFakeLacksExactlyItsEntry)
{
    for (const std::string& missing : kEntries) {
        Module module(LibraryPath("fake_quorvis_no_" + missing));
        ASSERT_NE(module.Handle(), 0u) << module.Error();
        for (const std::string& name : kEntries) {
            void* entry = platform::FindEntry(module.Handle(), name.c_str());
            if (name == missing)
                EXPECT_EQ(entry, nullptr) << missing;
            else
                EXPECT_NE(entry, nullptr) << missing << " lacks " << name;
        }
        // The library without MathLock has nothing to call here; the lookup would give a null
        // pointer.
        if (missing != "MathLock") {
            auto* lock = platform::FindEntryAs<MathLockFn>(module.Handle(), "MathLock");
            EXPECT_NE(lock(), nullptr);
        }
    }
}

}  // namespace

// A library table may hand the plug-in any number as a module handle: one that is no
// loaded library has no entries, instead of crashing the loader.
TEST(Modules, AHandleThatIsNoLoadedLibraryHasNoEntries)
{
    std::string error;
    // The generator library: no other test of this program loads it.
    const std::string path = LibraryPath("kp17");
    // The handle has to be the only reference to this library, or the unload at the end would
    // leave it in memory and the last checks would fail.
    const platform::ModuleHandle fake = platform::LoadModule(path, &error);
    ASSERT_NE(fake, 0u) << error;
    EXPECT_TRUE(platform::IsLoadedModule(fake));
    EXPECT_NE(platform::FindEntry(fake, "MakeCompo"), nullptr);
    // The positive cases matter as much as the negative ones: a check that answered false to
    // everything would pass the loop below.
    EXPECT_TRUE(platform::IsLoadedModule(platform::ThisProgram()));

    // Readable memory that holds no module, once all zero and once with a repeated non-zero
    // pattern, so a loader that merely follows the pointer finds either nulls or nonsense.
    std::vector<uint64_t> zeros(256, 0), junk(256, 0x4141414141414141u);
    const platform::ModuleHandle notModules[] = {
        reinterpret_cast<platform::ModuleHandle>(zeros.data()),
        reinterpret_cast<platform::ModuleHandle>(junk.data()),
        reinterpret_cast<platform::ModuleHandle>(&error),
        0x10,
        0x7FFFFFFF0000u,
        ~platform::ModuleHandle{0},
        0,
    };
    for (platform::ModuleHandle handle : notModules) {
        EXPECT_FALSE(platform::IsLoadedModule(handle)) << handle;
        EXPECT_EQ(platform::FindEntry(handle, "Newton"), nullptr) << handle;
    }
    // Unloaded, its handle is no longer a module.
    platform::UnloadModule(fake);
#ifndef _WIN32
    // RTLD_NOLOAD only asks whether the library is resident and never loads it. If it still were,
    // the two checks below would say nothing about a stale handle.
    ASSERT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library is still loaded";
#endif
    EXPECT_FALSE(platform::IsLoadedModule(fake));
    EXPECT_EQ(platform::FindEntry(fake, "MakeCompo"), nullptr);
}
