#!/usr/bin/env bash
# Starts Velmora with a simulated drive attached as serial port COM1.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/build.sh --target velmora velmora-drivesim velmora_databases

SIM_LOG=$(mktemp)
build/tools/velmora-drivesim --params build/bin/data/parameters.tsv >"$SIM_LOG" &
SIM_PID=$!
trap 'kill "$SIM_PID" 2>/dev/null; wait "$SIM_PID" 2>/dev/null; rm -f "$SIM_LOG"' EXIT

# The simulator prints "PTY <path>" once its pseudo-terminal is ready.
PTY=""
for _ in $(seq 1 50); do
  PTY=$(sed -n 's/^PTY //p' "$SIM_LOG")
  [ -n "$PTY" ] && break
  kill -0 "$SIM_PID" 2>/dev/null || { cat "$SIM_LOG"; echo "The simulated drive did not start." >&2; exit 1; }
  sleep 0.1
done
[ -n "$PTY" ] || { echo "The simulated drive printed no port." >&2; exit 1; }

echo "Simulated drive on $PTY (COM${VELMORA_SIM_COM:-1})"
VELMORA_PORTS="${VELMORA_SIM_COM:-1}=$PTY" build/bin/velmora "$@"
