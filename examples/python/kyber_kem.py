"""Kyber-768 key encapsulation from Python: two parties agree on a 32-byte secret.

Run from the build tree with the package folder on the path, for example
    PYTHONPATH=build/demo/python python3 examples/python/kyber_kem.py
or after `pip install .` with no path at all.
"""

import hashlib

from quorvantis import Ciphertext, PublicKey, decapsulate, encapsulate, get_constants, keypair, keypair_from_seed


def fingerprint(data):
    return hashlib.sha3_256(data).hexdigest()[:16]


def main():
    sizes = get_constants()
    print("Kyber-768: public key %(public_key_bytes)d, secret key %(secret_key_bytes)d, "
          "ciphertext %(ciphertext_bytes)d, shared secret %(shared_secret_bytes)d bytes" % sizes)

    # Bob makes a key pair and publishes the public key as plain bytes.
    bob_pk, bob_sk = keypair()
    published = bob_pk.to_bytes()
    print("Bob publishes", bob_pk, "fingerprint", fingerprint(published))

    # Alice encapsulates to that key: she keeps the shared secret and sends the ciphertext.
    ciphertext, alice_secret = encapsulate(PublicKey.from_bytes(published))
    wire = ciphertext.to_bytes()
    print("Alice sends", ciphertext)

    # Bob opens the ciphertext with his secret key and arrives at the same secret.
    bob_secret = decapsulate(Ciphertext.from_bytes(wire), bob_sk)
    print("shared secrets agree:", bob_secret == alice_secret)

    # A ciphertext that was changed in transit is not refused; it yields an unrelated secret
    # (implicit rejection), so the first authenticated message fails instead.
    tampered = bytearray(wire)
    tampered[0] ^= 0x80
    rejected = decapsulate(Ciphertext.from_bytes(bytes(tampered)), bob_sk)
    print("tampered ciphertext gives another secret:", rejected != alice_secret)

    # The same 32-byte seed always gives the same key pair.
    seed = hashlib.sha3_256(b"example seed").digest()
    first, _ = keypair_from_seed(seed)
    second, _ = keypair_from_seed(seed)
    print("seeded key pairs are reproducible:", first.to_bytes() == second.to_bytes())

    if not (bob_secret == alice_secret and rejected != alice_secret):
        raise SystemExit("unexpected result")


if __name__ == "__main__":
    main()
