#!/usr/bin/env python3
"""scripts/layers --check passes on the tree and fails on includes planted in a scratch copy."""

import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CHECK = ROOT / "scripts" / "layers"

# (file to change, line to add, text the failure must show)
PLANTS = [
    ("src/base/json.cpp", '#include "lib/app_state.hpp"',
     "src/base/json.cpp includes lib/app_state.hpp: layer 1 (base) may not use layer 7 (lib)"),
    ("src/audit/db/entries.cpp", '#include "c2pa/builder.hpp"',
     "src/audit/db/entries.cpp includes c2pa/builder.hpp: layer 3 (audit) may not use layer 6 (c2pa)"),
    ("src/platform/paths.cpp", '#include "crypto/identity/identity.hpp"',
     "layer 2 (platform) may not use layer 4 (crypto)"),
    ("src/lib/app.cpp", '#include "platform/shell/shell.hpp"',
     "layer 7 (lib) may not use layer 8 (platform/shell)"),
    # Same layer, but the two subsystems would then include each other.
    ("src/analysis/analyze_file.cpp", '#include "workflow/orchestrator/workflow_state.hpp"',
     "include cycle between folders: analysis, workflow"),
    # A folder the order does not name.
    ("src/extra/thing.cpp", '#include "base/json.hpp"', "src/extra is in no layer of the README's order"),
]


def run(root):
    return subprocess.run([sys.executable, str(CHECK), "--check", "--root", str(root)],
                          capture_output=True, text=True)


def main():
    failures = []
    r = run(ROOT)
    if r.returncode != 0:
        failures.append("the tree itself fails:\n" + r.stderr)
    with tempfile.TemporaryDirectory() as tmp:
        for rel, line, expected in PLANTS:
            scratch = Path(tmp) / "copy"
            shutil.rmtree(scratch, ignore_errors=True)
            shutil.copytree(ROOT / "src", scratch / "src")
            shutil.copy(ROOT / "README.md", scratch / "README.md")
            target = scratch / rel
            target.parent.mkdir(parents=True, exist_ok=True)
            old = target.read_text(encoding="utf-8") if target.exists() else ""
            target.write_text(line + "\n" + old, encoding="utf-8")
            r = run(scratch)
            if r.returncode == 0:
                failures.append(f"{rel}: planted {line} passed the check")
            elif expected not in r.stderr:
                failures.append(f"{rel}: planted {line}: expected '{expected}' in:\n{r.stderr}")
    for f in failures:
        print(f, file=sys.stderr)
    print(f"{len(PLANTS)} planted includes, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
