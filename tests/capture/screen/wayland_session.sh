#!/bin/sh
# Runs a command as a native client of a headless Wayland desktop of its own: sway without a
# GPU or input devices, pipewire and the screenshot portal (xdg-desktop-portal with its wlroots
# back end) on a private session bus. sway refuses root, so root runs it all as nobody.
#   wayland_session.sh [--xwayland] COMMAND [ARGS...]
# With --xwayland the command is an X11 client of the desktop's Xwayland instead.
# Exits 77 where the desktop cannot run here.
set -eu
skip() {
  echo "SKIP: $*"
  exit 77
}
for program in sway pipewire dbus-run-session /usr/libexec/xdg-desktop-portal-wlr; do
  command -v "$program" >/dev/null || skip "$program is not installed"
done
# The wlroots portal has grim write /tmp/out.png; a leftover of another user makes it fail.
rm -f /tmp/out.png 2>/dev/null || true
if [ "$(id -u)" -eq 0 ]; then
  # A checkout under a private home folder is out of nobody's reach: nothing to run there.
  last=""
  for arg in "$@"; do last=$arg; done
  id nobody >/dev/null 2>&1 || skip "there is no user nobody to run sway as"
  if ! setpriv --reuid=nobody --regid=nogroup --clear-groups -- test -x "$last"; then
    skip "the user nobody cannot reach $last; run from a checkout others may read"
  fi
  exec setpriv --reuid=nobody --regid=nogroup --clear-groups -- sh "$0" "$@"
fi
# wlroots keeps the desktop's buffers in shared memory under /dev/shm (a chroot entered with a
# plain bind mount of /dev has only the folder there, which the user may not write).
probe=/dev/shm/qrtool-session-probe.$$
(: >"$probe") 2>/dev/null || skip "$(id -un) cannot write /dev/shm, where sway keeps its buffers"
rm -f "$probe"
runtime=$(mktemp -d)
# The document portal may have mounted its file system in the runtime folder.
trap 'fusermount3 -u "$runtime/doc" 2>/dev/null || true
  rm -rf "$runtime" 2>/dev/null || true
  rm -f /tmp/out.png 2>/dev/null || true' EXIT
export XDG_RUNTIME_DIR="$runtime" HOME="$runtime" XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
export WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=1 WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
export QT_QPA_PLATFORM=wayland QRTOOL_XWAYLAND=
if [ "${1:-}" = --xwayland ]; then
  shift
  export QT_QPA_PLATFORM=xcb QRTOOL_XWAYLAND=1
fi
# The GTK back end of the portal would otherwise start an accessibility bus it does not need.
export NO_AT_BRIDGE=1 GTK_A11Y=none
unset DISPLAY WAYLAND_DISPLAY
dbus-run-session -- sh -c '
  pipewire >"$XDG_RUNTIME_DIR/pipewire.log" 2>&1 &
  pipewire_pid=$!
  printf "output * resolution 1280x1024\n" >"$XDG_RUNTIME_DIR/sway.conf"
  sway -c "$XDG_RUNTIME_DIR/sway.conf" >"$XDG_RUNTIME_DIR/sway.log" 2>&1 &
  sway_pid=$!
  fail() {
    echo "SKIP: $*"
    tail -n 20 "$XDG_RUNTIME_DIR/sway.log"
    kill $sway_pid $pipewire_pid 2>/dev/null || true
    exit 77
  }
  for i in $(seq 200); do
    [ -S "$XDG_RUNTIME_DIR/wayland-1" ] && break
    kill -0 $sway_pid 2>/dev/null || fail "sway did not start"
    sleep 0.05
  done
  [ -S "$XDG_RUNTIME_DIR/wayland-1" ] || fail "sway did not start"
  export WAYLAND_DISPLAY=wayland-1
  export SWAYSOCK="$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n 1)"
  dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP SWAYSOCK
  if [ -n "$QRTOOL_XWAYLAND" ]; then
    # sway tells the X display it started only to the programs it runs itself.
    swaymsg -q exec "printenv DISPLAY >\"$XDG_RUNTIME_DIR/display\""
    for i in $(seq 200); do
      [ -s "$XDG_RUNTIME_DIR/display" ] && break
      sleep 0.05
    done
    DISPLAY="$(cat "$XDG_RUNTIME_DIR/display" 2>/dev/null)"
    [ -n "$DISPLAY" ] || fail "sway started no Xwayland"
    export DISPLAY
  fi
  rc=0
  "$@" || rc=$?
  [ $rc -eq 0 ] || tail -n 20 "$XDG_RUNTIME_DIR/sway.log" >&2
  kill $sway_pid $pipewire_pid 2>/dev/null || true
  wait $sway_pid $pipewire_pid 2>/dev/null || true
  exit $rc
' session "$@"
