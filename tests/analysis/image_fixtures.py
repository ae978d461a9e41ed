"""Image fixtures for the analysis tests, made with Pillow and numpy.

  image_fixtures.py decode OUTDIR      encoded files plus the RGB bytes each should decode to
  image_fixtures.py resize OUTDIR SPEC  SPEC = "W,H,w,h;..."; src_i.rgb and Pillow's dst_i.rgb
  image_fixtures.py huge OUTDIR        headers that declare enormous pictures
  image_fixtures.py picture OUT W H SEED   a PNG of noise with smooth areas
  image_fixtures.py tensors IMAGE OUTDIR   Pillow's detector inputs: cf.f32 and ruvo.f32
  image_fixtures.py flat OUT W H           a large PNG of one colour, small on disk, written row block by block
"""
import io
import os
import struct
import sys
import zlib

import numpy as np
from PIL import Image


def rgb_noise(w, h, seed):
    return np.random.default_rng(seed).integers(0, 256, size=(h, w, 3), dtype=np.uint8)


def smooth(w, h):
    y, x = np.mgrid[0:h, 0:w]
    r = (x * 255 // max(w - 1, 1)).astype(np.uint8)
    g = (y * 255 // max(h - 1, 1)).astype(np.uint8)
    b = ((x + y) * 7 % 256).astype(np.uint8)
    return np.stack([r, g, b], axis=2)


def put(out, name, data, expected):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
    with open(os.path.join(out, name + ".expect"), "wb") as f:
        f.write(struct.pack("<II", expected.shape[1], expected.shape[0]))
        f.write(np.ascontiguousarray(expected, dtype=np.uint8).tobytes())


def saved(img, fmt, **kw):
    buf = io.BytesIO()
    img.save(buf, fmt, **kw)
    return buf.getvalue()


def pillow_rgb(data):
    return np.asarray(Image.open(io.BytesIO(data)).convert("RGB"))


def bmp(w, h, bpp, pixel_bytes, compression=0, palette=b"", masks=b"", top_down=False):
    header_size = 40
    offset = 14 + header_size + len(masks) + len(palette)
    dib = struct.pack("<IiiHHIIiiII", header_size, w, -h if top_down else h, 1, bpp, compression,
                      len(pixel_bytes), 2835, 2835, len(palette) // 4, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(pixel_bytes), 0, 0, offset) + dib + masks + palette + pixel_bytes


def decode_fixtures(out):
    base = smooth(37, 23)
    img = Image.fromarray(base)
    for name, data in [
        ("rgb.jpg", saved(img, "JPEG", quality=90)),
        ("progressive.jpg", saved(img, "JPEG", quality=85, progressive=True)),
        ("grey.jpg", saved(img.convert("L"), "JPEG")),
        ("rgb.png", saved(img, "PNG")),
        ("palette.png", saved(img.convert("P"), "PNG")),
        ("rgb.gif", saved(img.convert("P"), "GIF")),
        ("rgb.tiff", saved(img, "TIFF")),
        ("lzw.tiff", saved(img, "TIFF", compression="tiff_lzw")),
        ("rgb24.bmp", saved(img, "BMP")),
        ("palette8.bmp", saved(img.convert("P"), "BMP")),
        ("mono1.bmp", saved(img.convert("1"), "BMP")),
        ("lossless.webp", saved(img, "WEBP", lossless=True)),
        ("lossy.webp", saved(img, "WEBP", quality=80)),
    ]:
        put(out, name, data, pillow_rgb(data))

    # Alpha is dropped without blending; grey is copied to three channels.
    rgba = np.dstack([base, np.linspace(0, 255, base.shape[0] * base.shape[1]).reshape(base.shape[:2]).astype(np.uint8)])
    data = saved(Image.fromarray(rgba, "RGBA"), "PNG")
    put(out, "rgba.png", data, base)
    put(out, "rgba.tiff", saved(Image.fromarray(rgba, "RGBA"), "TIFF", compression="tiff_adobe_deflate"), base)
    put(out, "grey.tiff", saved(Image.fromarray(base[:, :, 1], "L"), "TIFF"), np.dstack([base[:, :, 1]] * 3))
    grey = base[:, :, 0]
    put(out, "grey.png", saved(Image.fromarray(grey, "L"), "PNG"), np.dstack([grey] * 3))

    # 16-bit grey PNG: scaled as v * 255 / 65535, rounded.
    g16 = (np.arange(37 * 23, dtype=np.uint32).reshape(23, 37) * 71 % 65536).astype(np.uint16)
    raw = b"".join(b"\x00" + row.astype(">u2").tobytes() for row in g16)
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    png16 = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 37, 23, 16, 0, 0, 0, 0)) +
             chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    e = ((g16.astype(np.uint64) * 255 + 32767) // 65535).astype(np.uint8)
    put(out, "grey16.png", png16, np.dstack([e] * 3))

    # Interlaced PNG written by hand (Pillow cannot): Adam7 passes of a small picture.
    w, h = 9, 7
    pic = smooth(w, h)
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    raw = b""
    for x0, y0, dx, dy in passes:
        sub = pic[y0::dy, x0::dx]
        if sub.size == 0:
            continue
        raw += b"".join(b"\x00" + row.tobytes() for row in sub)
    pngi = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 1)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    put(out, "interlaced.png", pngi, pic)

    # CMYK JPEG: compared with Pillow within a small tolerance (conversion rules differ by rounding).
    data = saved(img.convert("CMYK"), "JPEG", quality=95)
    put(out, "cmyk.jpg", data, pillow_rgb(data))

    # Hand-made BMPs: 16-bit 5-6-5 bit fields, 32-bit, RLE8, top-down.
    w, h = 5, 3
    px = [[(x * 8191 + y * 2047) % 65536 for x in range(w)] for y in range(h)]
    rows = []
    for y in reversed(range(h)):
        row = b"".join(struct.pack("<H", v) for v in px[y])
        rows.append(row + b"\x00" * ((4 - len(row) % 4) % 4))
    data = bmp(w, h, 16, b"".join(rows), compression=3, masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F))
    exp = np.zeros((h, w, 3), np.uint8)
    for y in range(h):
        for x in range(w):
            v = px[y][x]
            exp[y, x] = [((v >> 11) * 255 + 15) // 31, (((v >> 5) & 63) * 255 + 31) // 63, ((v & 31) * 255 + 15) // 31]
    put(out, "bitfields565.bmp", data, exp)

    pic = smooth(w, h)
    rows = b"".join(b"".join(bytes([p[2], p[1], p[0], 0x7F]) for p in pic[y]) for y in range(h))
    put(out, "topdown32.bmp", bmp(w, h, 32, rows, top_down=True), pic)

    palette = b"".join(bytes([b, g, r, 0]) for r, g, b in [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)])
    # bottom row first: row2 = "1 1 1 2 2", row1 = "3 x4 (absolute 0 1 2 3)" , row0 = "2 2 2 2 2"
    rle = bytes([3, 1, 2, 2, 0, 0]) + bytes([1, 3, 0, 4, 0, 1, 2, 3, 0, 0]) + bytes([5, 2, 0, 0]) + bytes([0, 1])
    cols = {0: (0, 0, 0), 1: (255, 0, 0), 2: (0, 255, 0), 3: (0, 0, 255)}
    idx = [[2, 2, 2, 2, 2], [3, 0, 1, 2, 3], [1, 1, 1, 2, 2]]
    exp = np.array([[cols[i] for i in row] for row in idx], np.uint8)
    put(out, "rle8.bmp", bmp(5, 3, 8, rle, compression=1, palette=palette), exp)

    # A PNG under a JPEG name is decoded by its content.
    put(out, "png-named.jpg", saved(img, "PNG"), base)


