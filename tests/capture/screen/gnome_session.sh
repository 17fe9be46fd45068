#!/bin/sh
# Runs a command as a client of a headless GNOME Shell of its own: one virtual 1280 x 800
# monitor, pipewire, the screenshot portal with its GNOME back end, a private system bus and a
# private session bus. Root runs it all as nobody, in a mount namespace with a /tmp of its own,
# so that the shell's Xwayland finds the world-writable /tmp/.X11-unix it insists on and
# nothing of it meets other programs' X displays.
#   gnome_session.sh [--xwayland] [--scale N] [--screenshots yes|no|ask] COMMAND [ARGS...]
# --xwayland     the command is an X11 client of the shell's Xwayland instead of a Wayland one
# --scale N      the monitor's scale (GNOME's integer scaling factor)
# --screenshots  the answer stored for unsandboxed programs in the permission store before the
#                command runs: yes (the default), no (as after "Deny"), or ask (nothing stored:
#                the shell shows its permission dialog)
# The command sees QRTOOL_DESKTOP=gnome, QRTOOL_MONITOR (the monitor's size in pixels) and
# QRTOOL_SCALE. Exits 77 where GNOME Shell cannot run here.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
skip() {
  echo "SKIP: $*"
  exit 77
}
command -v gnome-shell >/dev/null || skip "gnome-shell is not installed"
[ -x /usr/libexec/xdg-desktop-portal-gnome ] || skip "xdg-desktop-portal-gnome is not installed"
if [ "$(id -u)" -eq 0 ] && [ -z "${QRTOOL_GNOME_PRIVATE_TMP:-}" ]; then
  last=""
  for arg in "$@"; do last=$arg; done
  id nobody >/dev/null 2>&1 || skip "there is no user nobody to run the shell as"
  if ! setpriv --reuid=nobody --regid=nogroup --clear-groups -- test -x "$last"; then
    skip "the user nobody cannot reach $last; run from a checkout others may read"
  fi
  if ! error=$(unshare --mount --propagation unchanged -- true 2>&1); then
    skip "no mount namespace here (unshare --mount: ${error##*: })"
  fi
  export QRTOOL_GNOME_PRIVATE_TMP=1
  # The namespace's mounts are made private first, so that its /tmp reaches no other program.
  # In a chroot whose root is a plain folder rather than a mount point, / cannot be changed
  # (EINVAL), and neither can the mount that holds it by that name; it is reached through the
  # root of process 1 where that is allowed. Where it is not, a bind mount of /tmp onto itself
  # shows the holding mount's propagation: private, and the tmpfs below stays in this namespace;
  # shared with the machine's namespace, and the bind mount is undone at once (its removal
  # spreads like its creation) and the session skipped.
  exec unshare --mount --propagation unchanged -- sh -c '
    skip() {
      echo "SKIP: $*"
      exit 77
    }
    if ! mount --make-rprivate / 2>/dev/null &&
      ! mount --no-canonicalize --make-rprivate /proc/1/root 2>/dev/null; then
      mount --no-canonicalize --bind /tmp /tmp ||
        skip "cannot bind-mount /tmp in a mount namespace"
      probe=$(awk "\$5 == \"/tmp\"" /proc/self/mountinfo | tail -n 1)
      umount /tmp
      case "$probe" in
      *shared:*) skip "/ is no mount point and the mount holding it is shared with the" \
        "machine, so no private /tmp can be made; make the root a mount point" \
        "(mount --bind ROOT ROOT) before entering it" ;;
      esac
    fi
    mount -t tmpfs -o mode=1777 tmpfs /tmp || skip "cannot mount a tmpfs on /tmp in a mount namespace"
    mkdir -m 1777 /tmp/.X11-unix
    exec setpriv --reuid=nobody --regid=nogroup --clear-groups -- sh "$@"' session "$0" "$@"
fi

xwayland=""
scale=1
screenshots=yes
while [ $# -gt 0 ]; do
  case "$1" in
  --xwayland) xwayland=1 ;;
  --scale) scale=$2; shift ;;
  --screenshots) screenshots=$2; shift ;;
  *) break ;;
  esac
  shift
