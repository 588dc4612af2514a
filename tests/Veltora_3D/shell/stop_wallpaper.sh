# Sourced by the wallpaper's start-and-stop tests: stop_wallpaper PID sends SIGTERM and sets
# stop_status to the exit status, or leaves it empty when the process is still running after 10 s.
stop_wallpaper() {
  kill -TERM "$1"
  stop_status=""
  for _ in $(seq 100); do
    kill -0 "$1" 2>/dev/null || { wait "$1"; stop_status=$?; return; }
    sleep 0.1
  done
}
