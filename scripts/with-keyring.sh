#!/usr/bin/env bash
# Runs a command on a private session bus with a fresh, unlocked keyring (a Secret Service of
# its own), so that tests of the secret store never touch the user's keyring:
#   scripts/with-keyring.sh build/test/tests/tests_state
# Exits with the command's status. The keyring lives in a temporary folder removed afterwards.
set -euo pipefail

if [[ "${1:-}" != "--inside" ]]; then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-keyring-XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  mkdir -m 700 "$scratch/data" "$scratch/run"
  # The bus and the keyring daemon keep their files in the scratch folder; the command gets
  # the caller's own values back.
  status=0
  env PELMORA_OUTER_XDG_DATA_HOME="${XDG_DATA_HOME-__unset__}" \
      PELMORA_OUTER_XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR-__unset__}" \
      XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run" \
      dbus-run-session -- "$0" --inside "$@" || status=$?
  exit "$status"
fi
shift

# An empty line is the keyring's (empty) password: the login keyring is made and unlocked.
if ! started=$(printf '\n' | gnome-keyring-daemon --unlock --components=secrets); then
  echo "with-keyring: gnome-keyring-daemon did not start" >&2
  exit 1
fi
while IFS= read -r line; do
  [[ "$line" == *=* ]] && export "${line?}"
done <<<"$started"

# Wait until the daemon owns the Secret Service name, so that no second daemon is activated.
for _ in $(seq 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q true; then
    break
  fi
  sleep 0.05
done

for name in XDG_DATA_HOME XDG_RUNTIME_DIR; do
  outer="PELMORA_OUTER_$name"
  if [[ "${!outer}" == __unset__ ]]; then unset "$name"; else export "$name=${!outer}"; fi
  unset "$outer"
done
export PELMORA_TEST_KEYRING=1
exec "$@"
