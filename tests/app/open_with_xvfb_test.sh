#!/usr/bin/env bash
# "Open with" on a real X server: `qrtool PICTURE` opens the window with the picture on the decode
# page (read back from a screenshot of the window by zbarimg), and a second `qrtool PICTURE`
# ends at once, without a window of its own, after handing its picture to the first, which then
# shows that one.
set -euo pipefail
program=$1
source "$(dirname "$0")/program_harness.sh"

# What zbarimg reads in a screenshot of the main window, waiting until it reads `expected`.
window_shows() {
  local expected=$1 id
  for _ in $(seq 1 100); do
    id=$(main_windows | head -n 1)
    if [ -n "$id" ]; then
      import -window "$id" "$work/shot.png" 2>/dev/null || true
      if zbarimg --quiet --raw "$work/shot.png" 2>/dev/null | grep -qx "$expected"; then
        return 0
      fi
    fi
    sleep 0.2
  done
  return 1
}

"$work/qrtool" encode -m 6 -o "$work/first.png" "first picture"
"$work/qrtool" encode -m 6 -o "$work/second.png" "second picture"

# Started with a picture, from another folder: the window opens with it.
(cd / && exec "$work/qrtool" "$work/first.png") &
pids+=($!)
first=${pids[-1]}
window_shows "first picture" || fail "the window did not show the first picture"

# A second start with a relative name hands it over and ends promptly.
started=$(date +%s%N)
(cd "$work" && timeout 10 ./qrtool second.png) || fail "the second start did not end cleanly"
echo "second start ended after $(( ($(date +%s%N) - started) / 1000000 )) ms"
window_shows "second picture" || fail "the first copy did not show the handed-over picture"
[ "$(main_windows | wc -l)" -eq 1 ] || fail "a second window appeared"
kill -0 "$first" || fail "the first copy died"
echo "PASS"
