#!/usr/bin/env python3
"""Writes VLMDRVXK.DAT with the sample model's TEST keys.

Every key is the SHA-256 of a fixed label, so the values are reproducible and
plainly not product keys. Run from this folder: python3 make-test-keys.py
"""
import hashlib


def hex_bytes(label, n):
    out = b""
    i = 0
    while len(out) < n:
        out += hashlib.sha256(f"VLM cipher TEST key {label} {i}".encode()).digest()
        i += 1
    return out[:n].hex().upper()


def permutation(label, n):
    items = list(range(n))
    stream = hashlib.sha256(f"VLM cipher TEST order {label}".encode()).digest()
    k = 0
    for i in range(n - 1, 0, -1):
        if k >= len(stream):
            stream += hashlib.sha256(stream).digest()
        j = stream[k] % (i + 1)
        k += 1
        items[i], items[j] = items[j], items[i]
    return items


HEADER = """# VLMDRVXK.DAT: the cipher keys of the driver (format: models/keys/README.md).
#
# TEST KEYS ONLY. Every key below is a pseudo-random test value made by
# models/keys/make-test-keys.py (SHA-256 of a fixed label); none of them is a
# product key. A product build replaces this file with the maker's key set.
# The default key text keeps its specified value.

VLMDRVXK 1

# Material of the AES cipher when a printer has no key text of its own.
default-key-text 58204719363058142796

# Working byte i of a prepared key is stored byte N (the i-th number)."""

# Key ids with several sub-ids exercise the sub-id walk.
DES_ROWS = [(1, 0), (1, 1), (1, 2), (1, 3), (2, 0), (2, 1), (3, 0), (3, 5), (3, 7), (4, 0),
            (5, 0), (6, 0), (7, 0), (8, 0), (9, 0), (10, 0), (11, 0), (12, 0), (16, 0), (32, 0)]


def main():
    lines = [HEADER]
    lines.append("des-order " + " ".join(map(str, permutation("des", 8))))
    lines.append("aes-order " + " ".join(map(str, permutation("aes", 20))))
    lines.append("")
    lines.append("# DES key table: des KEYID SUBID KEY(16 hex digits); at most 20 rows,")
    lines.append("# then the default key that an unknown key id or sub-id selects.")
    for key_id, sub_id in DES_ROWS:
        lines.append(f"des {key_id} {sub_id} {hex_bytes(f'des {key_id} {sub_id}', 8)}")
    lines.append(f"des-default {hex_bytes('des default', 8)}")
    lines.append("")
    lines.append("# AES key-material table: aes KEYID SUBID MATERIAL(40 hex digits); at most")
    lines.append("# 111 rows, then the default material.")
    for key_id in range(1, 112):
        lines.append(f"aes {key_id} 0 {hex_bytes(f'aes {key_id} 0', 20)}")
    lines.append(f"aes-default {hex_bytes('aes default', 20)}")
    with open("VLMDRVXK.DAT", "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
