# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Sourced by the set-up and build scripts: Debian packages installed on
# demand, and Debian's source packages fetched without touching the
# system's apt sources.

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

# apt-get with a deb-src list, index and cache of its own in FOLDER, for one
# suite of Debian's archive: the system's apt sources stay as they are. The
# list repeats the system's Debian stanzas (bookworm, its updates, its
# security fixes) for SUITE, each signed by Debian's archive keyring.
#   debian_source_apt FOLDER SUITE APT-GET-ARGUMENT...
declare -A debian_source_index_fresh=()
debian_source_apt() {
  local apt="$1" suite="$2"
  shift 2
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
  awk -v suite="$suite" 'BEGIN { RS = ""; FS = "\n" }
    { uri = ""; suites = ""; components = "main"
      for (i = 1; i <= NF; ++i) {
        if ($i ~ /^URIs:/) uri = $i
        if ($i ~ /^Suites:/) suites = $i
        if ($i ~ /^Components:/) components = $i
      }
      sub(/^[^:]*: */, "", uri); sub(/^[^:]*: */, "", components); sub(/^[^:]*: */, "", suites)
      n = split(suites, names, " ")
      for (i = 1; i <= n; ++i) {
        sub(/^[a-z]+/, suite, names[i])
        print "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] " uri " " names[i] " " components
      }
    }' /etc/apt/sources.list.d/debian.sources 2>/dev/null >"$apt/sources.list" || true
  [ -s "$apt/sources.list" ] ||
    printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/%s main\n' \
      "debian $suite" "debian $suite-updates" "debian-security $suite-security" >"$apt/sources.list"
  local options=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/sources.list.d"
    -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache")
  if [ -z "${debian_source_index_fresh[$apt]:-}" ]; then
    apt-get "${options[@]}" update || return 1
    debian_source_index_fresh[$apt]=1
  fi
  apt-get "${options[@]}" "$@"
}

# The source package PACKAGE at VERSION of SUITE, unpacked in the current
# folder with Debian's patches applied, through debian_source_apt FOLDER.
# apt checks the .dsc against the archive's signed index; the tarballs are
# checked against the .dsc here. A file the .dsc names that the archive
# does not serve, as mpg123's upstream signature (.asc), is left out.
#   fetch_debian_source FOLDER SUITE PACKAGE VERSION
fetch_debian_source() {
  local apt="$1" suite="$2" package="$3" version="$4"
  local dsc="${package}_${version#*:}.dsc"
  debian_source_apt "$apt" "$suite" source --download-only --only-source "$package=$version" || true
  [ -f "$dsc" ] || { echo "$(basename "$0"): the archive served no $dsc" >&2 && return 1; }
  local sum size file checked=0
  while read -r sum size file; do
    case "$file" in *.asc) continue ;; esac
    [ -f "$file" ] || { echo "$(basename "$0"): $file, named in $dsc, was not served" >&2 && return 1; }
    if [ "$(stat -c %s "$file")" != "$size" ] || ! echo "$sum  $file" | sha256sum --check --quiet; then
      echo "$(basename "$0"): $file does not match its sum in $dsc" >&2
      return 1
    fi
    checked=$((checked + 1))
  done < <(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && NF == 3' "$dsc")
  [ "$checked" -gt 0 ] || { echo "$(basename "$0"): $dsc lists no SHA-256 sums" >&2 && return 1; }
  dpkg-source --no-check -x "$dsc"
}
