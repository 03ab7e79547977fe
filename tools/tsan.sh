#!/usr/bin/env bash
# Builds the ThreadSanitizer tree (build-tsan/) and runs tests in it.
#   tools/tsan.sh                 the tests marked SANITIZE and the status-poll tests of the main frame
#   tools/tsan.sh -R ParamWrite   ctest with these arguments instead
# Debian's Qt is not built with ThreadSanitizer: tools/tsan.supp silences Qt's
# own internals (never project code), and the tests of this tree carry
# tests/support/TsanQtOrder.cpp, which tells the tool the orders Qt keeps for
# our code with its own locks (tests/tsanorder/ checks that it hides no race).
# Every report fails its test; the end of the run lists each report by the
# first place in our sources of its two accesses, leaving out the races the
# programs of tests/tsanorder/ make for the tool to find. CTEST_PARALLEL_LEVEL
# limits the test jobs (default: one per core), CMAKE_BUILD_PARALLEL_LEVEL the
# build's.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
if [ ! -f build-tsan/build.ninja ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=thread "${launcher[@]}"
fi
cmake --build build-tsan --target velmora_sanitize_tests velmora_app_tests

export TSAN_OPTIONS="suppressions=$PWD/tools/tsan.supp second_deadlock_stack=1${TSAN_OPTIONS:+ $TSAN_OPTIONS}"
logs=()
run() {
  local log="build-tsan/tsan-${#logs[@]}.log"
  logs+=("$log")
  ctest --test-dir build-tsan --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --output-log "$log" "$@" || status=1
}
status=0
if [ $# -eq 0 ]; then
  run -L sanitize
  run -R '^StatusPoll\.'
else
  run "$@"
fi

# "kind: first source place of this access / of the one before", counted.
echo "ThreadSanitizer reports in our sources:"
places=$(awk -v root="$PWD/" '
  # A file of this tree, given as "path:line" relative to its top.
  function ours(place,   file, line) {
    file = place; sub(/:[0-9]+(:[0-9]+)?$/, "", file)
    if ((getline line < (root file)) < 0) return 0
    close(root file); return 1
  }
  /^WARNING: ThreadSanitizer: / { kind = $0; sub(/.*ThreadSanitizer: /, "", kind); sub(/ \(pid=.*/, "", kind)
                                  part = 0; a = ""; b = ""; expected = 0; next }
  /^  [A-Z]/ { part++ }
  # Our sources appear relative to the build tree (../shell/...) or absolute.
  /^    #[0-9]+ / { place = $(NF - 1)
                    if (index(place, root) == 1) place = substr(place, length(root) + 1)
                    else if (place ~ /^\.\.\/[^.]/) place = substr(place, 4)
                    else next
                    # The races tests/tsanorder/ makes on purpose, for the tool to report.
                    if (place ~ /^tests\/tsanorder\//) expected = 1
                    if (!ours(place) || place ~ /^tests\/support\/TsanQtOrder\.cpp:/) next
                    if (part == 1 && a == "") a = place
                    if (part == 2 && b == "") b = place }
  /^SUMMARY: ThreadSanitizer/ && !expected { print "  " kind ": " (a == "" ? "-" : a) " / " (b == "" ? "-" : b) }
' "${logs[@]}" | sort | uniq -c | sort -rn)
echo "${places:-  none}"
exit $status
