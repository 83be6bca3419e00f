#!/usr/bin/env bash
# The window on a virtual X display, driven by keys as a user drives it:
#  - a partial name typed into the New file box, where the history holds a
#    longer name that starts with it, is what Alt+S compares: the open error
#    for the typed name comes up, no viewer of the longer file;
#  - Alt+R on the Preferences page returns to the Main Panel.
# Needs Xvfb and xdotool (scripts/install-deps.sh). Every wait is bounded and
# the program and the display are ended however the check ends.
#
# Usage: scripts/xvfb-check.sh [BUILD_DIR]     (build/ unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
program="$build/lintrova"

fail() {
  echo "xvfb-check: $*" >&2
  exit 1
}

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
[ -x "$program" ] && [ -f "$build/lintrova-window.so" ] || fail "no window build in $build"

work=$(mktemp -d "${TMPDIR:-/tmp}/lintrova-xvfb-XXXXXX")
xvfb_pid=""
program_pid=""
cleanup() {
  set +e
  for pid in "$program_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The server picks a free display and writes its number to the descriptor.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display number"
export DISPLAY=":$(head -n 1 "$work/display")"

mkdir -p "$work/files/pair" "$work/config/lintrova"
printf 'one\ntwo\n' >"$work/files/pair/u_new.c"
printf 'one\n' >"$work/files/old.c"
missing="$work/files/missing.c"
typed="$work/files/pair/u"
# The history offers the existing file whose name starts with what is typed.
printf '[Lintrv32]\r\nNewFileNm=%s\r\nNFCombo0=%s\r\nOldFileNm=%s\r\nOFCombo0=%s\r\n' \
  "$missing" "$work/files/pair/u_new.c" "$work/files/old.c" "$work/files/old.c" \
  >"$work/config/lintrova/Lintrv32.ini"

XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb \
  "$program" >"$work/program.log" 2>&1 &
program_pid=$!

# Visible windows whose title matches; empty when there are none.
windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }
# Waits up to $2 seconds for a window titled $1.
wait_window() {
  for _ in $(seq $(($2 * 10))); do
    [ -n "$(windows "$1")" ] && return 0
    kill -0 "$program_pid" 2>/dev/null || { cat "$work/program.log" >&2; fail "the program ended"; }
    sleep 0.1
  done
  return 1
}
# Waits for the message box to close. Without a window manager the X focus
# does not go back to the main window by itself: it is given back here.
close_box() {
  xdotool key Return
  for _ in $(seq 100); do
    if [ -z "$(windows "$box_title")" ]; then
      xdotool windowfocus --sync "$main"
      return 0
    fi
    sleep 0.1
  done
  fail "the message did not close"
}
main_title='Compare Program$'
box_title='^Lintrova32 V4\.2$'
viewer_title='Display of Comparison Results'

wait_window "$main_title" 20 || fail "the main window did not appear"
main=$(windows "$main_title" | head -n 1)
xdotool windowfocus --sync "$main"

# Start with a New name that does not exist: the open error, and the focus
# goes to the New file box.
xdotool key alt+s
wait_window "$box_title" 10 || fail "Alt+S on a missing New file showed no message"
close_box

# Typed over the whole box, a prefix of the history entry.
xdotool key ctrl+a
xdotool type --delay 15 "$typed"
xdotool key alt+s
for _ in $(seq 100); do
  [ -n "$(windows "$viewer_title")" ] && fail "Alt+S compared a name completed from the history, not the typed one"
  [ -n "$(windows "$box_title")" ] && break
  sleep 0.1
done
[ -n "$(windows "$box_title")" ] || fail "Alt+S on the typed name showed no open error"
close_box
echo "xvfb-check: Alt+S compares the typed name"

# The Preferences tab; Start is not on that page, so Alt+S does nothing there.
xdotool key alt+p
sleep 1
xdotool key alt+s
! wait_window "$box_title" 2 || fail "Alt+P did not show the Preferences page"
# A button pressed by its mnemonic clicks a moment later, as it is drawn down.
xdotool key alt+r
sleep 0.5
# Back on the Main Panel, Alt+S reaches Start again.
xdotool key alt+s
wait_window "$box_title" 10 || fail "Alt+R on the Preferences page did not return to the Main Panel"
close_box
echo "xvfb-check: Alt+R on the Preferences page returns to the Main Panel"

# Exit saves the settings: the New name kept is the one typed.
xdotool key alt+x
for _ in $(seq 100); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$program_pid" 2>/dev/null && fail "Alt+X did not end the program"
wait "$program_pid" || fail "the program exited with status $?"
program_pid=""
grep -qx "NewFileNm=$typed"$'\r' "$work/config/lintrova/Lintrv32.ini" ||
  fail "the settings keep another New name: $(grep NewFileNm "$work/config/lintrova/Lintrv32.ini")"
echo "xvfb-check: all checks passed"
