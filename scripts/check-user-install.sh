#!/usr/bin/env bash
# Checks that the set-up and install work for an ordinary user: in a fresh clone of this checkout's
# HEAD, scripts/install.sh (the set-up included) run as that user puts Gate.vst3 with its module in
# their ~/.vst3, leaves no file in the clone that is not theirs, and a second run replaces the
# bundle. Also what the package step says and runs when packages are missing, with and without
# sudo, and, as root, the same install started as if through sudo, and the stop with a remedy when
# the checkout holds files of another user.
# As root (CI) it works as the throwaway account gate-check, created when missing and kept, with its
# compiler cache, so later runs rebuild little. As anyone else it works as you, with HOME set to a
# scratch folder. The clone is removed afterwards.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
user=gate-check
plain_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

if [ "$(id -u)" = 0 ]; then
  if ! id "$user" >/dev/null 2>&1; then
    useradd --create-home --shell /bin/bash --comment "Gate install check" "$user" || exit 1
  fi
  home=$(getent passwd "$user" | cut -d: -f6)
  # The user may not be able to enter the folder this was started from.
  cd /
  work="$home/check"
  rm -rf "$work" "$home/.vst3"
  # as_user DIR COMMAND...: runs COMMAND in DIR as the user would from a login: their HOME, a plain PATH.
  as_user() {
    local dir=$1
    shift
    runuser -u "$user" -- env PATH="$plain_path" bash -c 'cd "$1" && shift && exec "$@"' _ "$dir" "$@"
  }
else
  user=$(id -un)
  home=$(mktemp -d)
  work="$home/check"
  # The compiler cache stays the one the real HOME uses, so this run builds little.
  ccache_dir=$(ccache -k cache_dir 2>/dev/null || true)
  as_user() {
    local dir=$1
    shift
    (cd "$dir" && exec env HOME="$home" ${ccache_dir:+CCACHE_DIR="$ccache_dir"} "$@")
  }
fi
uid=$(id -u "$user")
trap 'rm -rf "$work" "$home/.vst3"; [ "$(id -u)" = 0 ] || rm -rf "$home"' EXIT

clone="$work/gate"
mkdir -p "$work"
git clone --quiet --no-hardlinks "$root" "$clone" || exit 1
chown -R "$user": "$work"
installed="$home/.vst3/Gate.vst3"
module="$installed/Contents/x86_64-linux/Gate.so"
log="$work/log"

. "$root/scripts/lib/steps.sh"

# expect TEXT FILE: FILE has the line fragment TEXT, or says what it lacks.
expect() {
  grep -qF -- "$1" "$2" || { echo "expected '$1' in:"; cat "$2"; return 1; }
}

# owned_by_user: every file in the clone belongs to the user.
owned_by_user() {
  local foreign
  foreign=$(find "$clone" ! -user "$uid" -print -quit)
  [ -z "$foreign" ] || { echo "not the user's: $foreign"; return 1; }
}

# A folder with what the package step runs, and no sudo, whatever the machine has.
bin="$work/bin"
mkdir -p "$bin"
for tool in bash env dpkg-query grep basename dirname id; do
  ln -s "$(command -v "$tool")" "$bin/$tool"
done
# A stand-in for sudo that writes down what it was asked to run.
mkdir -p "$work/sudo-bin"
cat > "$work/sudo-bin/sudo" <<'SUDO'
#!/bin/sh
echo "$*" >> "$(dirname "$0")/calls"
SUDO
chmod +x "$work/sudo-bin/sudo"
chown -R "$user": "$work"

missing_packages() {
  as_user "$clone" env PATH="$1" bash -c \
    '. scripts/lib/packages.sh && install_packages "for a check" bash gate-check-no-such-package' >"$log" 2>&1
}

packages_without_sudo() {
  missing_packages "$bin" && { echo "went on without the package"; cat "$log"; return 1; }
  expect "needed for a check and are not installed: gate-check-no-such-package" "$log" &&
    expect "sudo is not installed" "$log" &&
    expect "apt-get install --no-install-recommends gate-check-no-such-package" "$log"
}

packages_through_sudo() {
  local calls="$work/sudo-bin/calls"
  rm -f "$calls"
  missing_packages "$work/sudo-bin:$bin" || { cat "$log"; return 1; }
  expect "needed for a check and are not installed: gate-check-no-such-package" "$log" &&
    expect "with sudo apt-get" "$log" &&
    expect "apt-get update -qq" "$calls" &&
    expect "apt-get install -y -qq --no-install-recommends gate-check-no-such-package" "$calls" || return 1
  # Nothing missing: sudo is not asked at all.
  rm -f "$calls"
  as_user "$clone" env PATH="$work/sudo-bin:$bin" bash -c \
    '. scripts/lib/packages.sh && install_packages "for a check" bash' || return 1
  [ ! -e "$calls" ] || { echo "sudo asked with nothing missing:"; cat "$calls"; return 1; }
}

install_as_user() {
  as_user "$clone" bash scripts/install.sh >"$log" 2>&1 || { tail -n 40 "$log"; return 1; }
  expect "Installed $installed" "$log" && [ -f "$module" ] && owned_by_user
}

# A second run replaces the bundle: a file left in the installed one is gone afterwards.
install_again_replaces() {
  touch "$installed/left-over" || return 1
  as_user "$clone" bash scripts/install.sh >"$log" 2>&1 || { tail -n 40 "$log"; return 1; }
  expect "Installed $installed (replacing the one installed before)" "$log" &&
    [ -f "$module" ] && [ ! -e "$installed/left-over" ] && owned_by_user
}

# Started as "sudo bash scripts/install.sh" from the user's shell: sudo's HOME is root's.
install_through_sudo() {
  local root_home="$work/root-home"
  mkdir -p "$root_home"
  touch "$installed/left-over"
  (cd "$clone" && env HOME="$root_home" SUDO_USER="$user" SUDO_UID="$uid" SUDO_GID="$(id -g "$user")" \
    bash scripts/install.sh) >"$log" 2>&1 || { tail -n 40 "$log"; return 1; }
  expect "started with sudo" "$log" && expect "Installed $installed" "$log" &&
    [ -f "$module" ] && [ ! -e "$installed/left-over" ] && [ ! -e "$root_home/.vst3" ] && owned_by_user
}

# What an earlier run as root leaves: a build folder the user cannot replace.
install_stops_on_foreign_files() {
  mkdir -p "$clone/build/left-by-root" && chown root: "$clone/build/left-by-root"
  as_user "$clone" bash scripts/install.sh >"$log" 2>&1
  local status=$?
  rm -rf "$clone/build/left-by-root"
  [ $status != 0 ] || { echo "went on with a root-owned folder in the checkout"; return 1; }
  expect "build/left-by-root (and maybe more) in this checkout belongs to another user" "$log" &&
    expect "sudo chown -R $user: $clone" "$log"
}

step "missing packages without sudo" packages_without_sudo
step "missing packages through sudo" packages_through_sudo
step "set-up and install as $user" install_as_user
step "second install replaces the bundle" install_again_replaces
if [ "$(id -u)" = 0 ]; then
  step "install started with sudo" install_through_sudo
  step "install stops on files of another user" install_stops_on_foreign_files
fi

finish_steps
