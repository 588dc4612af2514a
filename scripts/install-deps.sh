#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run. Idempotent: when every
# package is already present it only asks dpkg and returns.
set -euo pipefail

packages=(
  # build and test
  cmake ninja-build g++ pkg-config lld
  libgtest-dev libgmock-dev libbenchmark-dev
  # the GPU layer's OpenGL backend: GL dispatch, EGL and Mesa's drivers (llvmpipe without a GPU)
  libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libgbm1
  # image codecs of the texture loaders (ASTC CPU fallback, WebP)
  libastcenc-dev libwebp-dev
  # PNG frames of the headless main job
  libpng-dev
  # the shell's live window layer: Qt 6 Widgets, xcb for the desktop-level window's properties,
  # and a virtual X server with xprop for its tests
  qt6-base-dev libxcb1-dev libx11-xcb-dev xvfb xauth x11-utils
  # the desktop window's tests under window managers (openbox, and jwm, which keeps the sticky
  # state), an ordinary window to stack above it, workspace, pointer and monitor tools, and Xorg's
  # dummy driver for screens of several monitors
  openbox jwm xterm wmctrl xdotool x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy
  # the desktop window under tiling managers (i3, herbstluftwm), icewm's taskbar, a restarting
  # manager (fluxbox) and mutter's attention state
  i3-wm herbstluftwm icewm fluxbox mutter
  # the live system layer (Qt 6 Core + DBus) and its tests: a private dbus-daemon with mocked services
  dbus dbus-daemon python3-dbusmock
  # the wallpaper on a Wayland compositor's background layer: libwayland and wayland-scanner, the
  # protocol files (the layer-shell one ships with the Rust protocol crate), Qt's Wayland platform;
  # for its tests a headless sway with XWayland (xhost lets the tests in), grim for screenshots and
  # foot as an ordinary window
  libwayland-dev libwayland-bin wayland-protocols librust-wayland-protocols-dev qt6-wayland
  sway xwayland x11-xserver-utils grim foot
  # run.sh on a machine without a display: the screenshot of the virtual display
  imagemagick
  # the fuzz targets (preset fuzz): clang with libFuzzer and the sanitizers, llvm-symbolizer for reports
  clang-15 libfuzzer-15-dev llvm-15
  # the install test: desktop-file-validate checks the installed launcher
  desktop-file-utils
  # the status item's image in a tray host: a window manager and a system tray under Xvfb
  openbox trayer
  # the clock's free stand-in faces, copied into the bundle at build time
  fonts-gfs-didot fonts-comfortaa fonts-league-spartan fonts-courier-prime fonts-beteckna
  fonts-routed-gothic fonts-dotgothic16 fonts-bebas-neue fonts-ferrite-core fonts-misaki
)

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
