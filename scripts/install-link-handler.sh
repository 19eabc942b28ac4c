#!/usr/bin/env bash
# Registers a pelmora program as this user's handler of pelmora:// links (the desktop entry
# under $XDG_DATA_HOME/applications, then the default for x-scheme-handler/pelmora where the
# desktop's tools exist). Usage: install-link-handler.sh /path/to/pelmora
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 /path/to/pelmora" >&2; exit 2; }
program=$(realpath -m -- "$1")
# Inside a quoted Exec argument, ", `, $ and \ are escaped with a backslash.
quoted=$(printf '%s' "$program" | sed -e 's/[\\"`$]/\\&/g')
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps"
entry=$(mktemp "$apps/.pelmora.desktop.XXXXXX")
cat > "$entry" <<ENTRY
[Desktop Entry]
Type=Application
Name=Pelmora
Comment=Short social-media videos and designs
Exec="$quoted" %u
Terminal=false
Categories=AudioVideo;Graphics;
MimeType=x-scheme-handler/pelmora;
ENTRY
chmod 644 "$entry"
mv -f "$entry" "$apps/pelmora.desktop"
if command -v update-desktop-database >/dev/null; then update-desktop-database -q "$apps" || true; fi
if command -v xdg-mime >/dev/null; then
  xdg-mime default pelmora.desktop x-scheme-handler/pelmora >/dev/null 2>&1 || true
fi
