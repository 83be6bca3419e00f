#!/usr/bin/env bash
# Builds the Debian package from a configured build folder (build/ unless
# given), installs it and checks what it installed: lintian finds no error
# and no warning in it, the program runs from its installed path and lists
# the examples as the build tree does, it finds its window module, the
# desktop entry validates, the man page renders without warnings, and the
# git difftool set-up of the README works. With the build/ folder, the
# README's first set-up command is also run as written, on a virtual X
# display: it must print the listing, open the window with both names
# filled in, and exit 0 when the window is closed.
#
# Usage: scripts/package-check.sh [--system] [BUILD_DIR]
# The package is unpacked into a scratch root unless --system is given, which
# installs it on this machine with apt-get (as root, as on a CI machine).
set -euo pipefail
cd "$(dirname "$0")/.."
system=false
if [ "${1:-}" = "--system" ]; then
  system=true
  shift
fi
build=$(realpath "${1:-build}")

fail() {
  echo "package-check: $*" >&2
  exit 1
}

cmake --build "$build" --target lintrova lintrova_man $(grep -q '^LINTROVA_GUI:BOOL=ON' "$build/CMakeCache.txt" && echo lintrova_window)
rm -f "$build"/lintrova_*.deb
log=$(cd "$build" && cpack -G DEB 2>&1) || { echo "$log" >&2; fail "cpack -G DEB failed"; }
debs=("$build"/lintrova_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single lintrova_*.deb in $build"
deb=${debs[0]}
echo "package-check: $(basename "$deb")"

# The default profile: errors and warnings. lintian says so when it runs as
# root, which is no finding.
report=$(lintian --fail-on error,warning "$deb" 2>&1) || { echo "$report" >&2; fail "lintian finds errors or warnings"; }
if grep -E '^[EW]: ' <<<"$report" >&2; then fail "lintian finds errors or warnings"; fi

gui=false
dpkg-deb -c "$deb" | grep '/lintrova-window\.so$' >/dev/null && gui=true
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6; do
  [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] || fail "Depends lacks $needed: $depends"
done
# The program carries its own C++ runtime; the window module uses the shared one.
if $gui; then
  for needed in libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6; do
    [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] || fail "Depends lacks $needed: $depends"
  done
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if $system; then
  [ "$(id -u)" -eq 0 ] || fail "--system installs with apt-get and needs root"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$scratch/apt.log" 2>&1 ||
    { cat "$scratch/apt.log" >&2; fail "apt-get cannot install $deb"; }
  root=""
else
  # apt resolves the package's dependencies without installing anything.
  apt-get install -s -qq "$deb" >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log" >&2; fail "apt-get cannot install $deb"; }
  root="$scratch/root"
  dpkg -x "$deb" "$root"
fi
usr="$root/usr"

expected=(bin/lintrova share/man/man1/lintrova.1.gz share/doc/lintrova/help.html
          share/doc/lintrova/copyright share/doc/lintrova/changelog.gz)
$gui && expected+=(lib/lintrova/lintrova-window.so share/applications/lintrova.desktop
                   share/icons/hicolor/scalable/apps/lintrova.svg)
for file in "${expected[@]}"; do
  [ -f "$usr/$file" ] || fail "not installed: /usr/$file"
done

# The installed program against the one in the build tree.
examples=(examples/new.txt examples/old.txt)
set +e
LC_ALL=C "$build/lintrova" --batch --type Long "${examples[@]}" >"$scratch/built.txt" 2>&1
built_status=$?
LC_ALL=C "$usr/bin/lintrova" --batch --type Long "${examples[@]}" >"$scratch/installed.txt" 2>&1
installed_status=$?
set -e
[ "$installed_status" -eq "$built_status" ] ||
  fail "installed lintrova --batch exited $installed_status, the build tree's $built_status"
cmp -s "$scratch/built.txt" "$scratch/installed.txt" ||
  { diff "$scratch/built.txt" "$scratch/installed.txt" >&2 || true; fail "installed lintrova --batch lists the examples differently"; }
[ "$("$usr/bin/lintrova" --version)" = "$("$build/lintrova" --version)" ] || fail "--version differs"
"$usr/bin/lintrova" --help | grep -q '^Usage: lintrova' || fail "lintrova --help shows no usage"

if $gui; then
  # The window opens (and runs until stopped) only when the program found its
  # module under lib/lintrova/.
  set +e
  QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch" \
    timeout 3 "$usr/bin/lintrova" "${examples[@]}" >"$scratch/window.txt" 2>&1
  window_status=$?
  set -e
  [ "$window_status" -eq 124 ] || { cat "$scratch/window.txt" >&2; fail "the installed window did not open (status $window_status)"; }

  desktop="$usr/share/applications/lintrova.desktop"
  report=$(desktop-file-validate "$desktop" 2>&1) || { echo "$report" >&2; fail "desktop-file-validate refuses the entry"; }
  if grep -E 'error:|warning:' <<<"$report" >&2; then fail "desktop-file-validate complains about the entry"; fi
  # More than one main category shows the program twice in some menus.
  main=$(sed -n 's/^Categories=//p' "$desktop" | tr ';' '\n' |
    grep -c -x -E 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility') || true
  [ "$main" -eq 1 ] || fail "the desktop entry names $main main categories, not one"
  file -b "$usr/share/icons/hicolor/scalable/apps/lintrova.svg" | grep -q 'SVG' || fail "the icon is not an SVG image"
fi

man_page="$usr/share/man/man1/lintrova.1.gz"
gzip -t "$man_page" || fail "the man page is not gzipped"
warnings=$(MANWIDTH=80 man --warnings -l "$man_page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings" >&2; fail "man reports warnings"; }
warnings=$(gzip -dc "$man_page" | groff -man -ww -z 2>&1)
[ -z "$warnings" ] || { echo "$warnings" >&2; fail "groff reports warnings"; }
[ "$(MANPATH="$usr/share/man" man -w lintrova)" = "$man_page" ] || fail "man lintrova does not find the page"
MANWIDTH=80 MANPATH="$usr/share/man" man lintrova 2>/dev/null | grep -q -- '--batch' || fail "man lintrova shows no --batch"

# The git difftool set-up of the README, batch form: git passes the Old
# file first, the set-up turns them round.
repo="$scratch/repo"
git init -q "$repo"
printf 'one\ntwo\n' >"$repo/file.txt"
git -C "$repo" add file.txt
git -C "$repo" -c user.name=check -c user.email=check@example.org commit -q -m first
printf 'one\ntwo\nthree\n' >"$repo/file.txt"
(cd "$repo" && git -c difftool.lintrova.cmd="\"$usr/bin/lintrova\" --batch --type Long \"\$REMOTE\" \"\$LOCAL\"" \
  difftool -y -t lintrova -- file.txt) >"$scratch/difftool.txt" 2>&1 ||
  { cat "$scratch/difftool.txt" >&2; fail "git difftool with lintrova failed"; }
grep -q '^New File = file\.txt  ' "$scratch/difftool.txt" && grep -q '^I - three ' "$scratch/difftool.txt" ||
  { cat "$scratch/difftool.txt" >&2; fail "git difftool: lintrova did not list the working file as New"; }

# The README's first set-up command, as written, from the source folder: it
# prints the listing, then opens the window, which must appear on the
# display. Only with the build/ folder, which the command builds into.
if $gui && [ "$build" = "$(realpath build)" ]; then
  command=$(awk '/^## Set-up/ { inside = 1 } inside && /^```sh$/ { getline; print; exit }' README.md)
  [ -n "$command" ] || fail "no set-up command found in README.md"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$scratch/display" >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null; rm -rf "$scratch"' EXIT
  for _ in $(seq 1 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
  done
  [ -s "$scratch/display" ] || fail "Xvfb did not start"
  display=":$(head -n 1 "$scratch/display")"
  DISPLAY="$display" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch" LC_ALL=C \
    setsid bash -c "$command" >"$scratch/readme.txt" 2>&1 &
  readme=$!
  window=""
  for _ in $(seq 1 600); do
    window=$(DISPLAY="$display" xdotool search --onlyvisible --name '^Lintrova ' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    kill -0 "$readme" 2>/dev/null || break
    sleep 0.5
  done
  if [ -z "$window" ]; then
    kill -- "-$readme" 2>/dev/null || true
    cat "$scratch/readme.txt" >&2
    fail "the README's first command opened no window"
  fi
  # Its Exit button (Alt+X) ends the command, which then exits 0; the window
  # writes the names it held into its settings file as it closes.
  DISPLAY="$display" xdotool windowfocus --sync "$window" key alt+x || true
  for _ in $(seq 1 100); do
    kill -0 "$readme" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$readme" 2>/dev/null; then
    kill -- "-$readme" 2>/dev/null || true
    fail "the README's first command did not end when its window was closed"
  fi
  readme_status=0
  wait "$readme" || readme_status=$?
  [ "$readme_status" -eq 0 ] || { cat "$scratch/readme.txt" >&2; fail "the README's first command exited $readme_status"; }
  grep -q '^New File = examples/new\.txt  ' "$scratch/readme.txt" ||
    { cat "$scratch/readme.txt" >&2; fail "the README's first command printed no listing"; }
  settings="$scratch/config/lintrova/Lintrv32.ini"
  # The settings file has CR LF line ends.
  names=$(tr -d '\r' <"$settings" 2>/dev/null | grep -E '^(New|Old)FileNm=') || true
  [ "$names" = $'NewFileNm=examples/new.txt\nOldFileNm=examples/old.txt' ] ||
    { cat "$settings" >&2; fail "the README's first command did not open the window with both names filled in"; }
  echo "package-check: the README's first command printed the listing and opened the window with both names"
fi

echo "package-check: all checks passed"
