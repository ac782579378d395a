"""A SecretKey's buffer holds no byte of the key once the object is released.

Run with the release probe preloaded (tests/support/release_probe.h), which copies every
heap block as it is freed while armed."""
import ctypes
import gc
import unittest

import quorvantis

PIECE = 16
POLYVEC_BYTES, Z_OFFSET, SECRET_KEY_BYTES = 1152, 2368, 2400


def load_probe():
    probe = ctypes.CDLL(None)
    probe.qv_release_probe_block.restype = ctypes.POINTER(ctypes.c_uint8)
    probe.qv_release_probe_block.argtypes = [ctypes.c_size_t, ctypes.POINTER(ctypes.c_size_t)]
    probe.qv_release_probe_blocks.restype = ctypes.c_size_t
    return probe


def released_during(probe, call):
    """The heap blocks freed while `call` runs, as they were when freed."""
    probe.qv_release_probe_arm()
    call()
    gc.collect()
    probe.qv_release_probe_disarm()
    assert probe.qv_release_probe_overflowed() == 0, "the probe's store was too small"
    blocks = []
    for i in range(probe.qv_release_probe_blocks()):
        length = ctypes.c_size_t()
        block = probe.qv_release_probe_block(i, ctypes.byref(length))
        blocks.append(ctypes.string_at(block, length.value))
    return blocks


def secret_pieces(key):
    """The secret vector and z in 16-byte pieces; the bytes between them are public."""
    return [key[at:at + PIECE] for at in range(0, POLYVEC_BYTES, PIECE)] + \
           [key[at:at + PIECE] for at in range(Z_OFFSET, SECRET_KEY_BYTES, PIECE)]


class SecretKeyRelease(unittest.TestCase):
    def test_released_key_leaves_no_secret_byte(self):
        probe = load_probe()
        seed = bytes(range(32))
        makers = {
            "keypair_from_seed": lambda: quorvantis.keypair_from_seed(seed)[1],
            "keypair": lambda: quorvantis.keypair()[1],
            "SecretKey.from_bytes": lambda: quorvantis.SecretKey.from_bytes(
                quorvantis.keypair_from_seed(seed)[1].to_bytes()),
        }
        for name, make in makers.items():
            with self.subTest(name):
                holder = [make()]
                key = holder[0].to_bytes()  # stays alive: this copy is never released
                blocks = released_during(probe, holder.clear)
                self.assertTrue(any(len(b) >= SECRET_KEY_BYTES for b in blocks), "the key's buffer was not seen")
                left = [p for p in secret_pieces(key) if any(p in b for b in blocks)]
                self.assertEqual(left, [], f"{len(left)} pieces of the secret key survive")


if __name__ == "__main__":
    unittest.main()
