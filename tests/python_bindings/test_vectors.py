"""Known answers through the Python module. Keys and ciphertexts of the library's Kyber-768
are those of the FIPS 203 draft, so the draft's KAT vectors apply to them; the secret key
stores the seed d where the draft stores z, and the shared secret is
SHA3-256(K || SHA3-256(ct)) for the draft's K (hashlib is an independent SHA-3)."""

import hashlib
import unittest

from quorvantis import Ciphertext, PublicKey, decapsulate, encapsulate, encapsulate_with_coins, keypair
from quorvantis import keypair_from_seed
from support import read_vector_blocks, vector_file

try:
    from cryptography.hazmat.primitives.asymmetric import mlkem
except ImportError:
    mlkem = None

KAT = "mlkem768_ipd/mlkem768_ipd_kat.txt"


def sha3(*parts):
    return hashlib.sha3_256(b"".join(parts)).digest()


def library_shared_secret(k, ct):
    return sha3(k, sha3(ct))


class DraftKnownAnswers(unittest.TestCase):
    def test_every_draft_vector(self):
        path = vector_file(KAT)
        if path is None:
            self.skipTest("public test vectors not found: %s (set QV_VECTORS_DIR)" % KAT)
        vectors = read_vector_blocks(path)
        self.assertEqual(len(vectors), 100)
        for n, v in enumerate(vectors):
            with self.subTest(vector=n):
                pk, sk = keypair_from_seed(v["d"])
                self.assertEqual(pk.to_bytes(), v["pk"])
                self.assertEqual(sk.to_bytes(), v["sk"][:-32] + v["d"])
                ct, ss = encapsulate_with_coins(pk, v["m"])
                self.assertEqual(ct.to_bytes(), v["ct"])
                self.assertEqual(ss, library_shared_secret(v["ss"], v["ct"]))
                self.assertEqual(decapsulate(ct, sk), ss)
                flipped = bytearray(v["ct"])
                flipped[n * 11 % len(flipped)] ^= 1 << (n % 8)
                flipped = bytes(flipped)
                self.assertEqual(decapsulate(Ciphertext.from_bytes(flipped), sk), sha3(v["d"], sha3(flipped)))


@unittest.skipIf(mlkem is None, "pyca cryptography with ML-KEM is not installed for this interpreter")
class IndependentImplementation(unittest.TestCase):
    """Encapsulation is the same in the draft and the final standard, so an independent
    ML-KEM-768 can encapsulate to the library's keys, and decapsulate its ciphertexts."""

    def test_their_encapsulation_to_our_key(self):
        for _ in range(3):
            pk, sk = keypair()
            k, ct = mlkem.MLKEM768PublicKey.from_public_bytes(pk.to_bytes()).encapsulate()
            self.assertEqual(decapsulate(Ciphertext.from_bytes(ct), sk), library_shared_secret(k, ct))

    def test_our_encapsulation_to_their_key(self):
        for _ in range(3):
            private_key = mlkem.MLKEM768PrivateKey.generate()
            pk = PublicKey.from_bytes(private_key.public_key().public_bytes_raw())
            ct, ss = encapsulate(pk)
            k = private_key.decapsulate(ct.to_bytes())
            self.assertEqual(ss, library_shared_secret(k, ct.to_bytes()))


if __name__ == "__main__":
    unittest.main()
