#!/usr/bin/env bash
# Installs the package into a fresh root (dpkg-deb -x), checks that every library of the
# installed program resolves, its own ONNX Runtime from the package, and starts it under a
# private Xvfb display and session bus (installed.test.mjs). The root is removed at the end.
#   tests/package/run_installed.sh PACKAGE.deb
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d "${TMPDIR:-/tmp}/kestrin-installed-XXXXXX")
trap 'rm -rf "$root"' EXIT
trap 'exit 1' INT TERM
dpkg-deb -x "$1" "$root"
app=$root/usr/bin/kestrin-lumet
libs=$(ldd "$app")
if grep "not found" <<<"$libs"; then
  echo "run_installed: libraries of $app not found" >&2
  exit 1
fi
if ! grep -qF "libonnxruntime.so.1 => $root/usr/bin/../lib/kestrin-lumet/libonnxruntime.so.1 " <<<"$libs"; then
  echo "run_installed: libonnxruntime.so.1 is not the package's own:" >&2
  echo "$libs" >&2
  exit 1
fi
KESTRIN_INSTALLED_ROOT=$root "$here/../e2e/run.sh" "$app" "$here/installed.test.mjs"
