# A virtual X display for the scripts that need one; sourced, not run.
# start_xvfb WIDTHxHEIGHT starts Xvfb on a free display, exports DISPLAY, and stops it
# on exit (stop_xvfb, which a caller's own EXIT trap must then call). xvfb_dir is a
# temporary directory that is removed with it, for the caller's own files.
xvfb_pid=''
xvfb_dir=''

start_xvfb() {
  xvfb_dir=$(mktemp -d)
  trap stop_xvfb EXIT
  # Xvfb picks a free display and writes its number to the pipe.
  mkfifo "$xvfb_dir/displayfd"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$xvfb_dir/displayfd" >/dev/null 2>&1 &
  xvfb_pid=$!
  local number
  read -r number <"$xvfb_dir/displayfd"
  export DISPLAY=":$number"
}

stop_xvfb() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$xvfb_dir" ] && rm -rf "$xvfb_dir"
  xvfb_pid='' xvfb_dir=''
}

# start_window [NAME=VALUE...] starts the window on the display with those variables set
# and waits until it is mapped and focused; app_pid is its process, window its X id.
# stop_window ends it.
app_pid=''
window=''

start_window() {
  env "$@" build/default/app/memocrypt &
  app_pid=$!
  for _ in $(seq 100); do
    xwininfo -name Form1 >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 1
  window=$(xdotool search --name '^Form1$' | head -1)
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
}

stop_window() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=''
}
