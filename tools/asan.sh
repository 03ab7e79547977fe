#!/usr/bin/env bash
# Builds the AddressSanitizer + UndefinedBehaviorSanitizer tree (build-asan/)
# with only the tests marked SANITIZE in their velmora_test(...) (drive link,
# workers, file readers) and runs them: the first fault ends the test.
# .ci/run calls it after ./test.sh. Arguments go to ctest (-R Recipe: fewer tests).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
if [ ! -f build-asan/build.ninja ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Unoptimised, with line tables only (all a report needs): the instrumented
  # tests compile about four times faster than at -O2 -g, and they wait on the
  # serial line far more than they compute.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
        -DVELMORA_SANITIZE=address "${launcher[@]}"
fi
cmake --build build-asan --target velmora_sanitize_tests

export ASAN_OPTIONS="detect_stack_use_after_return=1:strict_string_checks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
ctest --test-dir build-asan --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" -L sanitize "$@"
