#!/usr/bin/env bash
# Starts the real program on an X server: the first start shows one window titled
# "岚穹--二维码工具"; a second start ends promptly, silently and without a window; a second start
# while the first is stopped (frozen) waits a bounded time and then says so in a message box
# naming the first copy's process; after the first is killed outright, a new start runs as the
# first again.
set -euo pipefail
program=$1
title="岚穹--二维码工具"
export QT_QPA_PLATFORM=xcb

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# The program keeps its files beside the executable: run a copy so the build tree stays clean.
cp "$program" "$work/qrtool"
# A runtime folder of its own, so that a copy the developer is running does not answer for it.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

fail() { echo "FAIL: $*"; exit 1; }

# Message boxes carry the same title (on a machine without a camera the decode page says so at
# start), so the main window is told apart by its size.
visible_windows() {
  local count=0 id width
  for id in $(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null); do
    width=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    [ "${width:-0}" -ge 400 ] && count=$((count + 1))
  done
  echo "$count"
}

wait_for_window() {
  for _ in $(seq 1 150); do
    [ "$(visible_windows)" -ge 1 ] && return 0
    sleep 0.1
  done
  return 1
}

start_first() {
  "$work/qrtool" &
  pids+=($!)
  wait_for_window || fail "no window titled $title appeared"
  [ "$(visible_windows)" -eq 1 ] || fail "expected one window, found $(visible_windows)"
}

start_first
first=${pids[-1]}
[ -f "$work/pa.dat" ] && fail "start-up must not write the settings file"

# A second start asks the first to show itself and ends on its own, with no window of its own.
started=$(date +%s%N)
timeout 10 "$work/qrtool" || fail "the second start did not end cleanly (status $?)"
elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
echo "second start ended after ${elapsed_ms} ms"
[ "$(visible_windows)" -eq 1 ] || fail "a second window appeared"
kill -0 "$first" || fail "the first copy died"

# A first copy that holds the name but does not answer (stopped, as a frozen one would be): the
# second start gives up after a bounded wait and says so instead of leaving without a word.
kill -STOP "$first"
"$work/qrtool" &
second=$!
pids+=("$second")
box=""
for _ in $(seq 1 100); do
  box=$(xdotool search --onlyvisible --pid "$second" 2>/dev/null | head -n 1 || true)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "the second start showed nothing while the first did not answer"
[ -n "${QRTOOL_SCREENSHOT_DIR:-}" ] && import -window root "$QRTOOL_SCREENSHOT_DIR/not_answering.png"
xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
for _ in $(seq 1 50); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
kill -0 "$second" 2>/dev/null && fail "the second start did not end after its message"
kill -CONT "$first"

# A copy killed outright leaves nothing behind that blocks the next start.
kill -9 "$first"
wait "$first" 2>/dev/null || true
for _ in $(seq 1 50); do [ "$(visible_windows)" -eq 0 ] && break; sleep 0.1; done
start_first
