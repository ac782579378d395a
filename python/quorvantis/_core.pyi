"""CRYSTALS-Kyber-768 Post-Quantum Cryptography."""

# A failure inside the library (such as the operating system's random source failing in
# keypair() or encapsulate()) raises the module's fault exception: a type named "Fault"
# (quorvantis._core.Fault in tracebacks) that derives from BaseException, not Exception. It is
# not an attribute of this module, so it has no stub here; recognise it by its name:
#
#     try:
#         pk, sk = keypair()
#     except BaseException as error:
#         if type(error).__name__ != "Fault":
#             raise
#         ...

from typing import Dict, List, Tuple, final

__version__: str
__all__: List[str]

@final
class PublicKey:
    """Python wrapper for PublicKey"""

    @staticmethod
    def from_bytes(data: bytes) -> "PublicKey":
        """Create PublicKey from bytes"""
    def to_bytes(self) -> bytes:
        """Get public key as bytes"""
    @property
    def size(self) -> int:
        """Get size of public key"""

@final
class SecretKey:
    """Python wrapper for SecretKey"""

    @staticmethod
    def from_bytes(data: bytes) -> "SecretKey":
        """Create SecretKey from bytes"""
    def to_bytes(self) -> bytes:
        """Get secret key as bytes"""
    @property
    def size(self) -> int:
        """Get size of secret key"""

@final
class Ciphertext:
    """Python wrapper for Ciphertext"""

    @staticmethod
    def from_bytes(data: bytes) -> "Ciphertext":
        """Create Ciphertext from bytes"""
    def to_bytes(self) -> bytes:
        """Get ciphertext as bytes"""
    @property
    def size(self) -> int:
        """Get size of ciphertext"""

def keypair() -> Tuple[PublicKey, SecretKey]:
    """Generate a CRYSTALS-Kyber-768 keypair"""

def keypair_from_seed(seed: bytes) -> Tuple[PublicKey, SecretKey]:
    """Generate a keypair from a seed (deterministic)"""

def encapsulate(pk: PublicKey) -> Tuple[Ciphertext, bytes]:
    """Encapsulate a shared secret using a public key"""

def encapsulate_with_coins(pk: PublicKey, coins: bytes) -> Tuple[Ciphertext, bytes]:
    """Encapsulate with provided randomness (for testing/deterministic operations)"""

def decapsulate(ct: Ciphertext, sk: SecretKey) -> bytes:
    """Decapsulate a ciphertext to recover the shared secret"""

def get_constants() -> Dict[str, int]:
    """Get the size constants for Kyber-768"""
