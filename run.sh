#!/usr/bin/env bash
# Starts Velmora with a simulated drive attached as serial port COM1.
#
#   ./run.sh              a new-generation drive
#   ./run.sh --old        an old-generation drive
#   ./run.sh --sim [--old]
#                         only the simulated drive, in the foreground (Ctrl+C
#                         or the next ./run.sh ends it): restarts the drive
#                         of a running Velmora, whose drive before ends
#
# Any other argument goes to Velmora. VELMORA_SIM_COM=5 attaches the drive as
# COM5 instead.
set -euo pipefail
cd "$(dirname "$0")"

generation=new
sim_only=0
program_args=()
for arg in "$@"; do
  case "$arg" in
    --old) generation=old ;;
    --new) generation=new ;;
    --sim) sim_only=1 ;;
    *) program_args+=("$arg") ;;
  esac
done

tools/install-deps.sh
tools/build.sh --target velmora velmora-drivesim velmora_databases

# Velmora opens the drive through this link, which every start of the
# simulator points at its new pseudo-terminal: the port stays the same when
# the simulator is restarted, and Velmora only has to connect again.
LINK="$PWD/build/drivesim-port"
SIM=(build/tools/velmora-drivesim --params build/bin/data/parameters.tsv --generation "$generation" --link "$LINK")

if [ "$sim_only" -eq 1 ]; then
  # A deliberate restart: this drive takes the link over from the running
  # one, which ends; Velmora finds its port gone, and its Connect reaches this one.
  echo "Simulated $generation drive on $LINK; Ctrl+C ends it, as does the next ./run.sh.
  exec "${SIM[@]}" --take-over
fi

# Whether Velmora runs for this user: it keeps its single-instance lock file
# locked while it runs (in the user's runtime folder, as Qt chooses it).
velmora_running() {
  local dir
  for dir in "${XDG_RUNTIME_DIR:-}" "${TMPDIR:-/tmp}/runtime-$(id -un)" "${TMPDIR:-/tmp}"; do
    [ -n "$dir" ] && [ -f "$dir/Velmora.lock" ] || continue
    # Opened for reading only: flock given a file name would create a missing one.
    if ! flock -n -s 9 9<"$dir/Velmora.lock" 2>/dev/null; then
      [ -f "$dir/Velmora.lock" ] && return 0
    fi
  done
  return 1
}

# A second start only brings the running Velmora to the front and ends; a
# simulator of its own would take the running one's link away from it.
if velmora_running; then
  exec build/bin/velmora "${program_args[@]}"
fi

# No Velmora runs, so a simulated drive still serving the link (one started
# with --sim for an earlier Velmora) serves nobody: this one takes the link
# over, and that one ends by itself.
SIM_LOG=$(mktemp)
"${SIM[@]}" --take-over >"$SIM_LOG" &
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

echo "Simulated $generation drive on $PTY (COM${VELMORA_SIM_COM:-1}, through $LINK; process $SIM_PID)"
VELMORA_PORTS="${VELMORA_SIM_COM:-1}=$LINK" build/bin/velmora "${program_args[@]}"
