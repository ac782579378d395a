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
# The public names only: the module's own list also holds __version__ and __doc__, which a
# star import would copy over the importer's.
__all__ = [name for name in _core.__all__ if not name.startswith("__")]
