#include "shell/browser_view_script.hpp"

// Unmapping hides a window with or without a window manager; a window manager that sees
// _NET_WM_STATE on a window being mapped gives it that state, and without one the window is
// moved and sized to the screen instead. Focus goes through the window manager when there is
// one, else straight to the window.
const wchar_t BROWSER_VIEW_SCRIPT[] = LR"(exec 9<"$1" && flock -w 40 9 || exit 0
i=0
while [ ! -s "$0" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
pid=$(cat "$0" 2>/dev/null)
[ -n "$pid" ] || exit 0
state=$(cat "$1")
# The browser's viewable windows; with an argument only those a window manager would manage,
# not its pop-ups.
windows_of() {
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [ -z "$1" ] || xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: no' && echo "$w"
  done
}
wait_windows() {
  i=0
  while [ $i -lt 300 ] && [ -d "/proc/$pid" ]; do
    found=$(windows_of managed)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}
if [ "$state" = hidden ]; then
  [ -s "$2" ] && exit 0
  windows=$(wait_windows) || exit 0
  for w in $(windows_of); do xdotool windowunmap "$w"; done
  echo $windows >"$2"
elif [ "$state" = shown ]; then
  if [ -s "$2" ]; then
    for w in $(cat "$2"); do
      [ "$3" = 1 ] && xprop -id "$w" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_FULLSCREEN
      xdotool windowmap "$w"
    done
    rm -f "$2"
  fi
  windows=$(wait_windows) || exit 0
  size=
  [ "$3" = 1 ] && size=$(xdotool getdisplaygeometry)
  for w in $windows; do
    [ -n "$size" ] && xdotool windowmove "$w" 0 0 windowsize "$w" $size
    xdotool windowraise "$w"
  done
  xdotool windowactivate "$w" 2>/dev/null || xdotool windowfocus "$w"
fi
)";
