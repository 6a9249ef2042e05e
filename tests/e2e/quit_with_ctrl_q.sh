#!/usr/bin/env bash
# End-to-end: Ctrl+Q in the real Control window ends the kelvara program with
# exit status 0. Runs on an X display (under xvfb-run): starts the program,
# waits for the window titled "Control" (shown when the About window steps
# aside), gives it the keyboard focus, presses Ctrl+Q through the X server
# (XTEST, as a keyboard does) and waits for the program to end.
#
# Usage: quit_with_ctrl_q.sh <program>
set -u

program=$1
QT_QPA_PLATFORM=xcb "$program" &
pid=$!

fail() {
    echo "FAIL: $*" >&2
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit 1
}

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Control$' | head -n 1)
[ -n "$window" ] || fail "no Control window within 30 seconds"
echo "ok: the Control window is shown (X window $window)"

# No window manager: give the window the input focus directly.
xdotool windowfocus --sync "$window" || fail "could not focus the Control window"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the program ended before Ctrl+Q"
xdotool key --clearmodifiers ctrl+q || fail "xdotool could not press Ctrl+Q"
echo "ok: Ctrl+Q pressed"

for _ in $(seq 150); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program still runs 15 seconds after Ctrl+Q"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status, not 0"
echo "ok: the program ended with status 0"
echo "1 passed, 0 failed"
