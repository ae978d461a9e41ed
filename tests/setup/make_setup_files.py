"""Files that the setup tests serve, made with Debian's python3-onnx and zipfile.

  make_setup_files.py models OUTDIR
      cf.onnx, vav.onnx (pixel_values [1, 3, S, S]) and audio.onnx (input_values [1, N]),
      each answering the constant logits [[0.0, 1.0]]
  make_setup_files.py zip OUT.zip NAME=SOURCE ...
      a deflated ZIP with one entry per argument, in order; SOURCE is a file path,
      "text:..." for literal text, or "zeros:N" for N zero bytes
"""
import sys
import zipfile

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper


def const_model(path, input_info, input_name):
    vals = np.array([[0.0, 1.0]], dtype=np.float32)
    nodes = [
        helper.make_node("ReduceMean", [input_name], ["m"], keepdims=0),
        helper.make_node("Mul", ["m", "zero"], ["z"]),
        helper.make_node("Add", ["vals", "z"], ["logits"]),
    ]
    inits = [numpy_helper.from_array(vals, "vals"), numpy_helper.from_array(np.array(0, np.float32), "zero")]
    out = helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, 2])
    graph = helper.make_graph(nodes, "g", [input_info], [out], initializer=inits)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)], producer_name="kestrin-tests")
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, path)


def models(outdir):
    for name, side in (("cf", 224), ("vav", 256)):
        info = helper.make_tensor_value_info("pixel_values", TensorProto.FLOAT, [1, 3, side, side])
        const_model("%s/%s.onnx" % (outdir, name), info, "pixel_values")
    info = helper.make_tensor_value_info("input_values", TensorProto.FLOAT, [1, "num_samples"])
    const_model(outdir + "/audio.onnx", info, "input_values")


def make_zip(out, entries):
    with zipfile.ZipFile(out, "w", compression=zipfile.ZIP_DEFLATED) as z:
        for entry in entries:
            name, _, source = entry.partition("=")
            if source.startswith("text:"):
                data = source[5:].encode()
            elif source.startswith("zeros:"):
                data = bytes(int(source[6:]))
            else:
                with open(source, "rb") as f:
                    data = f.read()
            z.writestr(zipfile.ZipInfo(name, (2026, 1, 1, 0, 0, 0)), data, compress_type=zipfile.ZIP_DEFLATED)


if sys.argv[1] == "models":
    models(sys.argv[2])
elif sys.argv[1] == "zip":
    make_zip(sys.argv[2], sys.argv[3:])
else:
    raise SystemExit("unknown command " + sys.argv[1])
