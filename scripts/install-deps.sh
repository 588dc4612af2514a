#!/usr/bin/env bash
# Installs the Debian packages the project needs, by what they are needed for:
#   install-deps.sh [run|test] [--print]
# run: building the program and its bundle, and running it (./run.sh, building to install);
# test (the default): those and what the tests, benchmarks and fuzz targets add (./test.sh, CI).
# --print lists the packages of the mode, one a line, and installs nothing. Idempotent: when every
# package is already present it only asks dpkg and returns.
set -euo pipefail

# Building the program and its bundle.
build_packages=(
  cmake ninja-build g++ pkg-config lld
  # the GPU layer's OpenGL backend: GL dispatch and EGL
  libepoxy-dev libegl-dev
  # image codecs of the texture loaders (ASTC CPU fallback, WebP)
  libastcenc-dev libwebp-dev
  # PNG files of the image generators and the headless frame job
  libpng-dev
  # the shell's live window layer: Qt 6 Widgets, and xcb for the desktop-level window's properties
  # (RandR for the monitors' places in device pixels; RENDER for a screen beyond the renderer's
  # limits, scaled by the X server)
  qt6-base-dev libxcb1-dev libx11-xcb-dev libxcb-randr0-dev libxcb-render0-dev
  # the wallpaper on a Wayland compositor's background layer: libwayland and wayland-scanner, the
  # protocol files (the layer-shell one ships with the Rust protocol crate)
  libwayland-dev libwayland-bin wayland-protocols librust-wayland-protocols-dev
  # the Debian package (cpack -G DEB): its run dependencies are found by dpkg-shlibdeps, which
  # cpack gives the files that `file` says are programs
  dpkg-dev file
  # the clock's free stand-in faces, copied into the bundle at build time
  fonts-gfs-didot fonts-comfortaa fonts-league-spartan fonts-courier-prime fonts-beteckna
  fonts-routed-gothic fonts-dotgothic16 fonts-bebas-neue fonts-ferrite-core fonts-misaki
)

# Running it.
run_packages=(
  # Mesa's EGL and drivers (llvmpipe without a GPU)
  libegl-mesa0 libgl1-mesa-dri libgbm1
  # Qt's Wayland platform
  qt6-wayland
  # run.sh on a machine without a display: a virtual X server and the screenshot of it
  xvfb imagemagick
)

# What the tests, benchmarks and fuzz targets add.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  # window properties read back under a virtual X server
  xauth x11-utils
  # the desktop window's tests under window managers (openbox, and jwm, which keeps the sticky
  # state), an ordinary window to stack above it, workspace, pointer and monitor tools, and Xorg's
  # dummy driver for screens of several monitors
  openbox jwm xterm wmctrl xdotool x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy
  # the desktop window under tiling managers (i3, herbstluftwm), icewm's taskbar, a restarting
  # manager (fluxbox), mutter's attention state, KWin's first-map states and its compositor, and
  # xfwm4, which kept the launch's window mapped
  i3-wm herbstluftwm icewm fluxbox mutter kwin-x11 xfwm4
  # file managers' desktop windows the wallpaper goes above
  xfdesktop4 pcmanfm-qt
  # the live system layer's tests: a private dbus-daemon with mocked services, and a screen
  # saver of the tests' own that locks and unlocks the wallpaper, and a tray host over D-Bus (its
  # main loop from python3-gi)
  dbus dbus-daemon python3-dbusmock python3-dbus python3-gi
  # the Wayland tests: a headless sway with XWayland (xhost lets the tests in), grim for
  # screenshots, foot as an ordinary window, swaybg as another background program and jq to read
  # sway's tree
  sway xwayland grim foot swaybg jq
  # the fuzz targets (preset fuzz): clang with libFuzzer and the sanitizers, llvm-symbolizer for reports
  clang-15 libfuzzer-15-dev llvm-15
  # the install test: desktop-file-validate checks the installed launcher, dex starts it; the
  # package test: lintian checks the Debian package
  desktop-file-utils dex lintian
  # the status item in a tray host (its image, and a tray that starts after the wallpaper): a
  # system tray under Xvfb
  trayer
  # the 3D screensaver the software-rendering benchmark runs beside the wallpaper (its cityflow)
  xscreensaver-gl
)

mode=test
print=false
for argument in "$@"; do
  case "$argument" in
    run | test) mode=$argument ;;
    --print) print=true ;;
    *) echo "install-deps: unknown argument '$argument' (use: install-deps.sh [run|test] [--print])" >&2; exit 2 ;;
  esac
done

packages=("${build_packages[@]}" "${run_packages[@]}")
[ "$mode" = test ] && packages+=("${test_packages[@]}")
if $print; then
  printf '%s\n' "${packages[@]}" | awk '!seen[$0]++'
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Several builds may install at once: wait for the package lock instead of failing on it.
lock=(-o DPkg::Lock::Timeout=600)
$sudo apt-get "${lock[@]}" update -qq
$sudo apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
