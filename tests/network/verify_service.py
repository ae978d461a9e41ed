"""Fake verification network service for the publishing and handle tests.

usage: verify_service.py SCRIPT.json LOG.jsonl

Every POST to /publish or /handles is checked on its own: the body must be compact JSON with
the keys in their order and no key twice; the signed payload is rebuilt from the fields and the
Ed25519 signature over its SHA-256 is verified with python3-cryptography; a record's id must be
SHA-256(fingerprint bytes || key bytes). The outcome is appended to LOG as one JSON line:
path, method, header names, content_type, body, valid, problem, payload_hex.

SCRIPT: {"/publish": [STEP, ...], "/handles": [...]}; each request to a path takes the next
step, the last one repeats, and a path without steps gets {"status": 200}. A STEP is
  {"status": N}                 the status with the default reply body
  {"status": N, "body": TEXT}   the status with TEXT ("$ID" and "$HANDLE" are replaced)
  {"close": true}               the connection is closed without a reply
The file is read again for every request.
"""
import hashlib
import json
import re
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey

SCRIPT_PATH, LOG_PATH = sys.argv[1], sys.argv[2]
LOCK = threading.Lock()
COUNTS = {}
SEP = "\x1e"
HEX64 = re.compile(r"^[0-9a-f]{64}$")
HEX128 = re.compile(r"^[0-9a-f]{128}$")
UTC_SECONDS = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
VERDICTS = {"likely_ai", "likely_authentic", "inconclusive", "leans_ai", "leans_authentic", "partial_ai"}
KINDS = {"", "confirm", "correct_to_ai", "correct_to_authentic", "annotate"}
RECORD_KEYS = ["v", "id", "content_hash", "verdict", "model_verdict", "attested", "attestation_kind",
               "analysis_model", "analyzed_at", "signer_public_key", "signature"]
CLAIM_KEYS = ["v", "handle", "public_key", "claimed_at", "signature"]


class Problem(Exception):
    pass


def pairs_no_duplicates(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise Problem("a key appears twice")
    return dict(pairs)


def check_signature(public_hex, payload, signature_hex):
    if not HEX128.match(signature_hex):
        raise Problem("signature is not 128 lower-case hex digits")
    key = Ed25519PublicKey.from_public_bytes(bytes.fromhex(public_hex))
    try:
        key.verify(bytes.fromhex(signature_hex), hashlib.sha256(payload).digest())
    except InvalidSignature:
        raise Problem("signature does not verify")


def check_record(obj):
    keys = list(obj.keys())
    if keys not in (RECORD_KEYS, RECORD_KEYS + ["holder_id"]):
        raise Problem("keys are %r" % keys)
    if type(obj["v"]) is not int or obj["v"] != 1 or type(obj["attested"]) is not bool:
        raise Problem("v or attested has the wrong type")
    pk = obj["signer_public_key"]
    expected_id = hashlib.sha256(bytes.fromhex(obj["content_hash"]) + bytes.fromhex(pk)).hexdigest()
    if obj["id"] != expected_id:
        raise Problem("id is not SHA-256(fingerprint || key)")
    if obj["verdict"] not in VERDICTS or obj["model_verdict"] not in VERDICTS:
        raise Problem("unknown verdict name")
    if obj["attestation_kind"] not in KINDS or (obj["attestation_kind"] == "") == obj["attested"]:
        raise Problem("attestation_kind does not fit attested")
    if not UTC_SECONDS.match(obj["analyzed_at"]):
        raise Problem("analyzed_at is not whole seconds in UTC")
    fields = ["1", obj["id"], obj["content_hash"], obj["verdict"], obj["model_verdict"],
              "true" if obj["attested"] else "false", obj["attestation_kind"], obj["analysis_model"],
              obj["analyzed_at"], pk]
    payload = SEP.join(fields).encode()
    check_signature(pk, payload, obj["signature"])
    return payload


def check_claim(obj):
    if list(obj.keys()) != CLAIM_KEYS:
        raise Problem("keys are %r" % list(obj.keys()))
    if type(obj["v"]) is not int or obj["v"] != 1:
        raise Problem("v has the wrong type")
    if not UTC_SECONDS.match(obj["claimed_at"]):
        raise Problem("claimed_at is not whole seconds in UTC")
    payload = SEP.join(["1", obj["handle"], obj["public_key"], obj["claimed_at"]]).encode()
    check_signature(obj["public_key"], payload, obj["signature"])
    return payload


def default_body(path, obj):
    if path == "/publish":
        rid = obj.get("id", "")[:16] if isinstance(obj, dict) else ""
        return json.dumps({"id": "rec-" + rid, "url": "https://verify.kestrin.eu/r/" + rid, "stored": True})
    handle = obj.get("handle", "") if isinstance(obj, dict) else ""
    return json.dumps({"handle": handle, "url": "https://verify.kestrin.eu/@" + handle,
                       "claimed_at": obj.get("claimed_at", "") if isinstance(obj, dict) else ""})


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        raw = self.rfile.read(length)
        entry = {"path": self.path, "method": "POST", "headers": sorted(k.lower() for k in self.headers.keys()),
                 "content_type": self.headers.get("Content-Type"), "body": raw.decode("utf-8", "replace"),
                 "valid": False, "problem": "", "payload_hex": ""}
        obj = None
        try:
            text = raw.decode("utf-8")
            obj = json.loads(text, object_pairs_hook=pairs_no_duplicates)
            if json.dumps(obj, separators=(",", ":"), ensure_ascii=False) != text:
                raise Problem("the body is not compact JSON")
            if self.path == "/publish":
                payload = check_record(obj)
            elif self.path == "/handles":
                payload = check_claim(obj)
            else:
                raise Problem("unknown path")
            entry["valid"] = True
            entry["payload_hex"] = payload.hex()
        except (Problem, ValueError, KeyError, TypeError) as e:
            entry["problem"] = str(e) or type(e).__name__
        with LOCK:
            with open(LOG_PATH, "a") as log:
                log.write(json.dumps(entry) + "\n")
            with open(SCRIPT_PATH) as f:
                steps = json.load(f).get(self.path) or [{"status": 200}]
            n = COUNTS.get(self.path, 0)
            COUNTS[self.path] = n + 1
            step = steps[min(n, len(steps) - 1)]

        if step.get("close"):
            self.close_connection = True
            self.connection.close()
            return
        status = step["status"]
        if "body" in step:
            body = step["body"]
            if isinstance(obj, dict):
                body = body.replace("$ID", str(obj.get("id", ""))).replace("$HANDLE", str(obj.get("handle", "")))
        else:
            body = default_body(self.path, obj) if 200 <= status <= 299 else ""
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
