#include "shell/browser_view_script.hpp"

// Unmapping hides a window with or without a window manager; a window manager that sees
// _NET_WM_STATE on a window being mapped gives it that state, and without one the window is
// moved and sized to the screen instead. Focus goes through the window manager when there is
// one, else straight to the window. The X server fills a window being mapped with its
// background before the browser paints; the browser's own background is its toolkit theme's
// (light), so the windows get the page window's colour first (with python3's binding of Xlib,
// as no X tool of the shell sets it; without python3 the windows keep theirs).
const wchar_t BROWSER_VIEW_SCRIPT[] = LR"(trap 'rm -f "$6"' EXIT
exec 9<"$1" && flock -w 40 9 || exit 0
# A request written after this one has its own helper, which does what is wanted by then.
latest=$(cat "$1")
[ "$latest" = "$5" ] || exit 0
i=0
# The browser's shell notes its id, and beside it once the browser has gone, that it has gone.
while [ ! -s "$0" ] && [ ! -e "${0%.pid}.ended" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
pid=$(cat "$0" 2>/dev/null)
[ -n "$pid" ] || exit 0
state=${5%% *}
background=$4
# The browser's viewable windows; with an argument only those a window manager would manage,
# not its pop-ups.
windows_of() {
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [ -z "$1" ] || xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: no' && echo "$w"
  done
}
paint_background() {
  python3 -c '
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x.XSetErrorHandler.argtypes = [type(handler)]
x.XSetWindowBackground.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
display = x.XOpenDisplay(None)
if display:
    x.XSetErrorHandler(handler)
    for window in sys.argv[2:]:
        x.XSetWindowBackground(display, int(window), int(sys.argv[1], 16))
    x.XSync(display, 0)
' "$background" "$@" 2>/dev/null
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
  paint_background $windows
  for w in $(windows_of); do xdotool windowunmap "$w"; done
  echo $windows >"$2"
elif [ "$state" = shown ] || [ "$state" = kept ]; then
  painted=
  if [ -s "$2" ]; then
    painted=$(cat "$2")
    paint_background $painted
    for w in $(cat "$2"); do
      [ "$3" = 1 ] && xprop -id "$w" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_FULLSCREEN
      xdotool windowmap "$w"
    done
    rm -f "$2"
  fi
  [ "$state" = kept ] && exit 0
  windows=$(wait_windows) || exit 0
  # Windows painted before they were mapped need no second start of the painter.
  shown=$(echo $windows)
  [ "$shown" = "$painted" ] || paint_background $windows
  # A later request, as when a dialog has taken the focus meanwhile, is not overridden.
  latest=$(cat "$1")
  [ "$latest" = "$5" ] || exit 0
  size=
  [ "$3" = 1 ] && size=$(xdotool getdisplaygeometry)
  for w in $windows; do
    [ -n "$size" ] && xdotool windowmove "$w" 0 0 windowsize "$w" $size
    xdotool windowraise "$w"
  done
  xdotool windowactivate "$w" 2>/dev/null || xdotool windowfocus "$w"
fi
)";
