"""Expected audio windows, computed with numpy from a decoded f32le file.

  media_fixtures.py windows F32LE START...

Prints one JSON list per window start: [N, zeros, first, last, sum] of the normalised window
(at most the first 300 s analysed; 80000 samples, zero-padded when the audio is shorter),
with the mean and variance accumulated in order in 32-bit arithmetic.
"""
import json
import sys

import numpy as np

RATE = 16000
WINDOW = 80000


def windows(path, starts):
    x = np.fromfile(path, dtype="<f4")
    d_secs = np.float32(len(x)) / np.float32(RATE)
    n = min(int(np.float32(RATE) * min(d_secs, np.float32(300.0))), len(x))
    x = x[:n]
    # cumsum in float32 adds in order, one rounding per step.
    mean = np.cumsum(x, dtype=np.float32)[-1] / np.float32(n)
    d = (x - mean).astype(np.float32)
    var = np.cumsum(d * d, dtype=np.float32)[-1] / np.float32(n)
    sd = np.sqrt(np.float32(var) + np.float32(1e-7), dtype=np.float32)
    norm = ((x - mean) / sd).astype(np.float32)
    out = []
    for s in starts:
        w = norm[s:s + WINDOW]
        if len(w) < WINDOW and n <= WINDOW:
            w = np.concatenate([w, np.zeros(WINDOW - len(w), np.float32)])
        out.append([float(len(w)), float(np.sum(w == 0)), float(w[0]), float(w[-1]), float(np.sum(w, dtype=np.float64))])
    print(json.dumps(out))


def main():
    if sys.argv[1] == "windows":
        windows(sys.argv[2], [int(s) for s in sys.argv[3:]])
    else:
        raise SystemExit("unknown command " + sys.argv[1])


if __name__ == "__main__":
    main()
