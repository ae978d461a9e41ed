"""Fixtures and independent checks for the stamping tests (Pillow, numpy, cryptography).

  stamp_fixtures.py cert SEED_HEX                 self-signed Ed25519 end-entity certificate (PEM)
  stamp_fixtures.py jpeg OUT W H [exif]           a noisy JPEG, with an EXIF block when asked
  stamp_fixtures.py png OUT W H                   a noisy RGB PNG
  stamp_fixtures.py pixels FILE                   SHA-256 of the decoded RGB pixels
  stamp_fixtures.py bigpng OUT MIB                a PNG of about MIB MiB, written row block by row block
  stamp_fixtures.py exclusion FILE START          sets the data hash exclusion's start in a stamped file, in place
"""
import datetime
import hashlib
import sys
import zlib

import numpy as np
from PIL import Image


def cert(seed_hex):
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization  # noqa: F401
    from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
    from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

    key = Ed25519PrivateKey.from_private_bytes(bytes.fromhex(seed_hex))
    name = x509.Name([x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Kestrin Tests"),
                      x509.NameAttribute(NameOID.COMMON_NAME, "Stamping test key")])
    now = datetime.datetime.now(datetime.timezone.utc)
    pub = key.public_key()
    c = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(pub)
         .serial_number(x509.random_serial_number())
         .not_valid_before(now - datetime.timedelta(days=1))
         .not_valid_after(now + datetime.timedelta(days=3650))
         .add_extension(x509.KeyUsage(True, False, False, False, False, False, False, False, False), critical=True)
         .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.EMAIL_PROTECTION]), critical=False)
         .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(pub), critical=False)
         .sign(key, None))
    sys.stdout.write(c.public_bytes(serialization.Encoding.PEM).decode())


def noise(w, h, seed=7):
    base = np.random.default_rng(seed).integers(0, 256, size=(h, w, 3), dtype=np.uint8)
    return Image.fromarray(base, "RGB")


def jpeg(out, w, h, with_exif=False):
    img = noise(w, h)
    kw = {"quality": 90}
    if with_exif:
        exif = Image.Exif()
        exif[0x010F] = "Kestrin Camera"  # Make
        exif[0x0110] = "Model 1"  # Model
        exif[0x0132] = "2026:01:02 03:04:05"  # DateTime
        kw["exif"] = exif.tobytes()
    img.save(out, "JPEG", **kw)


def png(out, w, h):
    noise(w, h).save(out, "PNG")


def pixels(path):
    with Image.open(path) as img:
        img.load()
        print(hashlib.sha256(img.convert("RGB").tobytes()).hexdigest())


def chunk(f, kind, data):
    f.write(len(data).to_bytes(4, "big") + kind + data)
    f.write(zlib.crc32(kind + data).to_bytes(4, "big"))


def bigpng(out, mib):
    # Incompressible rows, streamed, so that the file is about mib MiB.
    w = 4096
    h = max(1, mib * 1024 * 1024 // (w * 3))
    rng = np.random.default_rng(3)
    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        chunk(f, b"IHDR", w.to_bytes(4, "big") + h.to_bytes(4, "big") + bytes([8, 2, 0, 0, 0]))
        comp = zlib.compressobj(1)
        for y in range(0, h, 256):
            n = min(256, h - y)
            rows = rng.integers(0, 256, size=(n, w * 3 + 1), dtype=np.uint8)
            rows[:, 0] = 0
            data = comp.compress(rows.tobytes())
            if data:
                chunk(f, b"IDAT", data)
        chunk(f, b"IDAT", comp.flush())
        chunk(f, b"IEND", b"")


def exclusion(path, start):
    # The exclusion's "start" number is written as a 64-bit CBOR integer; the assertion's "pad"
    # byte string gives up the room it needs, so that no length around them changes.
    with open(path, "rb") as f:
        b = bytearray(f.read())
    key = b"\x65start"
    at = b.find(key)
    assert at >= 0 and b.find(key, at + 1) < 0, "one data hash exclusion expected"
    num = at + len(key)
    assert b[num] >> 5 == 0, "start is not an unsigned integer"
    ai = b[num] & 31
    old_len = 1 if ai < 24 else 1 + (1 << (ai - 24))
    new = b"\x1b" + start.to_bytes(8, "big")
    pad = b.find(b"\x63pad", num) + 4
    assert pad > 3 and b[pad] >> 5 == 2, "pad byte string expected"
    ai = b[pad] & 31
    head, n = (1, ai) if ai < 24 else (2, b[pad + 1])
    room = head + n - (len(new) - old_len)
    n2 = room - 1 if room - 1 < 24 else room - 2
    item = (bytes([0x40 + n2]) if n2 < 24 else bytes([0x58, n2])) + bytes(n2)
    assert n2 >= 0 and len(item) == room, "pad cannot absorb the change"
    b[pad:pad + head + n] = item
    b[num:num + old_len] = new
    with open(path, "wb") as f:
        f.write(b)


if __name__ == "__main__":
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "cert":
        cert(args[0])
    elif cmd == "jpeg":
        jpeg(args[0], int(args[1]), int(args[2]), len(args) > 3 and args[3] == "exif")
    elif cmd == "png":
        png(args[0], int(args[1]), int(args[2]))
    elif cmd == "pixels":
        pixels(args[0])
    elif cmd == "bigpng":
        bigpng(args[0], int(args[1]))
    elif cmd == "exclusion":
        exclusion(args[0], int(args[1]))
    else:
        sys.exit("unknown command " + cmd)
