#!/usr/bin/env bash
# Reliability runs, after the normal build and test run (the README's test
# command ends with this script):
#   0. the normal build's tests again under a comma locale (de_DE.UTF-8,
#      generated with localedef from the locales package);
#   1. the whole test suite built with AddressSanitizer and
#      UndefinedBehaviorSanitizer (build-asan);
#   2. the threaded tests built with ThreadSanitizer (build-tsan): concurrent
#      CalCompo (alone and beside the interface thread's exports, which take
#      the library's lock), the measurement thread, the math library's mutex,
#      the database library's lock;
#   3. every fuzz target, built with clang's libFuzzer and both sanitizers
#      (build-fuzz), for a bounded time each on its seed corpus.
# Any sanitizer report, failed test or fuzz crash fails the run.
# QIM_FUZZ_SECONDS (default 20) sets the time per fuzz target; QIM_LOAD_CALLS
# the per-thread call count of the load tests under the sanitizers.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
jobs=$(nproc)
fuzz_seconds=${QIM_FUZZ_SECONDS:-20}

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/reliability/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/reliability/tsan.supp"
export QT_QPA_PLATFORM=offscreen
export QIM_LOAD_CALLS=${QIM_LOAD_CALLS:-20000}

# Sanitizer builds compile at -O1 with line tables only: quicker to build, and
# the reports still name file and line.
quick=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1"
       "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" -DQIM_BENCH=OFF)

step() { printf '\n==== %s (at %ds)\n' "$1" "$SECONDS"; }
has_target() { ninja -C "$1" -t query "$2" >/dev/null 2>&1; }  # a target of the build folder

step "Comma locale: every test of the normal build under de_DE.UTF-8"
# Texts that the product writes through the locale take its separator, files
# keep the C form: both must hold where the decimal separator is a comma.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 ctest --test-dir build -j"$jobs" --output-on-failure

step "AddressSanitizer + UndefinedBehaviorSanitizer: every test"
cmake -S . -B build-asan -G Ninja "${quick[@]}" -DQIM_SANITIZE=address,undefined
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan -j"$jobs" --output-on-failure

step "ThreadSanitizer: the threaded tests"
cmake -S . -B build-tsan -G Ninja "${quick[@]}" -DQIM_SANITIZE=thread
# program and gtest filter: every program must run at least one test
threaded=(
  "model_thread_tests *"
  "reliability_load_tests *"
  "windows_tests TestBench.*:*/Measurement.*:Explore.*"
  "quorvis_tests MathLock.*"
  "tabor_tests *Concurrent*"
  "solver_tests ParallelBenches.*:SpreadSweeps.*"
)
targets=()
for entry in "${threaded[@]}"; do
  program=${entry%% *}
  if ! has_target build-tsan "$program"; then
    echo "no test program $program: update the list in $0" >&2
    exit 1
  fi
  targets+=("$program")
done
cmake --build build-tsan -j"$jobs" --target "${targets[@]}"
for entry in "${threaded[@]}"; do
  program=${entry%% *}
  filter=${entry#* }
  listed=$(build-tsan/bin/"$program" --gtest_list_tests --gtest_filter="$filter" | grep -c '^  ' || true)
  if [[ "$listed" -eq 0 ]]; then
    echo "$program has no test matching $filter" >&2
    exit 1
  fi
  echo "-- $program ($listed tests matching $filter)"
  build-tsan/bin/"$program" --gtest_filter="$filter" --gtest_brief=1
done

step "libFuzzer: each target for ${fuzz_seconds}s"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja "${quick[@]}" -DQIM_SANITIZE=address,undefined -DQIM_FUZZ=ON
cmake --build build-fuzz -j"$jobs" --target fuzz_all
fuzzers=()
for corpus in tests/fuzz/corpus/*/; do fuzzers+=("$(basename "$corpus")"); done
run_fuzzer() {
  local name=$1 work=build-fuzz/fuzz-work/$1
  mkdir -p "$work/corpus"
  # New inputs go to the work folder; the committed seeds are only read.
  if build-fuzz/bin/"$name" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus" "tests/fuzz/corpus/$name" \
       >"$work/log" 2>&1; then
    echo "-- $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$') inputs, no fault"
  else
    echo "-- $name FAILED; the input is in $work (copy it to tests/reliability/regressions/$name):" >&2
    tail -n 60 "$work/log" >&2
    return 1
  fi
}
status=0
pids=()
for name in "${fuzzers[@]}"; do
  run_fuzzer "$name" & pids+=($!)
  if (( ${#pids[@]} >= jobs )); then wait "${pids[0]}" || status=1; pids=("${pids[@]:1}"); fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
[[ $status -eq 0 ]] || exit 1

step "reliability runs passed"
