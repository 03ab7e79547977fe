#!/usr/bin/env bash
# Runs the whole test suite N times (default 1) at three times the processor
# count while a CPU load of the same size runs beside it, then prints each test
# that failed with the number of runs it failed in. A test that passes alone
# but fails here waits on real time where it should not, or keeps a margin that
# a busy machine does not give it.
#
#     tools/stress-tests.sh 5          # five runs; exit status 1 when any test failed
#     tools/stress-tests.sh 3 -R Scope # extra arguments go to ctest
#     STRESS_FACTOR=2 tools/stress-tests.sh   # test jobs and load at twice the processors
#
# The load comes from stress-ng (Debian package stress-ng, installed here when
# missing). The tree in ./build is built first.
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:-1}"
shift || true
case "$runs" in
  ''|*[!0-9]*) echo "usage: $0 [runs] [ctest arguments...]" >&2; exit 2 ;;
esac

if ! command -v stress-ng >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends stress-ng
fi

tools/build.sh

factor="${STRESS_FACTOR:-3}"
case "$factor" in
  ''|*[!0-9]*|0) echo "STRESS_FACTOR must be a positive whole number, not '$factor'" >&2; exit 2 ;;
esac
jobs=$(( factor * $(nproc) ))
failed_list="build/Testing/Temporary/LastTestsFailed.log"
tally="$(mktemp)"
load_pid=""
cleanup() {
  if [ -n "$load_pid" ]; then
    kill "$load_pid" 2>/dev/null || true
    wait "$load_pid" 2>/dev/null || true
  fi
  rm -f "$tally"
}
trap cleanup EXIT

# The load runs for as long as the runs take; it is ended by its own id.
stress-ng --cpu "$jobs" --timeout 0 --quiet &
load_pid=$!

for run in $(seq 1 "$runs"); do
  echo "=== run $run of $runs: ctest -j $jobs beside stress-ng --cpu $jobs"
  rm -f "$failed_list"
  start=$(date +%s)
  ctest --test-dir build -j "$jobs" --output-on-failure "$@" >"build/stress-run-$run.log" 2>&1 || true
  echo "    $(( $(date +%s) - start )) s; $(grep -E 'tests passed' "build/stress-run-$run.log" || echo 'no summary')"
  if [ -f "$failed_list" ]; then
    # Lines are "number:name"; the name is what counts across runs.
    cut -d: -f2- "$failed_list" >>"$tally"
  fi
done

echo
if [ ! -s "$tally" ]; then
  echo "No test failed in $runs run(s). Logs: build/stress-run-*.log"
  exit 0
fi
echo "Failed tests (runs failed of $runs), logs in build/stress-run-*.log:"
sort "$tally" | uniq -c | sort -rn | while read -r count name; do
  printf '%4d  %s\n' "$count" "$name"
done
exit 1
