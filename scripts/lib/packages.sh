# Sourced by the scripts that install Debian packages (scripts/setup.sh, cross/windows/prepare.sh).
# The build itself runs as the person who will use the plug-in; only installing packages needs root,
# so that one step goes through sudo, and only when something is actually missing.

# install_packages WHY PACKAGE...: installs the PACKAGEs that are not installed yet. As root it runs
# apt-get directly (CI, containers); otherwise it says which packages and why, then asks sudo. Without
# sudo it stops and tells what to run as root instead.
install_packages() {
  local why=$1 package
  shift
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0

  local me as_root=()
  me=$(basename "$0" .sh)
  if [ "$(id -u)" = 0 ]; then
    echo "$me: installing Debian packages $why: ${missing[*]}"
  else
    echo "$me: these Debian packages are needed $why and are not installed: ${missing[*]}"
    if ! command -v sudo >/dev/null 2>&1; then
      {
        echo "$me: sudo is not installed, so they cannot be installed from here. As root, run:"
        echo "    apt-get install --no-install-recommends ${missing[*]}"
        echo "$me: then run this command again as yourself."
      } >&2
      exit 1
    fi
    echo "$me: installing them with sudo apt-get (sudo may ask for your password; the rest runs as you)"
    as_root=(sudo)
  fi

  if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq ||
     ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
         apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    echo "$me: installing ${missing[*]} failed (see above)" >&2
    exit 1
  fi
}