def resize_fixtures(out, spec):
    for i, item in enumerate(spec.split(";")):
        W, H, w, h = map(int, item.split(","))
        src = rgb_noise(W, H, 1000 + i)
        if i % 3 == 2:
            # sharp edges overshoot and are clipped
            src[:, : W // 2] = 0
            src[:, W // 2:] = 255
        dst = np.asarray(Image.fromarray(src).resize((w, h), Image.BICUBIC))
        src.tofile(os.path.join(out, f"src_{i}.rgb"))
        dst.tofile(os.path.join(out, f"dst_{i}.rgb"))


def huge_fixtures(out):
    # A tiny JPEG whose frame header is patched to 65500 x 65500 (about 12 GiB as RGB).
    data = bytearray(saved(Image.fromarray(smooth(16, 16)), "JPEG"))
    i = 2
    while i < len(data):
        marker, length = data[i + 1], struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            data[i + 5:i + 9] = struct.pack(">HH", 65500, 65500)
            break
        i += 2 + length
    open(os.path.join(out, "huge.jpg"), "wb").write(bytes(data))

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 100000, 100000, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(b"\x00" * 16)) + chunk(b"IEND", b""))
    open(os.path.join(out, "huge.png"), "wb").write(png)

    gif = bytearray(saved(Image.fromarray(smooth(4, 4)).convert("P"), "GIF"))
    gif[6:10] = struct.pack("<HH", 65535, 65535)
    open(os.path.join(out, "huge.gif"), "wb").write(bytes(gif))

    open(os.path.join(out, "huge.bmp"), "wb").write(bmp(60000, 60000, 24, b"\x00" * 64))
    open(os.path.join(out, "zero.bmp"), "wb").write(bmp(0, 10, 24, b"\x00" * 64))

    tif = bytearray(saved(Image.fromarray(smooth(4, 4)), "TIFF"))
    # Patch ImageWidth/ImageLength entries of the first directory.
    off = struct.unpack("<I", tif[4:8])[0]
    n = struct.unpack("<H", tif[off:off + 2])[0]
    for k in range(n):
        e = off + 2 + 12 * k
        tag, typ = struct.unpack("<HH", tif[e:e + 4])
        if tag in (256, 257):
            if typ == 3:
                tif[e + 8:e + 10] = struct.pack("<H", 60000)
            else:
                tif[e + 8:e + 12] = struct.pack("<I", 60000)
    open(os.path.join(out, "huge.tiff"), "wb").write(bytes(tif))

    # WebP with the largest sides the format allows: about 805 MB as RGB.
    webp = bytearray(saved(Image.fromarray(smooth(4, 4)), "WEBP", lossless=True))
    # VP8L header: signature 0x2f then 14-bit width-1 and height-1.
    p = webp.find(b"VP8L") + 8
    bits = struct.unpack("<I", webp[p + 1:p + 5])[0]
    bits = (bits & ~((1 << 28) - 1)) | (16382) | (16382 << 14)
    webp[p + 1:p + 5] = struct.pack("<I", bits)
    open(os.path.join(out, "huge.webp"), "wb").write(bytes(webp))


