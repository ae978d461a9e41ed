#!/usr/bin/python3
"""Draws the report logo (logo.png, 1200 x 509, RGBA) for the navy header band.

The mark is a teal disc with a white wing of three feathers fanning from one root and an eye; beside it the
word "Kestrin" in white and "LUMET" in teal. Drawn at four times the size and reduced,
so the edges are smooth. Run with Debian's python3 (python3-pil); the output is committed.
"""

import math
import sys

from PIL import Image, ImageDraw, ImageFont

W, H = 1200, 509
S = 4  # supersampling factor
TEAL = (31, 191, 184, 255)
WHITE = (255, 255, 255, 255)
INTER = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf"


def inter(size, weight):
    font = ImageFont.truetype(INTER, size * S)
    font.set_variation_by_axes([weight])
    return font


def blade(draw, root, ctrl, tip, width):
    """A feather: a curved blade from its root to a pointed tip (quadratic Bezier centre line)."""
    steps = 48
    left, right = [], []
    for i in range(steps + 1):
        t = i / steps
        x = (1 - t) ** 2 * root[0] + 2 * (1 - t) * t * ctrl[0] + t * t * tip[0]
        y = (1 - t) ** 2 * root[1] + 2 * (1 - t) * t * ctrl[1] + t * t * tip[1]
        dx = 2 * (1 - t) * (ctrl[0] - root[0]) + 2 * t * (tip[0] - ctrl[0])
        dy = 2 * (1 - t) * (ctrl[1] - root[1]) + 2 * t * (tip[1] - ctrl[1])
        n = math.hypot(dx, dy) or 1.0
        half = width * 0.5 * math.sin(math.pi * min(1.0, 0.15 + t * 0.95)) ** 0.7 * (1 - t) ** 0.35
        left.append((x - dy / n * half, y + dx / n * half))
        right.append((x + dy / n * half, y - dx / n * half))
    pts = left + right[::-1]
    draw.polygon([(px * S, py * S) for px, py in pts], fill=WHITE)


def main(out):
    img = Image.new("RGBA", (W * S, H * S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)

    # Emblem: teal disc.
    cx, cy, r = 254, 254, 226
    d.ellipse([(cx - r) * S, (cy - r) * S, (cx + r) * S, (cy + r) * S], fill=TEAL)
    # Wing: three feathers fanning up and to the right from one root at the lower left.
    root = (cx - 120, cy + 118)
    for tip, ctrl, width in (((cx + 168, cy - 120), (cx - 10, cy - 40), 74),
                             ((cx + 150, cy - 10), (cx + 10, cy + 40), 62),
                             ((cx + 110, cy + 92), (cx + 10, cy + 118), 50)):
        blade(d, root, ctrl, tip, width)
    rr = 20
    d.ellipse([(root[0] - rr) * S, (root[1] - rr) * S, (root[0] + rr) * S, (root[1] + rr) * S], fill=WHITE)
    # Eye.
    ex, ey, er = cx - 40, cy - 118, 26
    d.ellipse([(ex - er) * S, (ey - er) * S, (ex + er) * S, (ey + er) * S], fill=WHITE)

    # Word mark.
    name = inter(190, 600)
    d.text((536 * S, 64 * S), "Kestrin", font=name, fill=WHITE)
    sub = inter(104, 600)
    x = 542 * S
    for ch in "LUMET":
        d.text((x, 300 * S), ch, font=sub, fill=TEAL)
        x += int(d.textlength(ch, font=sub)) + 30 * S

    img = img.resize((W, H), Image.LANCZOS)
    img.save(out, optimize=True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "logo.png")
