# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Sourced by the set-up and build scripts: Debian packages installed on
# demand, and the deb-src entry that apt-get source needs.

# Root runs apt-get itself, anyone else through sudo. Other scripts may be
# installing at the same moment, so apt waits for their lock.
debian_apt_get() {
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "$(basename "$0"): need root or sudo to run apt-get $*" >&2; return 1; }
    as_root=(sudo)
  fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=1200 "$@"
}

# Installs those of the given packages that are not installed yet.
install_missing_packages() {
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ "${#missing[@]}" -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  debian_apt_get update
  debian_apt_get install -y --no-install-recommends "${missing[@]}"
}

# Debian's image has only deb lines; when no deb-src entry exists, ours
# repeats every stanza of Debian's own sources as deb-src.
ensure_deb_src() {
  local debian=/etc/apt/sources.list.d/debian.sources
  local sources=/etc/apt/sources.list.d/korvandi-deb-src.sources
  if grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ || grep -qs '^deb-src' /etc/apt/sources.list; then
    return 0
  fi
  [ -f "$debian" ] || { echo "$(basename "$0"): no $debian to take the archive from" >&2; return 1; }
  awk '/^Types:/ { if (n++) print ""; print "Types: deb-src" }
       /^(URIs|Suites|Components|Signed-By):/ { print }' "$debian" | write_as_root "$sources"
  debian_apt_get update
}

# Writes standard input to a file that only root may change.
write_as_root() {
  if [ "$(id -u)" -ne 0 ]; then
    sudo tee "$1" >/dev/null
  else
    tee "$1" >/dev/null
  fi
}
