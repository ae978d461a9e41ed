#!/usr/bin/python3
"""Writes a C++ source that defines one byte array per file.

usage: embed_files.py OUT.cpp NAMESPACE NAME=FILE...
Each NAME becomes `extern const unsigned char NAME[]` and `extern const std::size_t NAME_size`.
"""

import os
import sys


def main():
    out, namespace, pairs = sys.argv[1], sys.argv[2], sys.argv[3:]
    parts = ["// Generated at build time from resource files; do not edit.\n",
             "#include <cstddef>\n\n", f"namespace {namespace} {{\n"]
    for pair in pairs:
        name, path = pair.split("=", 1)
        with open(path, "rb") as f:
            data = f.read()
        if not data:
            sys.exit(f"embed_files: {path} is empty")
        parts.append(f"\nextern const unsigned char {name}[];\nextern const std::size_t {name}_size;\n")
        parts.append(f"alignas(16) const unsigned char {name}[] = {{\n")
        for i in range(0, len(data), 32):
            parts.append(",".join(str(b) for b in data[i:i + 32]) + ",\n")
        parts.append(f"}};\nconst std::size_t {name}_size = {len(data)};\n")
    parts.append(f"\n}}  // namespace {namespace}\n")
    tmp = out + ".tmp"
    with open(tmp, "w") as f:
        f.write("".join(parts))
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
