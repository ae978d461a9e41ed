"""Fixtures and the Pillow side of bench/image_analysis.

  image_analysis.py images OUTDIR          photo24mp.jpg (6000 x 4000) and photo1mp.png (1224 x 817)
  image_analysis.py models OUTDIR          cf.int8.onnx and vav.int8.onnx: synthetic int8 models of the
                                           real detectors' file sizes, input names and shapes
  image_analysis.py pillow IMAGE OUTDIR N  times Pillow's decode and both detector inputs N times;
                                           prints the best and median seconds of each step and writes
                                           the inputs as cf.f32 and vav.f32

Run with /usr/bin/python3 (Debian's numpy, Pillow and onnx).
"""
import os
import sys
import time

import numpy as np


def photo(w, h, seed):
    """Smooth shapes with fine grain, so the JPEG is about as dense as a real photograph."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:h, 0:w].astype(np.float32)
    img = np.empty((h, w, 3), np.float32)
    for c in range(3):
        f = 0.0
        for _ in range(6):
            fx, fy, ph = rng.uniform(0.5, 12.0), rng.uniform(0.5, 12.0), rng.uniform(0, 6.28)
            f = f + np.sin(x * fx / w * 6.28 + ph) * np.cos(y * fy / h * 6.28 + ph)
        img[:, :, c] = 128 + 18 * f
    img += rng.normal(0, 9, size=(h, w, 1)).astype(np.float32)
    return np.clip(img, 0, 255).astype(np.uint8)


def images(out):
    from PIL import Image
    Image.fromarray(photo(6000, 4000, 1)).save(os.path.join(out, "photo24mp.jpg"), quality=92)
    Image.fromarray(photo(1224, 817, 2)).save(os.path.join(out, "photo1mp.png"))


# --- synthetic models -----------------------------------------------------------------------

class Graph:
    def __init__(self, seed):
        self.nodes, self.inits, self.n = [], [], 0
        self.rng = np.random.default_rng(seed)

    def name(self, base):
        self.n += 1
        return f"{base}{self.n}"

    def init(self, arr, base="w"):
        from onnx import numpy_helper
        n = self.name(base)
        self.inits.append(numpy_helper.from_array(arr, n))
        return n

    def node(self, op, inputs, outputs=1, out=None, **attrs):
        from onnx import helper
        outs = [out] if out else [self.name(op.lower()) for _ in range(outputs)]
        self.nodes.append(helper.make_node(op, inputs, outs, **attrs))
        return outs[0] if outputs == 1 else outs

    def qlinear(self, x, d_in, d_out):
        """A dynamically quantised linear layer, as int8 exports make it."""
        w = self.rng.integers(-127, 128, size=(d_in, d_out), dtype=np.int8)
        scale = np.float32(1.0 / (64.0 * np.sqrt(d_in)))
        xq, xs, xz = self.node("DynamicQuantizeLinear", [x], outputs=3)
        acc = self.node("MatMulInteger", [xq, self.init(w), xz])
        accf = self.node("Cast", [acc], to=1)
        s = self.node("Mul", [xs, self.init(scale, "s")])
        return self.node("Mul", [accf, s])

    def norm(self, x, d):
        return self.node("LayerNormalization", [x, self.init(np.ones(d, np.float32), "g"),
                                                self.init(np.zeros(d, np.float32), "b")], axis=-1)

    def block(self, x, d, hidden):
        h = self.qlinear(self.norm(x, d), d, hidden)
        h = self.node("Relu", [h])
        h = self.qlinear(h, hidden, d)
        return self.node("Add", [x, h])

    def tokens(self, nchw, d):
        # [1, d, H, W] -> [H*W, d]
        t = self.node("Transpose", [nchw], perm=[0, 2, 3, 1])
        return self.node("Reshape", [t, self.init(np.array([-1, d], np.int64), "shape")])

    def patch_embed(self, x, patch, d):
        w = (self.rng.standard_normal((d, 3, patch, patch)) / (patch * np.sqrt(3))).astype(np.float32)
        return self.node("Conv", [x, self.init(w)], kernel_shape=[patch, patch], strides=[patch, patch])

    def head(self, t, d, classes):
        m = self.node("ReduceMean", [t], axes=[0], keepdims=1)
        w = (self.rng.standard_normal((d, classes)) / np.sqrt(d)).astype(np.float32)
        return self.node("MatMul", [self.norm(m, d), self.init(w)], out="logits")


def save(g, side, classes, path):
    import onnx
    from onnx import TensorProto, helper
    graph = helper.make_graph(
        g.nodes, "bench", [helper.make_tensor_value_info("pixel_values", TensorProto.FLOAT, [1, 3, side, side])],
        [helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, classes])], initializer=g.inits)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)], producer_name="kestrin-bench")
    model.ir_version = 8
    onnx.save(model, path)


def cf_model(path):
    """A ViT-like encoder over 16-pixel patches of a 384 x 384 input: 576 tokens of width 384."""
    d = 384
    g = Graph(11)
    t = g.tokens(g.patch_embed("pixel_values", 16, d), d)
    for _ in range(12):
        t = g.block(t, d, 6 * d + 48)
    g.head(t, d, 1)
    save(g, 384, 1, path)


def ruvo_model(path):
    """A four-stage pyramid over 4-pixel patches of a 256 x 256 input (4096, 1024, 256 and 64
    tokens of widths 192 to 1536), each stage after the first opened by merging 2 x 2 tokens."""
    g = Graph(12)
    widths, depths = [192, 384, 768, 1536], [2, 2, 18, 2]
    x = g.patch_embed("pixel_values", 4, widths[0])  # [1, 192, 64, 64]
    side = 64
    for s, (d, depth) in enumerate(zip(widths, depths)):
        if s:
            x = g.node("SpaceToDepth", [x], blocksize=2)  # [1, 4 * d_prev, side/2, side/2]
            side //= 2
            t = g.qlinear(g.tokens(x, 4 * widths[s - 1]), 4 * widths[s - 1], d)
        else:
            t = g.tokens(x, d)
        for _ in range(depth):
            t = g.block(t, d, 6 * d + 104)
        if s + 1 < len(widths):
            # back to [1, d, side, side] for the next merge
            r = g.node("Reshape", [t, g.init(np.array([1, side, side, d], np.int64), "shape")])
            x = g.node("Transpose", [r], perm=[0, 3, 1, 2])
    g.head(t, widths[-1], 2)
    save(g, 256, 2, path)


def models(out):
    cf_model(os.path.join(out, "cf.int8.onnx"))
    ruvo_model(os.path.join(out, "vav.int8.onnx"))


# --- Pillow timing --------------------------------------------------------------------------

CLIP = (np.array([0.48145466, 0.4578275, 0.40821073], np.float32), np.array([0.26862954, 0.26130258, 0.27577711], np.float32))
IMAGENET = (np.array([0.485, 0.456, 0.406], np.float32), np.array([0.229, 0.224, 0.225], np.float32))


def nchw(img, consts):
    a = np.asarray(img, dtype=np.uint8).astype(np.float32)
    mean, std = consts
    return np.ascontiguousarray(((a / np.float32(255) - mean) / std).transpose(2, 0, 1)[None])


def pillow(image, out, repeats):
    from PIL import Image
    times = {"decode": [], "cf": [], "vav": []}
    for _ in range(repeats):
        t0 = time.perf_counter()
        img = Image.open(image)
        img = img.convert("RGB")  # also forces the decode
        t1 = time.perf_counter()
        w, h = img.size
        nw, nh = (max(int(w * 440 / h), 440), 440) if w > h else (440, max(int(h * 440 / w), 440))
        left, top = (nw - 384) // 2, (nh - 384) // 2
        cf = nchw(img.resize((nw, nh), Image.BICUBIC).crop((left, top, left + 384, top + 384)), CLIP)
        t2 = time.perf_counter()
        vav = nchw(img.resize((256, 256), Image.BICUBIC), IMAGENET)
        t3 = time.perf_counter()
        times["decode"].append(t1 - t0)
        times["cf"].append(t2 - t1)
        times["vav"].append(t3 - t2)
    cf.tofile(os.path.join(out, "cf.f32"))
    vav.tofile(os.path.join(out, "vav.f32"))
    total = [a + b + c for a, b, c in zip(times["decode"], times["cf"], times["vav"])]
    for k, v in list(times.items()) + [("total", total)]:
        print(f"{k} {min(v):.6f} {float(np.median(v)):.6f}")


if __name__ == "__main__":
    cmd, out = sys.argv[1], sys.argv[2]
    if cmd == "images":
        images(out)
    elif cmd == "models":
        models(out)
    elif cmd == "pillow":
        pillow(out, sys.argv[3], int(sys.argv[4]))
    else:
        raise SystemExit("unknown command " + cmd)