done
monitor=1280x800
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR="$runtime" HOME="$runtime" XDG_CONFIG_HOME="$runtime/config"
export XDG_DATA_HOME="$runtime/data" XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland
export QRTOOL_DESKTOP=gnome QRTOOL_MONITOR=$monitor QRTOOL_SCALE=$scale
# Settings from a key file of our own, so that no dconf of the machine's is read or written:
# no animations (windows are where they go at once) and the monitor's scale.
export GSETTINGS_BACKEND=keyfile
mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<EOF
[org/gnome/desktop/interface]
enable-animations=false
scaling-factor=uint32 $scale
EOF
export NO_AT_BRIDGE=1 GTK_A11Y=none
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=wayland QRTOOL_XWAYLAND=
[ -z "$xwayland" ] || export QT_QPA_PLATFORM=xcb QRTOOL_XWAYLAND=1

# The shell talks to logind, accounts and the like on the system bus; a bus of its own where
# nobody answers is enough for it to start.
dbus-daemon --config-file="$here/private_system_bus.conf" --fork --print-address=3 \
  --print-pid=4 3>"$runtime/system-bus" 4>"$runtime/system-bus.pid" >/dev/null
DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$runtime/system-bus")
export DBUS_SYSTEM_BUS_ADDRESS
# The document portal may have mounted its file system in the runtime folder.
trap 'kill "$(cat "$runtime/system-bus.pid")" 2>/dev/null || true
  fusermount3 -u "$runtime/doc" 2>/dev/null || true
  rm -rf "$runtime" 2>/dev/null || true' EXIT

rc=0
dbus-run-session -- sh -c '
  set -u
  screenshots=$1 monitor=$2
  shift 2
  pipewire >"$XDG_RUNTIME_DIR/pipewire.log" 2>&1 &
  pipewire_pid=$!
  gnome-shell --headless --wayland --virtual-monitor "$monitor" >"$XDG_RUNTIME_DIR/shell.log" 2>&1 &
  shell_pid=$!
  fail() {
    echo "SKIP: $*"
    tail -n 20 "$XDG_RUNTIME_DIR/shell.log"
    kill $shell_pid $pipewire_pid 2>/dev/null || true
    exit 77
  }
  gdbus wait --session --timeout 60 org.gnome.Shell || fail "GNOME Shell did not start"
  overview() {
    method=$1
    shift
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
      --method org.freedesktop.DBus.Properties.$method org.gnome.Shell OverviewActive "$@"
  }
  # The shell owns its name before its objects are there, and it opens the Overview once it has
  # started up; leave it, as a user does, and make sure it stays left.
  left=0
  for i in $(seq 300); do
    if [ "$(overview Get 2>/dev/null)" = "(<false>,)" ]; then
      left=$((left + 1))
      [ $left -lt 5 ] || break
    else
      left=0
      overview Set "<false>" >/dev/null 2>&1 || true
    fi
    [ $i -lt 300 ] || fail "the shell does not leave the Overview"
    sleep 0.2
  done
  export WAYLAND_DISPLAY=wayland-0
  if [ -n "$QRTOOL_XWAYLAND" ]; then
    # The display the shell gave its Xwayland: its sockets in the abstract namespace are shared
    # with the rest of the machine, so where another X server holds :0 the shell takes the next
    # free number, and a client sent to :0 would reach that other server.
    DISPLAY=""
    for i in $(seq 100); do
      DISPLAY=$(ps -o args= --ppid $shell_pid | awk "\$1 ~ /Xwayland\$/ { print \$2; exit }")
      [ -z "$DISPLAY" ] || break
      sleep 0.1
    done
    case "$DISPLAY" in
    :[0-9]*) export DISPLAY ;;
    *) fail "the shell started no Xwayland" ;;
    esac
    XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
    [ -n "$XAUTHORITY" ] || fail "the shell started no Xwayland"
    export XAUTHORITY
  fi
  dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XAUTHORITY XDG_CURRENT_DESKTOP \
    GSETTINGS_BACKEND XDG_CONFIG_HOME XDG_DATA_HOME 2>/dev/null || true
  store() {
    method=$1
    shift
    gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
      --object-path /org/freedesktop/impl/portal/PermissionStore \
      --method org.freedesktop.impl.portal.PermissionStore.$method screenshot "$@" >/dev/null
  }
  case "$screenshots" in
  yes | no) store SetPermission true screenshot "" "[\"$screenshots\"]" ;;
  esac
  rc=0
  "$@" || rc=$?
  [ $rc -eq 0 ] || [ $rc -eq 77 ] || tail -n 20 "$XDG_RUNTIME_DIR/shell.log" >&2
  kill $shell_pid $pipewire_pid 2>/dev/null || true
  wait $shell_pid $pipewire_pid 2>/dev/null || true
  exit $rc
' session "$screenshots" "$monitor" "$@" || rc=$?
exit $rc
