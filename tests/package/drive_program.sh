# Drives a running main window as a person would, with the mouse and keyboard of the X server:
# generates a symbol from text on "二维码生成" and stores the data-interface settings with a
# given port on "数据接口" by ticking "启用接口". Offsets are pixels inside the window, as laid out
# by Qt 6.4 with WenQuanYi Micro Hei, the font the package depends on.
drive_program() {
  local window=$1 text=$2 port=$3
  click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.3; }
  click 133 14                   # tab "二维码生成"
  click 153 356                  # the text box
  xdotool type --delay 20 "$text"
  xdotool key Tab space          # "生成" follows the text box
  sleep 1
  click 405 14                   # tab "数据接口" (after "历史记录")
  click 246 116                  # the port box
  xdotool key ctrl+a
  xdotool type --delay 20 "$port"
  click 375 183                  # "启用接口" stores the settings
  sleep 0.5
}
