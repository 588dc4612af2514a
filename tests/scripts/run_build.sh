#!/usr/bin/env bash
# What running the wallpaper and building it to install need, apart from what the tests add:
# install-deps.sh's run list (what ./run.sh installs) names no test-only package, nor does what
# apt would install for it on a machine that has nothing yet; the test list (./test.sh, CI) holds
# the run list and every test-only package; and the release preset (run.sh's, the README's install
# lines) configures without the test libraries and builds only the program and its generators.
#   run_build.sh <source dir> <cmake>   (./test.sh runs it as a step of its own, before the presets)
set -u
source=$1
cmake=$2
deps=$source/scripts/install-deps.sh
. "$(dirname "$0")/../support/core.sh"

# Packages only tests, benchmarks and fuzz targets use, among them the window managers and
# compositors the desktop tests run under.
test_only=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev clang-15 llvm-15 libfuzzer-15-dev
  python3-dbusmock dbus-daemon xserver-xorg-core xserver-xorg-video-dummy xauth x11-utils
  xterm foot wmctrl xdotool trayer grim desktop-file-utils dex
  sway swaybg openbox jwm xfwm4 icewm fluxbox i3 i3-wm bspwm herbstluftwm awesome mutter
)

"$deps" run --print >"$work/run" || { echo "FAIL: install-deps.sh run --print"; exit 1; }
"$deps" test --print >"$work/test" || { echo "FAIL: install-deps.sh test --print"; exit 1; }
"$deps" --print >"$work/default" || { echo "FAIL: install-deps.sh --print"; exit 1; }
[ -s "$work/run" ] || fail "the run list is empty"
for p in "${test_only[@]}"; do
  grep -qx "$p" "$work/run" && fail "the run list holds the test-only package $p"
done
missing=$(grep -vxF -f "$work/test" "$work/run")
[ -z "$missing" ] || fail "the test list lacks run packages: $missing"
for p in libgtest-dev libbenchmark-dev clang-15 python3-dbusmock xserver-xorg-video-dummy sway foot grim jwm xterm; do
  grep -qx "$p" "$work/test" || fail "the test list lacks $p"
done
cmp -s "$work/test" "$work/default" || fail "without a mode it installs other than the test list"

# What apt would install for the run list on a machine with no package yet (a status file that
# names none): the dependencies must not bring a test-only package in either.
if command -v apt-get >/dev/null; then
  : >"$work/status"
  if apt-get -s -o Dir::State::status="$work/status" install --no-install-recommends $(cat "$work/run") \
      >"$work/simulated" 2>&1; then
    awk '/^Inst / { print $2 }' "$work/simulated" >"$work/closure"
    echo "a fresh machine gets $(wc -l <"$work/closure") packages for the run list"
    for p in "${test_only[@]}"; do
      grep -qx "$p" "$work/closure" && fail "installing the run list brings in $p"
    done
  else
    echo "apt cannot resolve the run list here (no package lists?); dependencies not checked:"
    tail -3 "$work/simulated"
  fi
fi

# The release preset into a folder of its own, with the test libraries out of reach.
(cd "$source" && "$cmake" --preset release -B "$work/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON) >"$work/configure" 2>&1 ||
  { tail -20 "$work/configure"; echo "FAIL: the release preset does not configure without the test libraries"; exit 1; }
grep -q 'CMAKE_BUILD_TYPE:STRING=Release' "$work/build/CMakeCache.txt" || fail "the release preset is not optimised"
# Every program "all" links: the wallpaper and the generators of its bundle, nothing else.
ninja -C "$work/build" -t commands all | grep -oE ' -o [^ ]+' | awk '{ print $2 }' | grep -vE '\.(o|a)$' |
  xargs -n1 basename | sort -u >"$work/programs"
expected=$(printf '%s\n' bundlegen icongen veltora-wallpaper)
[ "$(cat "$work/programs")" = "$expected" ] ||
  fail "the release build links other programs than the wallpaper's: $(tr '\n' ' ' <"$work/programs")"

# Its install rules are those of the folder that holds the program, not dropped with the folders
# "all" leaves out.
grep -q "$work/build/Veltora_3D/cmake_install.cmake" "$work/build/cmake_install.cmake" ||
  fail "the release build's install leaves out the program's install rules"

finish "run build"
