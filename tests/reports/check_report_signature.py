#!/usr/bin/python3
"""Checks the printed signature of a saved report, independently of the program.

usage: check_report_signature.py REPORT.pdf
Reads the public key and the signature that the page prints (pdftotext), finds the signed
prefix (the file's first revision: up to the end-of-file marker after the cross-reference
table that the last trailer's /Prev names), and verifies Ed25519 over SHA-256 of that prefix
with Python's cryptography. Then changes single bytes of the prefix and verifies again.
Prints one JSON object.
"""

import hashlib
import json
import re
import subprocess
import sys

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey


def verifies(public_key, signature, data):
    try:
        public_key.verify(signature, hashlib.sha256(data).digest())
        return True
    except InvalidSignature:
        return False


def signed_prefix(data):
    start = data.rindex(b"startxref")
    last_xref = int(data[start + 9:].split()[0])
    trailer = data[last_xref:]
    m = re.search(rb"/Prev\s+(\d+)", trailer[:trailer.index(b"startxref")])
    if not m:
        return None
    prev = int(m.group(1))
    end = data.index(b"%%EOF", prev) + 5
    while end < len(data) and data[end:end + 1] in (b"\r", b"\n"):
        end += 1
    return data[:end]


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = f.read()
    text = subprocess.run(["pdftotext", "-layout", path, "-"], check=True, capture_output=True).stdout.decode()
    runs = re.findall(r"(?<![0-9a-f])[0-9a-f]{64}(?![0-9a-f])", text)
    out = {"hex_runs": len(runs)}
    prefix = signed_prefix(data)
    out["prefix_length"] = None if prefix is None else len(prefix)
    if len(runs) != 3 or prefix is None:
        out["valid"] = False
        print(json.dumps(out))
        return
    public_key_hex, signature_hex = runs[0], runs[1] + runs[2]
    key = Ed25519PublicKey.from_public_bytes(bytes.fromhex(public_key_hex))
    signature = bytes.fromhex(signature_hex)
    out["public_key"] = public_key_hex
    out["signature"] = signature_hex
    out["valid"] = verifies(key, signature, prefix)
    out["whole_file_valid"] = verifies(key, signature, data)
    tampered = []
    for at in (0, len(prefix) // 2, len(prefix) - 1):
        changed = bytearray(prefix)
        changed[at] ^= 0x01
        tampered.append(verifies(key, signature, bytes(changed)))
    out["tampered_valid"] = tampered
    print(json.dumps(out))


if __name__ == "__main__":
    main()
