"""Test models for the model runner, made with python3-onnx at opset 17.

  make_models.py OUTDIR NAME[=ARGS] ...

Models (input names and shapes of the real detectors):
  echo_cf / echo_ruvo       output 0 is the flattened input, so a test sees exactly what was fed
  const_cf=L                output 0 is [[L]] (depends on the input only through 0 * mean)
  const_ruvo=A,B            output 0 is [[A, B]]
  dot_cf=SEED / dot_ruvo=SEED   output 0 is [[x . W]] ([[x . W, 0]] for ruvo), W random from SEED;
                            W is written as NAME.w.npy for the test's own computation
  audio_stats               input_values [1, N]: output 0 is [[sum, sum of squares, N, zeros]]
  audio_const=A,B           output 0 is [[A, B]]
  audio_probe               input_values [1, N]: output 0 is [[N, zeros, first, last, sum]]
  slow_audio=K              audio_stats after K large matrix products (seconds of work)
  int64_cf                  output 0 is an int64 tensor
  empty_cf / empty_ruvo     output 0 has no elements
  nan_cf                    output 0 is [[NaN]]
  wrong_input_cf            the input is named "images"
  garbage                   a file of bytes that is not a model
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 17


def image_input(side, name="pixel_values"):
    return helper.make_tensor_value_info(name, TensorProto.FLOAT, [1, 3, side, side])


def audio_input():
    return helper.make_tensor_value_info("input_values", TensorProto.FLOAT, [1, "num_samples"])


def save(path, nodes, inputs, outputs, inits=()):
    graph = helper.make_graph(nodes, "g", inputs, outputs, initializer=list(inits))
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)], producer_name="kestrin-tests")
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, path)


def out(name="logits", dtype=TensorProto.FLOAT, shape=None):
    return helper.make_tensor_value_info(name, dtype, shape)


def const_model(path, side, values, input_name="pixel_values"):
    vals = np.array([values], dtype=np.float32)
    nodes = [
        helper.make_node("ReduceMean", [input_name], ["m"], keepdims=0),
        helper.make_node("Mul", ["m", "zero"], ["z"]),
        helper.make_node("Add", ["vals", "z"], ["logits"]),
    ]
    inits = [numpy_helper.from_array(vals, "vals"), numpy_helper.from_array(np.array(0, np.float32), "zero")]
    inp = image_input(side, input_name) if side else audio_input()
    save(path, nodes, [inp], [out(shape=[1, len(values)])], inits)


def echo_model(path, side):
    nodes = [helper.make_node("Flatten", ["pixel_values"], ["logits"], axis=1)]
    save(path, nodes, [image_input(side)], [out(shape=[1, 3 * side * side])])


def dot_model(path, side, seed, columns):
    n = 3 * side * side
    w = np.zeros((n, columns), np.float32)
    w[:, 0] = np.random.default_rng(seed).standard_normal(n).astype(np.float32) / np.float32(np.sqrt(n))
    np.save(path + ".w.npy", w[:, 0])
    nodes = [
        helper.make_node("Flatten", ["pixel_values"], ["f"], axis=1),
        helper.make_node("MatMul", ["f", "w"], ["logits"]),
    ]
    save(path, nodes, [image_input(side)], [out(shape=[1, columns])], [numpy_helper.from_array(w, "w")])


def audio_stats_nodes(src):
    return [
        helper.make_node("ReduceSum", [src], ["s"], keepdims=1, noop_with_empty_axes=0),
        helper.make_node("Mul", [src, src], ["sq"]),
        helper.make_node("ReduceSum", ["sq"], ["ss"], keepdims=1),
        helper.make_node("Size", [src], ["n64"]),
        helper.make_node("Cast", ["n64"], ["nf"], to=TensorProto.FLOAT),
        helper.make_node("Reshape", ["nf", "one_one"], ["n"]),
        helper.make_node("Equal", [src, "zero"], ["isz"]),
        helper.make_node("Cast", ["isz"], ["iszf"], to=TensorProto.FLOAT),
        helper.make_node("ReduceSum", ["iszf"], ["zeros"], keepdims=1),
        helper.make_node("Concat", ["s", "ss", "n", "zeros"], ["logits"], axis=1),
    ]


def audio_stats_inits():
    return [numpy_helper.from_array(np.array([1, 1], np.int64), "one_one"),
            numpy_helper.from_array(np.array(0, np.float32), "zero")]


def audio_stats(path):
    save(path, audio_stats_nodes("input_values"), [audio_input()], [out(shape=[1, 4])], audio_stats_inits())


def audio_probe(path):
    ends = np.iinfo(np.int64).max
    nodes = audio_stats_nodes("input_values")[:-1] + [
        helper.make_node("Slice", ["input_values", "first_s", "first_e", "axis1"], ["first"]),
        helper.make_node("Slice", ["input_values", "last_s", "last_e", "axis1"], ["last"]),
        helper.make_node("Concat", ["n", "zeros", "first", "last", "s"], ["logits"], axis=1),
    ]
    inits = audio_stats_inits() + [numpy_helper.from_array(np.array([v], np.int64), name) for name, v in
                                   (("first_s", 0), ("first_e", 1), ("last_s", -1), ("last_e", ends), ("axis1", 1))]
    save(path, nodes, [audio_input()], [out(shape=[1, 5])], inits)


def slow_audio(path, k):
    side = 1024
    m = (np.random.default_rng(3).standard_normal((side, side)).astype(np.float32) / np.float32(side))
    nodes = []
    prev = "m0"
    for i in range(k):
        nodes.append(helper.make_node("MatMul", [prev, "m"], [f"p{i}"]))
        prev = f"p{i}"
    nodes += [
        helper.make_node("ReduceSum", [prev], ["busy"], keepdims=0),
        helper.make_node("Mul", ["busy", "zero"], ["nothing"]),
        helper.make_node("Add", ["input_values", "nothing"], ["x"]),
    ]
    nodes += audio_stats_nodes("x")
    inits = audio_stats_inits() + [numpy_helper.from_array(m, "m"), numpy_helper.from_array(m, "m0")]
    save(path, nodes, [audio_input()], [out(shape=[1, 4])], inits)


def int64_model(path, side):
    nodes = [
        helper.make_node("ReduceMean", ["pixel_values"], ["m"], keepdims=0),
        helper.make_node("Cast", ["m"], ["c"], to=TensorProto.INT64),
        helper.make_node("Reshape", ["c", "shape"], ["logits"]),
    ]
    save(path, nodes, [image_input(side)], [out(dtype=TensorProto.INT64, shape=[1, 1])],
         [numpy_helper.from_array(np.array([1, 1], np.int64), "shape")])


def empty_model(path, side):
    nodes = [
        helper.make_node("Flatten", ["pixel_values"], ["f"], axis=1),
        helper.make_node("Slice", ["f", "starts", "ends", "axes"], ["logits"]),
    ]
    inits = [numpy_helper.from_array(np.array([0], np.int64), n) for n in ("starts", "ends")]
    inits.append(numpy_helper.from_array(np.array([1], np.int64), "axes"))
    save(path, nodes, [image_input(side)], [out(shape=[1, 0])], inits)


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    for spec in sys.argv[2:]:
        name, _, arg = spec.partition("=")
        path = os.path.join(outdir, name + ".onnx")
        if name == "echo_cf":
            echo_model(path, 384)
        elif name == "echo_ruvo":
            echo_model(path, 256)
        elif name.startswith("const_cf"):
            const_model(path, 384, [float(arg)])
        elif name.startswith("const_ruvo"):
            const_model(path, 256, [float(v) for v in arg.split(",")])
        elif name == "dot_cf":
            dot_model(path, 384, int(arg), 1)
        elif name == "dot_ruvo":
            dot_model(path, 256, int(arg), 2)
        elif name == "audio_stats":
            audio_stats(path)
        elif name.startswith("audio_const"):
            const_model(path, 0, [float(v) for v in arg.split(",")], "input_values")
        elif name == "audio_probe":
            audio_probe(path)
        elif name == "slow_audio":
            slow_audio(path, int(arg))
        elif name == "int64_cf":
            int64_model(path, 384)
        elif name == "empty_cf":
            empty_model(path, 384)
        elif name == "empty_ruvo":
            empty_model(path, 256)
        elif name == "nan_cf":
            const_model(path, 384, [float("nan")])
        elif name == "wrong_input_cf":
            const_model(path, 384, [0.0], "images")
        elif name == "garbage":
            with open(path, "wb") as f:
                f.write(bytes(range(256)) * 4)
        else:
            raise SystemExit("unknown model " + name)


if __name__ == "__main__":
    main()