CLIP = (np.array([0.48145466, 0.4578275, 0.40821073], np.float32), np.array([0.26862954, 0.26130258, 0.27577711], np.float32))
IMAGENET = (np.array([0.485, 0.456, 0.406], np.float32), np.array([0.229, 0.224, 0.225], np.float32))


def nchw(img, consts):
    a = np.asarray(img, dtype=np.uint8).astype(np.float32)
    mean, std = consts
    t = (a / np.float32(255) - mean) / std
    return np.ascontiguousarray(t.transpose(2, 0, 1)[None], dtype=np.float32)


def detector_inputs(img):
    """The two detector inputs as the product makes them, computed with Pillow."""
    w, h = img.size
    if w > h:
        nw, nh = max(int(w * 440 / h), 440), 440
    else:
        nw, nh = 440, max(int(h * 440 / w), 440)
    big = img.resize((nw, nh), Image.BICUBIC)
    left, top = (nw - 384) // 2, (nh - 384) // 2
    cf = nchw(big.crop((left, top, left + 384, top + 384)), CLIP)
    ruvo = nchw(img.resize((256, 256), Image.BICUBIC), IMAGENET)
    return cf, ruvo


def picture(out, w, h, seed):
    a = rgb_noise(w, h, seed)
    s = smooth(w, h)
    a[: h // 2] = s[: h // 2]
    Image.fromarray(a).save(out)


def flat(out, w, h):
    def chunk(f, kind, data):
        f.write(struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data)))

    row = b"\0" + bytes([40, 120, 200]) * w
    comp = zlib.compressobj(9)
    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        chunk(f, b"IHDR", struct.pack(">II", w, h) + bytes([8, 2, 0, 0, 0]))
        block = row * 64
        for _ in range(h // 64):
            data = comp.compress(block)
            if data:
                chunk(f, b"IDAT", data)
        chunk(f, b"IDAT", comp.compress(row * (h % 64)) + comp.flush())
        chunk(f, b"IEND", b"")


if __name__ == "__main__":
    cmd, out = sys.argv[1], sys.argv[2]
    if cmd == "decode":
        decode_fixtures(out)
    elif cmd == "resize":
        resize_fixtures(out, sys.argv[3])
    elif cmd == "huge":
        huge_fixtures(out)
    elif cmd == "picture":
        picture(out, int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
    elif cmd == "flat":
        flat(out, int(sys.argv[3]), int(sys.argv[4]))
    elif cmd == "tensors":
        cf, ruvo = detector_inputs(Image.open(out).convert("RGB"))
        cf.tofile(os.path.join(sys.argv[3], "cf.f32"))
        ruvo.tofile(os.path.join(sys.argv[3], "ruvo.f32"))
