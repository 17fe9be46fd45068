# Shared by the tests that start the real program on an X server (sourced after `program=$1`):
# a throwaway folder with a copy of the program, a runtime folder of its own, clean-up of every
# started process, and the lookup of the main window.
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
# With the parts it loads beside it, as in a portable copy.
cp "$(dirname "$program")"/qrtool-*.so "$work/"
# A runtime folder of its own, so that a copy the developer is running does not answer for it.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# A data folder of its own as well: the history there is this run's, not one that another
# build (perhaps of a newer schema) left in the user's.
export XDG_DATA_HOME="$work/data"

fail() { echo "FAIL: $*"; exit 1; }

# Ids of the visible main windows. Message boxes carry the same title (on a machine without a
# camera the decode page says so at start), so the main window is told apart by its size.
main_windows() {
  local id width
  for id in $(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null); do
    width=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    [ "${width:-0}" -ge 400 ] && echo "$id"
  done
  return 0
}
