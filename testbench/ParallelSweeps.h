// Several benches swept at once: each bench owns its test circuit and its
// settings, so their sweeps share nothing but the libraries, whose solver
// keeps its state per thread. The results do not depend on which thread swept
// which bench, nor on how many threads there are.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model/CalParTr.h"
#include "testbench/SweepRecorder.h"
#include "testbench/TestBench.h"

namespace qimtra {

struct SweepJob {
    TestBenchState* bench;
    SweepRecorder* recorder;
};

// Sweeps every job's bench into its recorder on up to `threads` threads (0:
// one per core) and marks each run completed or not. `done`, if given, is
// called with each job's index as it ends, one call at a time (it may fold the
// run away to keep memory low). Returns once all are done, with the number of
// threads that swept (never more than the jobs).
unsigned SweepInParallel(const std::vector<SweepJob>& jobs, TabDll* PD, PTPa* Parms, unsigned threads,
                     const std::function<void(size_t)>& done = {});

// The uniform numbers in [0, 1) for the tolerances of sweep `index` of a
// spread with `seed`: a generator of its own, seeded from both, so that each
// sweep draws the same numbers whatever else runs.
UniformDraw SpreadDraw(uint64_t seed, uint32_t index);

}  // namespace qimtra
