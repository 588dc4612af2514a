#!/usr/bin/env bash
# The status item as a user sees it: the wallpaper under a private Xvfb with a window manager and
# a tray host (trayer) on a light and on a dark panel; the screenshot of the tray must show the
# image's light fill and dark outline against the panel. The screenshots stay in the working
# folder (tray-light.png, tray-dark.png) to be looked at. Exits 77 (skipped) without Xvfb,
# openbox, trayer or ImageMagick.
set -u
app=$1
for tool in Xvfb openbox trayer import convert; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
fail=0
for panel in light dark; do
  display=""
  for n in $(seq 241 290); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || { echo "skipped: no free display number"; exit 77; }
  work=$(mktemp -d)
  mkdir -p "$work/config" "$work/run" "$work/tmp"
  chmod 700 "$work/run"
  tint=$([ $panel = light ] && echo 0xf0f0f0 || echo 0x202124)
  Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  private=(DISPLAY=$display XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp)
  env "${private[@]}" openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  # The tray: 120 x 32 pixels at the top right corner, a plain panel of the tint.
  env "${private[@]}" trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
    --transparent true --alpha 0 --tint $tint --SetDockType true >/dev/null 2>&1 &
  tray=$!
  sleep 1
  env "${private[@]}" QT_QPA_PLATFORM=xcb "$app" >"$work/out" 2>"$work/err" &
  pid=$!
  for _ in $(seq 300); do
    [ "$(grep -c '^updateFps ' "$work/out")" -ge 5 ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  sleep 1
  import -display "$display" -window root "tray-$panel.png"
  kill -TERM $pid 2>/dev/null; wait $pid 2>/dev/null
  kill $tray $wm 2>/dev/null; wait $tray $wm 2>/dev/null
  kill $xvfb; wait $xvfb 2>/dev/null
  if grep -q 'no system tray' "$work/err"; then echo "FAIL ($panel): the wallpaper saw no tray"; fail=1; fi
  rm -rf "$work"
  # The tray's pixels by lightness: the image's white fill and its dark outline must both be there.
  counts=$(convert "tray-$panel.png" -crop 120x32+680+0 -colorspace gray -depth 8 txt:- |
           awk -F'[(),]' 'NR > 1 { v = $3 + 0; if (v >= 250) w++; if (v <= 60) d++ } END { print w + 0, d + 0 }')
  read -r white dark <<<"$counts"
  echo "$panel panel: $white white and $dark dark pixels in the tray (tray-$panel.png)"
  [ "$white" -ge 40 ] || { echo "FAIL ($panel): the image's light fill is not in the tray"; fail=1; }
  if [ $panel = light ]; then
    [ "$dark" -ge 30 ] || { echo "FAIL ($panel): the image's dark outline is not in the tray"; fail=1; }
  fi
done
[ $fail -eq 0 ] && echo "tray image: passed"
exit $fail
