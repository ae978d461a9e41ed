#!/usr/bin/python3
"""Time from process start to the first frame of the front end: the application beside a bare
WebKitGTK window that shows the same embedded page.

    bench/shell_startup.py [BUILD_DIR] [RUNS]

Starts its own Xvfb display and D-Bus session bus (through xvfb-run and dbus-run-session) and
gives every run a fresh home folder.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SCREEN = "-screen 0 1920x1080x24 -nolisten tcp"


def one_run(program, env):
    start = time.monotonic_ns()
    proc = subprocess.run([program], env=env, capture_output=True, text=True, timeout=60)
    for line in proc.stdout.splitlines():
        if line.startswith("first-frame "):
            return (int(line.split()[1]) - start) / 1e6
    raise RuntimeError(f"{program} printed no first frame (status {proc.returncode}):\n{proc.stderr[-2000:]}")


def inner(build, runs):
    programs = {
        "application": os.path.join(build, "bench", "startup_app"),
        "bare WebKitGTK window": os.path.join(build, "bench", "startup_bare"),
    }
    times = {name: [] for name in programs}
    for i in range(runs + 1):
        for name, program in programs.items():
            home = tempfile.mkdtemp(prefix="kestrin-bench-")
            env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CONFIG_HOME=f"{home}/config",
                       XDG_CACHE_HOME=f"{home}/cache", GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1")
            try:
                ms = one_run(program, env)
            finally:
                shutil.rmtree(home, ignore_errors=True)
            if i > 0:  # the first round only warms the caches
                times[name].append(ms)
    print(f"process start to first frame of the front end, {runs} runs each (ms)")
    print(f"{'':24} {'min':>8} {'median':>8} {'max':>8}")
    for name, t in times.items():
        print(f"{name:24} {min(t):8.1f} {statistics.median(t):8.1f} {max(t):8.1f}")
    app, bare = (statistics.median(t) for t in times.values())
    print(f"the application's own start-up adds {app - bare:.1f} ms (median)")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    if os.environ.get("KESTRIN_BENCH_INNER") == "1":
        inner(build, runs)
        return
    env = dict(os.environ, KESTRIN_BENCH_INNER="1")
    cmd = ["xvfb-run", "-a", "-s", SCREEN, "dbus-run-session", "--", sys.executable, os.path.abspath(__file__),
           build, str(runs)]
    # Only the figures go to standard output; the bus's and the display's chatter is shown on failure.
    proc = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    out = [l for l in proc.stdout.splitlines() if not l.startswith("SpiRegistry")]
    print("\n".join(out))
    if proc.returncode != 0:
        sys.stderr.write(proc.stderr)
    sys.exit(proc.returncode)


if __name__ == "__main__":
    main()
