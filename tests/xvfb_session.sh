#!/bin/sh
# Runs a command as a client of an X server of its own: Xvfb with one 1280 x 1024 screen, or
# the one QRTOOL_XVFB_SCREEN names (e.g. 2560x1600x24). The server picks a free display number
# itself and names it once it accepts clients, so tests that start at the same moment never race
# for one number; only holders of its cookie may connect.
# Like a desktop's X server it keeps running as it is when its last client leaves (-noreset): a
# resetting server turns away a client that connects at that moment.
#   xvfb_session.sh COMMAND [ARGS...]
set -eu
dir=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
cookie=$(mcookie)
# The server accepts every cookie in its file, whichever display an entry names.
: >"$dir/server"
xauth -q -f "$dir/server" add :0 . "$cookie"
Xvfb -displayfd 3 -screen 0 "${QRTOOL_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset -auth "$dir/server" \
  3>"$dir/display" >"$dir/log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 600); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
display=$(head -n 1 "$dir/display")
if [ -z "$display" ]; then
  cat "$dir/log" >&2
  echo "Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$display" XAUTHORITY="$dir/client"
: >"$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
rc=0
"$@" || rc=$?
exit $rc
