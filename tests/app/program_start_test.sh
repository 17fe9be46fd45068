#!/usr/bin/env bash
# Starts the real program on an X server: the first start shows one window titled
# "岚穹--二维码工具"; a second start ends promptly, silently and without a window; a second start
# while the first is stopped (frozen) waits a bounded time and then says so in a message box
# naming the first copy's process; after the first is killed outright, a new start runs as the
# first again.
set -euo pipefail
program=$1
source "$(dirname "$0")/program_harness.sh"

visible_windows() { main_windows | wc -l; }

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

# A FIFO in place of qrtool.ini, as anyone who may write a shared folder can leave one, is
# neither opened nor waited on: the window still appears.
kill -9 "${pids[-1]}"
wait "${pids[-1]}" 2>/dev/null || true
for _ in $(seq 1 50); do [ "$(visible_windows)" -eq 0 ] && break; sleep 0.1; done
mkfifo "$work/qrtool.ini"
start_first
[ -p "$work/qrtool.ini" ] || fail "the FIFO at qrtool.ini was replaced at start-up"
