"""CRYSTALS-Kyber-768 Post-Quantum Cryptography."""

from . import _core
from ._core import (
    Ciphertext,
    PublicKey,
    SecretKey,
    decapsulate,
    encapsulate,
    encapsulate_with_coins,
    get_constants,
    keypair,
    keypair_from_seed,
)

__version__ = _core.__version__
__doc__ = _core.__doc__
__all__ = list(_core.__all__)
