# Debian packages the build, the tests and the window need (nasm assembles
# the DOS mode's program, DOSBox runs it in the tests). Sourced by
# tarvo.sh and test.sh.
TARVO_PACKAGES="cmake make g++ pkg-config libsdl2-dev libx11-dev libxext-dev libpng-dev libgtest-dev libbenchmark-dev python3 xvfb xauth openbox clang libclang-rt-14-dev libvterm-dev groff-base gettext libmosquitto-dev mosquitto mosquitto-clients openssl nasm dosbox libvncserver-dev novnc chromium-headless-shell x11vnc"

# Installs what is missing when run as root; otherwise names the one command to run.
tarvo_install_packages() {
  missing=""
  for p in $TARVO_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "Installing:$missing"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null || return 1
  else
    echo "Missing Debian packages. Run:" >&2
    echo "  sudo apt-get install$missing" >&2
    return 1
  fi
}
