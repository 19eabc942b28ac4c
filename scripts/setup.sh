#!/usr/bin/env bash
# Installs the Debian packages in scripts/packages.txt that are not installed yet.
# Idempotent: on a machine that has them all it only asks dpkg and returns.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$here/packages.txt")
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
# npm comes with some builds of Node (which then refuse Debian's npm): ask for it only when
# there is no npm command.
command -v npm >/dev/null || missing+=(npm)
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The npm packages of the tests (the MCP client, the Photoshop file writer), exactly as locked;
# done again only when a lock file changes.
for npm_tests in "$here/../tests/mcp" "$here/../tests/psd/agpsd"; do
  if ! cmp -s "$npm_tests/package-lock.json" "$npm_tests/node_modules/.installed-lock.json"; then
    (cd "$npm_tests" && npm ci --no-audit --no-fund --loglevel=error &&
       cp package-lock.json node_modules/.installed-lock.json)
  fi
done

# The Python peers of the tests (the model hub's own client), exactly as pinned, in a virtual
# environment of their own outside the clone; done again only when the list changes.
peers="${XDG_CACHE_HOME:-$HOME/.cache}/pelmora/python-peers"
if ! cmp -s "$here/python-peers.txt" "$peers/.installed.txt"; then
  python3 -m venv "$peers"
  "$peers/bin/python" -m pip install --quiet --disable-pip-version-check -r "$here/python-peers.txt"
  cp "$here/python-peers.txt" "$peers/.installed.txt"
fi

# The sanitizer and release trees together outgrow ccache's default 5 GB, and an evicted cache
# turns the next build back into a cold one: keep room for both.
if command -v ccache >/dev/null; then
  size=$(ccache --get-config max_size 2>/dev/null || echo 0)
  [[ "$size" == *G && ${size%%.*G} -ge 40 ]] 2>/dev/null || ccache --max-size 40G >/dev/null
fi
