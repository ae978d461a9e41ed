"""Synthetic detectors for bench/media_analysis.

  media_analysis.py models OUTDIR   cf.int8.onnx and vav.int8.onnx (as bench/image_analysis.py makes
                                    them) and audio.onnx: a float32 model of the real audio
                                    detector's file size and input: a 1-D convolutional feature
                                    encoder (7 layers, 512 channels, 320x down), a grouped
                                    positional convolution and 12 transformer blocks of width 768
                                    over its frames, giving [1, 2] logits

Run with /usr/bin/python3 (Debian's numpy and onnx).
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import image_analysis  # noqa: E402


def audio_model(path):
    import onnx
    from onnx import TensorProto, helper
    g = image_analysis.Graph(21)

    def weight(shape, fan_in):
        return g.init((g.rng.standard_normal(shape, dtype=np.float32) / np.sqrt(fan_in)).astype(np.float32))

    def linear(x, d_in, d_out):
        y = g.node("MatMul", [x, weight((d_in, d_out), d_in)])
        return g.node("Add", [y, g.init(np.zeros(d_out, np.float32), "b")])

    x = g.node("Unsqueeze", ["input_values", g.init(np.array([1], np.int64), "axes")])  # [1, 1, N]
    channels = 1
    for kernel, stride in [(10, 5), (3, 2), (3, 2), (3, 2), (3, 2), (2, 2), (2, 2)]:
        x = g.node("Conv", [x, weight((512, channels, kernel), channels * kernel)], kernel_shape=[kernel],
                   strides=[stride])
        x = g.node("Relu", [x])
        channels = 512
    t = g.node("Transpose", [x], perm=[0, 2, 1])  # [1, T, 512]
    t = g.node("Reshape", [t, g.init(np.array([-1, 512], np.int64), "shape")])
    d = 768
    t = linear(g.norm(t, 512), 512, d)
    # Positional convolution over the frames: 16 groups, kernel 128.
    c = g.node("Unsqueeze", [g.node("Transpose", [t], perm=[1, 0]), g.init(np.array([0], np.int64), "axes")])
    c = g.node("Conv", [c, weight((d, d // 16, 128), d // 16 * 128)], kernel_shape=[128], group=16, pads=[64, 63])
    c = g.node("Transpose", [g.node("Squeeze", [g.node("Relu", [c]), g.init(np.array([0], np.int64), "axes")])],
               perm=[1, 0])
    t = g.node("Add", [t, c])
    scale = g.init(np.array(1.0 / np.sqrt(d), np.float32), "s")
    for _ in range(12):
        h = g.norm(t, d)
        q, k, v = linear(h, d, d), linear(h, d, d), linear(h, d, d)
        a = g.node("Softmax", [g.node("Mul", [g.node("MatMul", [q, g.node("Transpose", [k], perm=[1, 0])]), scale])],
                   axis=-1)
        t = g.node("Add", [t, linear(g.node("MatMul", [a, v]), d, d)])
        h = g.node("Relu", [linear(g.norm(t, d), d, 4 * d)])
        t = g.node("Add", [t, linear(h, 4 * d, d)])
    m = g.node("ReduceMean", [linear(g.norm(t, d), d, 256)], axes=[0], keepdims=1)
    g.node("MatMul", [m, weight((256, 2), 256)], out="logits")
    graph = helper.make_graph(
        g.nodes, "bench", [helper.make_tensor_value_info("input_values", TensorProto.FLOAT, [1, "num_samples"])],
        [helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, 2])], initializer=g.inits)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)], producer_name="kestrin-bench")
    model.ir_version = 8
    onnx.save(model, path)


if __name__ == "__main__":
    cmd, out = sys.argv[1], sys.argv[2]
    if cmd == "models":
        image_analysis.models(out)
        audio_model(os.path.join(out, "audio.onnx"))
    else:
        raise SystemExit("unknown command " + cmd)
