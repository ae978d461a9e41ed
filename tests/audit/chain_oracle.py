"""The evidence log's chain worked out from the stored rows and the byte layout alone.

Usage: chain_oracle.py AUDIT.DB [ENTRIES]

Prints "ok" when every chain hash is the SHA-256 of its row's fields in the documented layout,
the first entry has no previous hash, each later one names the chain hash of the entry before
it, and (when ENTRIES is given) the log holds that many entries; otherwise "bad" and the reasons.
"""

import datetime
import hashlib
import sqlite3
import struct
import sys


def nanoseconds(ts):
    base, _, frac = ts[:-6].partition('.')
    assert ts.endswith('+00:00'), ts
    dt = datetime.datetime.strptime(base, '%Y-%m-%dT%H:%M:%S').replace(tzinfo=datetime.timezone.utc)
    return int(dt.timestamp()) * 10**9 + (int(frac.ljust(9, '0')) if frac else 0)


def main():
    con = sqlite3.connect(sys.argv[1])
    bad = []
    rows = con.execute(
        "SELECT id, file_name, file_path, file_size, sha256, timestamp, prev_hash, chain_hash "
        "FROM audit_entries ORDER BY id").fetchall()
    before = None
    for (i, name, path, size, sha, ts, prev, chain) in rows:
        h = hashlib.sha256()
        h.update(struct.pack('<q', i)); h.update(name.encode()); h.update(path.encode())
        h.update(struct.pack('<q', size)); h.update(sha.encode()); h.update(struct.pack('<q', nanoseconds(ts)))
        if prev is not None:
            h.update(prev.encode())
        if h.hexdigest() != chain:
            bad.append('hash %d' % i)
        if prev != before:
            bad.append('link %d' % i)
        before = chain
    if len(sys.argv) > 2 and len(rows) != int(sys.argv[2]):
        bad.append('%d entries' % len(rows))
    print('ok' if not bad else 'bad %s' % ', '.join(bad[:10]))


main()
