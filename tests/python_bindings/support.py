"""Shared fixtures of the Python suite: the public vectors and the value classes' table."""

import os
from collections import namedtuple

from quorvantis import Ciphertext, PublicKey, SecretKey

ValueClass = namedtuple("ValueClass", "cls length size_error noun")

VALUE_CLASSES = (
    ValueClass(PublicKey, 1184, "Invalid public key size", "public key"),
    ValueClass(SecretKey, 2400, "Invalid secret key size", "secret key"),
    ValueClass(Ciphertext, 1088, "Invalid ciphertext size", "ciphertext"),
)

SEED = bytes(range(32))
COINS = bytes(range(32, 64))


class BytesSubclass(bytes):
    """Accepted wherever bytes are."""


class Holder:
    class Nested:
        """Its __qualname__ (Holder.Nested) differs from its __name__."""


def vector_file(relative):
    """The path of a public vector file, or None when the vectors are not there; where
    oracles are required (QV_REQUIRE_ORACLES=1), a missing file is an error instead."""
    folder = os.environ.get("QV_VECTORS_DIR")
    path = os.path.join(folder, relative) if folder else None
    if path and os.path.isfile(path):
        return path
    if os.environ.get("QV_REQUIRE_ORACLES") == "1":
        raise FileNotFoundError("public test vectors not found: %s (QV_REQUIRE_ORACLES is on)" % relative)
    return None


def read_vector_blocks(path):
    """Blocks of `name = hex` lines separated by blank lines, as dicts of bytes."""
    blocks, block = [], {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.strip()
            if not line:
                if block:
                    blocks.append(block)
                block = {}
                continue
            name, _, value = line.partition(" = ")
            block[name] = bytes.fromhex(value)
    if block:
        blocks.append(block)
    return blocks
