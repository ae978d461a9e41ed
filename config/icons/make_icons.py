#!/usr/bin/python3
"""Draws the application icon (a prism splitting a beam into five rays) at every size the
program ships, and the raw 16x16 RGBA image the window uses. Run with Debian's python3."""
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
RAYS = [(255, 92, 120), (255, 176, 64), (250, 230, 90), (72, 214, 160), (80, 160, 255)]


def draw(size):
    s = 16 * size  # drawn large, then reduced for smooth edges
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    r = s * 0.22
    d.rounded_rectangle([0, 0, s - 1, s - 1], radius=r, fill=(13, 19, 30, 255))
    cx, cy = s * 0.42, s * 0.5
    # incoming beam
    d.polygon([(s * 0.06, cy - s * 0.02), (cx, cy - s * 0.015), (cx, cy + s * 0.015), (s * 0.06, cy + s * 0.02)],
              fill=(235, 240, 250, 255))
    # five rays fanning out to the right
    for i, col in enumerate(RAYS):
        a = (i - 2) * 0.09
        y0 = cy + (i - 2) * s * 0.012
        y1 = cy + (i - 2) * s * 0.11
        d.polygon([(cx, y0 - s * 0.012), (s * 0.94, y1 - s * 0.035 - a), (s * 0.94, y1 + s * 0.035 - a), (cx, y0 + s * 0.012)],
                  fill=col + (255,))
    # the prism: a hexagonal double pyramid seen from the side
    top, bot = (cx, s * 0.18), (cx, s * 0.82)
    left, right = (cx - s * 0.17, cy), (cx + s * 0.17, cy)
    mid_l, mid_r = (cx - s * 0.06, cy + s * 0.03), (cx + s * 0.06, cy + s * 0.03)
    d.polygon([top, left, mid_l], fill=(150, 225, 245, 255))
    d.polygon([top, mid_l, mid_r], fill=(110, 200, 235, 255))
    d.polygon([top, mid_r, right], fill=(70, 160, 210, 255))
    d.polygon([bot, left, mid_l], fill=(60, 130, 190, 255))
    d.polygon([bot, mid_l, mid_r], fill=(45, 110, 170, 255))
    d.polygon([bot, mid_r, right], fill=(30, 85, 140, 255))
    return img.resize((size, size), Image.LANCZOS)


def main():
    for size, name in [(16, "16x16.png"), (32, "32x32.png"), (64, "64x64.png"), (128, "128x128.png"),
                       (256, "128x128@2x.png")]:
        draw(size).save(os.path.join(HERE, name), optimize=True)
    with open(os.path.join(HERE, "16x16.rgba"), "wb") as f:
        f.write(draw(16).tobytes())
    # The page icon is the 64-pixel icon, byte for byte.
    ui_public = os.path.join(HERE, "..", "..", "ui", "public", "favicon.png")
    with open(os.path.join(HERE, "64x64.png"), "rb") as src, open(ui_public, "wb") as dst:
        dst.write(src.read())


if __name__ == "__main__":
    main()
