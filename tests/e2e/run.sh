#!/usr/bin/env bash
# Runs the end-to-end tests against the real application under a private Xvfb display and a
# private D-Bus session bus, both stopped when the tests end.
#   tests/e2e/run.sh APP_BINARY [node --test arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
app=$(realpath "$1"); shift
for tool in xvfb-run dbus-run-session WebKitWebDriver xdotool xwininfo xprop import node; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (run scripts/setup)" >&2; exit 1; }
done
files=("$@")
[ ${#files[@]} -gt 0 ] || files=("$here"/*.test.mjs)
export KESTRIN_APP="$app"
export KESTRIN_E2E_TOOLS="$(dirname "$app")"
# The tests share one display and place windows on it, so they run one file at a time.
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  dbus-run-session -- node --test --test-concurrency=1 --test-reporter=spec "${files[@]}"
