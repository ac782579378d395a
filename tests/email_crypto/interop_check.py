"""Sealed envelopes checked against pyca/cryptography, in both directions.

The envelope format is read and written here from its description alone, and every
primitive (ML-KEM-768 encapsulation and decapsulation, HKDF-SHA256, AES key wrap,
AES-256-GCM) comes from pyca, so a sealing that opens on the other side agrees with an
independent implementation byte for byte. Key generation stays on each side's own: the
draft-standard and final Kyber-768 key generations differ, their encapsulation and
decapsulation do not.

usage: interop_check.py LIBQUORVANTIS
"""

import ctypes
import os
import struct
import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import mlkem
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.hazmat.primitives.keywrap import aes_key_unwrap, aes_key_wrap

LABEL = b"QuorvantisEmailKEK_v1"
CASES = [(0, 0), (5, 3), (1000, 17), (70000, 0), (1, 4096)]  # (message, associated data) lengths


def kek(kem_ciphertext, shared_secret):
    return HKDF(hashes.SHA256(), 32, salt=kem_ciphertext[:32], info=LABEL).derive(shared_secret)


def parse(envelope):
    fields, at = [], 0
    for fixed in (None, None, 12, 16, None, None):
        if fixed is None:
            (length,) = struct.unpack_from(">I", envelope, at)
            at += 4
        else:
            length = fixed
        fields.append(envelope[at : at + length])
        at += length
    assert at == len(envelope), "envelope has trailing bytes"
    return fields


def encode(kem_ciphertext, wrapped_key, nonce, tag, aad, ciphertext):
    word = lambda b: struct.pack(">I", len(b)) + b
    return word(kem_ciphertext) + word(wrapped_key) + nonce + tag + word(aad) + word(ciphertext)


def load(path):
    lib = ctypes.CDLL(path)
    u8p, size = ctypes.c_char_p, ctypes.c_size_t
    for name in ("quorvantis_email_encrypt", "quorvantis_email_decrypt"):
        getattr(lib, name).argtypes = [u8p, size, u8p, size, u8p, size, ctypes.c_void_p, size]
        getattr(lib, name).restype = ctypes.c_int
    lib.quorvantis_composite_keygen.argtypes = [ctypes.c_void_p, size, ctypes.c_void_p, size]
    return lib


def library_seals_pyca_opens(lib, message, aad):
    private_key = mlkem.MLKEM768PrivateKey.generate()
    pk = private_key.public_key().public_bytes_raw()
    out = ctypes.create_string_buffer(1172 + len(aad) + len(message))
    n = lib.quorvantis_email_encrypt(pk, len(pk), message, len(message), aad, len(aad), out, len(out))
    assert n == len(out), n
    kem_ct, wrapped, nonce, tag, stored_aad, ct = parse(out.raw)
    assert (len(kem_ct), len(wrapped), stored_aad) == (1088, 40, aad)
    content_key = aes_key_unwrap(kek(kem_ct, private_key.decapsulate(kem_ct)), wrapped)
    assert AESGCM(content_key).decrypt(nonce, ct + tag, aad) == message


def pyca_seals_library_opens(lib, message, aad):
    pk, sk = ctypes.create_string_buffer(1216), ctypes.create_string_buffer(2432)
    assert lib.quorvantis_composite_keygen(pk, 1216, sk, 2432) == 0
    shared_secret, kem_ct = mlkem.MLKEM768PublicKey.from_public_bytes(pk.raw[:1184]).encapsulate()
    content_key, nonce = os.urandom(32), os.urandom(12)
    sealed = AESGCM(content_key).encrypt(nonce, message, aad)
    wrapped = aes_key_wrap(kek(kem_ct, shared_secret), content_key)
    envelope = encode(kem_ct, wrapped, nonce, sealed[-16:], aad, sealed[:-16])
    out = ctypes.create_string_buffer(max(len(message), 1))
    n = lib.quorvantis_email_decrypt(sk.raw[:2400], 2400, envelope, len(envelope), aad, len(aad), out, len(message))
    assert n == len(message) and out.raw[:n] == message, n


def main():
    lib = load(sys.argv[1])
    for pt_len, aad_len in CASES:
        message, aad = os.urandom(pt_len), os.urandom(aad_len)
        library_seals_pyca_opens(lib, message, aad)
        pyca_seals_library_opens(lib, message, aad)
        print(f"message {pt_len} bytes, associated data {aad_len} bytes: both directions agree")


if __name__ == "__main__":
    main()
