// Media files made on the spot for the window tests, drawn with Debian's Python and PIL.

import { execFileSync } from 'node:child_process';

const PYTHON = '/usr/bin/python3';

// A small gradient image; the format follows the extension (PNG, JPEG, WebP).
export function makeImage(path, shade = 120) {
  execFileSync(PYTHON, ['-c', `import sys
from PIL import Image
img = Image.new('RGB', (64, 48))
for x in range(64):
    for y in range(48):
        img.putpixel((x, y), (x * 4, y * 5, int(sys.argv[2])))
img.save(sys.argv[1])`, path, String(shade)]);
}

// A small PNG with a colour gradient (so thumbnails are visible) from the base colour.
export function makePng(path, [r, g, b] = [40, 120, 200], size = [96, 64]) {
  execFileSync(PYTHON, ['-c', `import sys
from PIL import Image
w, h = ${size[0]}, ${size[1]}
img = Image.new('RGB', (w, h))
for x in range(w):
    for y in range(h):
        img.putpixel((x, y), ((${r} + x * 2) % 256, (${g} + y * 3) % 256, ${b}))
img.save(sys.argv[1])`, path]);
}

// A mono 16-bit PCM WAV: a sine tone of `seconds` at `rate` Hz.
export function makeWav(path, seconds = 3, rate = 16000) {
  execFileSync(PYTHON, ['-c', `import sys, wave, math, struct
rate, n = ${rate}, int(${rate} * ${seconds})
w = wave.open(sys.argv[1], 'wb')
w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
w.writeframes(b''.join(struct.pack('<h', int(9000 * math.sin(i * 440 * 2 * math.pi / rate))) for i in range(n)))
w.close()`, path]);
}

// A PNG of 13000 x 12900 pixels (a few MB, Paeth-filtered rows) that takes seconds to decode.
export function makeLargePng(path) {
  execFileSync(PYTHON, ['-c', `import struct, sys, zlib
w, h = 13000, 12900
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
z = zlib.compressobj(1)
row = b'\\x04' + bytes((x * 7) & 0xff for x in range(w * 3))
body = b''.join(z.compress(row) for _ in range(h)) + z.flush()
with open(sys.argv[1], 'wb') as f:
    f.write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)))
    f.write(chunk(b'IDAT', body) + chunk(b'IEND', b''))
`, path]);
}
