#!/bin/sh
# Installs the Debian packages named on the command line that are missing:
# as root directly, else through sudo; without either it prints the command.
set -eu

missing=""
for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "Missing packages. Please run as root:" >&2
    echo "  apt-get update && apt-get install -y$missing" >&2
    exit 1
fi
$as_root apt-get update
# After sudo, which would drop the variable if it were set before it.
# shellcheck disable=SC2086
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
