# Sourced by the commands the README gives (scripts/install.sh, scripts/test.sh,
# scripts/build-windows.sh). They are meant to run as the person who uses the plug-in. Started with
# sudo instead, they would build as root inside that person's checkout, leaving files their next
# build cannot replace, and install into root's home, where none of their hosts look. So under sudo,
# for the checkout's owner, only the Debian packages are installed as root and the command itself
# runs again as that user, with their own HOME. Plain root (CI, containers) runs as before.

gate_checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# started_with_sudo: true when running as root through sudo for another user.
started_with_sudo() {
  [ "$(id -u)" = 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]
}

# run_as_checkout_user [--windows] SCRIPT [ARGS...], called first by SCRIPT. Under sudo for the
# checkout's owner: installs the Debian packages as root (the Windows cross build's too with
# --windows), then runs SCRIPT again as that user and does not return. As anyone but root: stops
# with the remedy when files in the checkout belong to someone else, as an earlier run with sudo
# leaves them, since the build would otherwise fail half way on permissions.
run_as_checkout_user() {
  local windows=0
  if [ "$1" = --windows ]; then
    windows=1
    shift
  fi
  local me
  me=$(basename "$1" .sh)

  if started_with_sudo &&
     [ "$(stat -c %u "$gate_checkout")" = "$(id -u "$SUDO_USER" 2>/dev/null)" ]; then
    bash "$gate_checkout/scripts/setup.sh" --packages-only
    if [ $windows = 1 ]; then
      bash "$gate_checkout/cross/windows/prepare.sh" --packages-only
    fi
    echo "$me: started with sudo; the Debian packages are in place, and the rest runs as $SUDO_USER," \
      "so that what it builds or installs belongs to them and lands in their checkout and home."
    echo "$me: next time run it as yourself, without sudo: bash scripts/$me.sh" \
      "(it asks for sudo only when Debian packages are missing)"
    exec runuser -u "$SUDO_USER" -- bash "$@"
  fi

  [ "$(id -u)" != 0 ] || return 0
  local foreign
  foreign=$(find "$gate_checkout" -path "$gate_checkout/.git" -prune -o ! -user "$(id -u)" -print -quit)
  if [ -n "$foreign" ]; then
    {
      echo "$me: $foreign (and maybe more) in this checkout belongs to another user, probably"
      echo "from an earlier run as root or with sudo. Give the checkout back to yourself with"
      echo "    sudo chown -R $(id -un): $gate_checkout"
      echo "and run this command again, as yourself."
    } >&2
    exit 1
  fi
}
