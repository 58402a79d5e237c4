#!/usr/bin/env bash
# Installs those of the named Debian packages that are not installed, with
# apt-get, through sudo when not run as root.
#
# usage: scripts/install_missing.sh PACKAGE...
set -euo pipefail
missing=()
for package in "$@"; do
	[[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]] ||
		missing+=("$package")
done
if ((${#missing[@]})); then
	as_root=()
	((EUID == 0)) || as_root=(sudo)
	"${as_root[@]}" apt-get update
	"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi
