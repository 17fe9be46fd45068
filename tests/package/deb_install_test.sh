#!/usr/bin/env bash
# The program as users get it: built without the test stack, installed with `cmake --install`
# (the expected files, a valid desktop entry and AppStream file) and packaged with CPack; Debian's
# own checker, lintian, finds no error or warning in the package. The package is then installed
# with apt into a throwaway Debian 12 root, never into this machine, and there two ordinary
# users each start the program from its menu entry under an X server, generate a symbol and save
# the data-interface settings; each finds qr.jpg and pa.dat in their own data folder. The
# installed program's --version is the package's version. Removing the package leaves nothing of
# ours behind.
#
# Needs root (debootstrap, chroot, mounts) and a reachable Debian mirror; skips without them.
# The fresh root is made from a tarball of the base system's packages kept in the build tree
# (package-cache/, remade after a week), and the packages this machine has already fetched are
# offered to apt there, so that a second run fetches little.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
mirror=${QRTOOL_DEBIAN_MIRROR:-http://deb.debian.org/debian}
title="岚穹--二维码工具"
app_id=cn.lanqiong.qrtool

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
[ "$(id -u)" -eq 0 ] || skip "needs root for debootstrap and chroot"
for program in debootstrap chroot lintian cpack Xvfb xdotool desktop-file-validate appstreamcli; do
  command -v "$program" >/dev/null || skip "$program is not installed"
done
mirror_host=$(echo "$mirror" | sed -E 's#^[a-z]+://([^/:]+).*#\1#')
timeout 10 bash -c "exec 3<>/dev/tcp/$mirror_host/80" 2>/dev/null || skip "no Debian mirror at $mirror"

work=$(mktemp -d /var/tmp/qrtool-package.XXXXXX)
root=$work/root
# debootstrap and the checks below mount /proc and /dev in the root; a container may forbid it.
mkdir "$work/probe"
if mount -t proc proc "$work/probe" 2>/dev/null; then
  umount "$work/probe"
else
  rm -rf "$work"
  skip "cannot mount /proc here (no CAP_SYS_ADMIN), which debootstrap needs"
fi
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  for mount in "$root/tmp/.X11-unix" "$root/dev/pts" "$root/dev" "$root/proc"; do
    mountpoint -q "$mount" 2>/dev/null && umount -l "$mount"
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Without the test stack the build holds the program and no test or benchmark.
cmake -S "$source_dir" -B "$work/program-only" -G Ninja -DBUILD_TESTING=OFF > "$work/configure.log"
targets=$(cmake --build "$work/program-only" --target help)
grep -q '^qrtool:' <<< "$targets" || fail "no program target without tests"
grep -q '_test:\|_bench:' <<< "$targets" && fail "tests or benchmarks built without BUILD_TESTING"

# The install rules, as `cmake --install` runs them, and the package made from them.
DESTDIR="$work/stage" cmake --install "$build_dir" --prefix /usr > /dev/null
# The parts the program loads: the command line's and the window's, in its private folder.
parts_dir=$(sed -n 's/^CMAKE_INSTALL_LIBEXECDIR:[A-Z]*=//p' "$build_dir/CMakeCache.txt")/qrtool
expected=(
  usr/bin/qrtool
  "usr/$parts_dir/qrtool-cli.so"
  "usr/$parts_dir/qrtool-window.so"
  usr/share/applications/$app_id.desktop
  usr/share/metainfo/$app_id.metainfo.xml
  usr/share/man/man1/qrtool.1.gz
  usr/share/bash-completion/completions/qrtool
  usr/share/doc/qrtool/copyright
  usr/share/doc/qrtool/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
actual=$(cd "$work/stage" && find . -type f | sed 's#^\./##' | sort)
[ "$actual" = "$(printf '%s\n' "${expected[@]}" | sort)" ] ||
  fail "installed files differ: $(diff <(echo "$actual") <(printf '%s\n' "${expected[@]}" | sort))"
desktop-file-validate "$work/stage/usr/share/applications/$app_id.desktop"
# No network here: the homepage and screenshot addresses are not fetched.
appstreamcli validate --no-net --explain "$work/stage/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "AppStream file has errors or warnings"

cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/package" > "$work/cpack.log" ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/package/qrtool_*.deb)
grep -q libqt6widgets6 <<< "$(dpkg-deb --field "$deb" Depends)" || fail "library dependencies were not computed"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes, installed size $(dpkg-deb --field "$deb" Installed-Size) KiB"
version=$(dpkg-deb --field "$deb" Version)

# Debian's checker: any error or warning fails (its notes for information do not).
lintian --fail-on error,warning "$deb" > "$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian"; }
# The packaged changelog's newest entry is this version.
changelog_version=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/qrtool/changelog.gz |
  zcat | sed -n '1s/^qrtool (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] ||
  fail "changelog's newest entry is \"$changelog_version\", the package is $version"

# A fresh Debian 12 root.
started=$(date +%s)
cache="$build_dir/package-cache"
base="$cache/bookworm-minbase.tgz"
mkdir -p "$cache"
find "$base" -mtime +7 -delete 2>/dev/null || true
if [ ! -s "$base" ]; then
  debootstrap --variant=minbase --make-tarball="$base.part" bookworm "$work/tarball" "$mirror" \
    > "$work/debootstrap.log" 2>&1 || { tail -20 "$work/debootstrap.log"; fail "debootstrap --make-tarball"; }
  mv "$base.part" "$base"
fi
debootstrap --variant=minbase --unpack-tarball="$base" bookworm "$root" "$mirror" \
  >> "$work/debootstrap.log" 2>&1 || { tail -20 "$work/debootstrap.log"; fail "debootstrap"; }
echo "debootstrap: $(( $(date +%s) - started )) s"
mount -t proc proc "$root/proc"
# Links to what this machine has fetched (on another file system, nothing is offered); apt
# there checks every file against its own lists and fetches what does not match.
find /var/cache/apt/archives -maxdepth 1 -name '*.deb' \
  -exec cp --link --no-clobber -t "$root/var/cache/apt/archives/" {} + 2>/dev/null || true
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
in_root apt-get update -qq > /dev/null
before=$(in_root find / -xdev -path /proc -prune -o -path /var/lib/dpkg -prune -o -path /var/lib/apt -prune -o -path /var/cache -prune -o -path /var/log -prune -o -path /tmp -prune -o -print | sort)

# An X server of this machine, reached through its socket inside the root. Like a desktop's it
# does not reset when its last client leaves (-noreset): the second user's program starts right
# after the first one's ends, and a resetting server would turn it away.
display=$((100 + RANDOM % 800))
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp -noreset &
xvfb_pid=$!
for _ in $(seq 1 50); do [ -S "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
[ -S "/tmp/.X11-unix/X$display" ] || skip "Xvfb did not start"
export DISPLAY=":$display"
cp "$deb" "$root/tmp/"
started=$(date +%s%N)
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "/tmp/$(basename "$deb")" > "$work/apt.log" || { tail -30 "$work/apt.log"; fail "apt install"; }
[ "$(in_root qrtool --version)" = "qrtool $version" ] ||
  fail "installed qrtool --version says \"$(in_root qrtool --version)\", the package is $version"
# A command loads the installed command-line part and reads back what it wrote.
in_root qrtool encode -o /tmp/installed.png "installed-$version" ||
  fail "installed qrtool encode failed"
[ "$(in_root qrtool decode /tmp/installed.png)" = "installed-$version" ] ||
  fail "installed qrtool decode did not read back its own symbol"
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"

# What the menu would run.
# (A menu start passes no files, so the %F field code expands to nothing.)
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$app_id.desktop" | sed 's/ %[fFuU]//g')

main_window() {
  local id width
  for id in $(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null); do
    width=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    [ "${width:-0}" -ge 400 ] && { echo "$id"; return 0; }
  done
  return 1
}

# Closes the message box the decode page shows at start when it finds no camera. On a busy
# machine it may come a few seconds after the main window, and clicks sent before it would be
# swallowed by it: wait for it (up to 15 s) rather than for a fixed time.
close_message_boxes() {
  local id width
  for _ in $(seq 1 150); do
    for id in $(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null); do
      width=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
      [ "${width:-0}" -lt 400 ] && { xdotool windowfocus --sync "$id" key Return; return 0; }
    done
    sleep 0.1
  done
  return 0
}

run_as_user() {
  local user=$1 text=$2 port=$3 window pid
  in_root useradd --create-home --shell /bin/sh "$user"
  local ids
  ids=$(in_root id -u "$user"):$(in_root id -g "$user")
  chroot --userspec="$ids" "$root" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8 \
    HOME="/home/$user" USER="$user" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb \
    sh -c "cd && exec $exec_line" > "$work/$user.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do window=$(main_window) && break; sleep 0.1; done
  [ -n "${window:-}" ] || { cat "$work/$user.log"; fail "no window for $user"; }
  [ "$user" = alice ] && echo "apt install to a shown window: $(( ($(date +%s%N) - started) / 1000000 )) ms"
  close_message_boxes
  sleep 0.5
  drive_program "$window" "$text" "$port"
  # The clicks may still be queued: give the program time to write both files before it ends.
  local folder="$root/home/$user/.local/share/qrtool"
  for _ in $(seq 1 150); do
    [ -s "$folder/qr.jpg" ] && [ -s "$folder/pa.dat" ] && break
    sleep 0.1
  done
  kill "$pid"; wait "$pid" 2>/dev/null || true
}

source "$(dirname "$0")/drive_program.sh"

declare -A ports=([alice]=5001 [bob]=5002)
run_as_user alice "alice-$RANDOM" "${ports[alice]}"
run_as_user bob "bob-$RANDOM" "${ports[bob]}"
for user in alice bob; do
  folder="$root/home/$user/.local/share/qrtool"
  [ -s "$folder/qr.jpg" ] || fail "$user has no qr.jpg in $folder"
  [ -s "$folder/pa.dat" ] || fail "$user has no pa.dat in $folder"
  # The port is the little-endian number at byte 16 of pa.dat.
  stored=$(od -A n -t u4 -j 16 -N 4 "$folder/pa.dat" | tr -d ' ')
  [ "$stored" = "${ports[$user]}" ] || fail "$user's pa.dat holds port $stored"
  owner_mode=$(stat -c '%u %a' "$folder")
  [ "$owner_mode" = "$(in_root id -u "$user") 700" ] || fail "$folder is not $user's alone: $owner_mode"
done
cmp -s "$root/home/alice/.local/share/qrtool/qr.jpg" "$root/home/bob/.local/share/qrtool/qr.jpg" &&
  fail "both users share one symbol"
[ -z "$(find "$root/usr" \( -name qr.jpg -o -name pa.dat \))" ] ||
  fail "working files were written into the system folders"

# Removing the package leaves nothing of ours behind (users' own files aside).
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq qrtool > /dev/null
umount -l "$root/tmp/.X11-unix"
after=$(in_root find / -xdev -path /proc -prune -o -path /var/lib/dpkg -prune -o -path /var/lib/apt -prune -o -path /var/cache -prune -o -path /var/log -prune -o -path /tmp -prune -o -path /home -prune -o -print | sort)
left=$(comm -13 <(echo "$before") <(echo "$after") | grep -v '^/home' | grep -v '^/etc/\(passwd\|group\|shadow\|gshadow\|subuid\|subgid\)' || true)
grep -q 'qrtool\|lanqiong' <<< "$left" && fail "left behind after purge: $left"
echo "PASS"
