/*
 * Implements the Python-level KEM functions over kyber768. Each binds its arguments by name and
 * checks them: a bytes object must be exactly 32 bytes, and a key or ciphertext must be an
 * instance of its expected class, viewed in place. It then runs the KEM into freshly allocated
 * owned buffers that become class objects and tuples. keypair and encapsulate draw their seed or
 * coins with random_bytes and wipe them when the lambda ends; the _from_seed and _with_coins
 * variants take them as arguments instead. Every entry point runs its body through guarded, and
 * kFunctions is the method table that module_functions hands out.
 */
#include "python_bindings/functions.hpp"

#include <array>

#include "kyber768/kem.hpp"
#include "python_bindings/value_classes.hpp"
#include "utils/random.hpp"
#include "utils/secret.hpp"

namespace qv::python {

namespace {

using kyber768::CIPHERTEXT_BYTES;
using kyber768::PUBLIC_KEY_BYTES;
using kyber768::SECRET_KEY_BYTES;
using kyber768::SHARED_SECRET_BYTES;
using kyber768::SharedSecret;
constexpr std::size_t SEED_BYTES = poly::SEED_BYTES;
constexpr std::size_t COINS_BYTES = poly::MESSAGE_BYTES;
static_assert(SEED_BYTES == KEY32_BYTES && COINS_BYTES == KEY32_BYTES,
              "seed and coins are drawn by random_bytes() and read as 32-byte arguments");

// Each docstring opens with the signature, a "--" line and a blank line, the CPython layout from
// which the signature is taken as __text_signature__ and left out of __doc__.
constexpr const char* kKeypairDoc =
    "keypair()\n--\n\n"
    "Generate a CRYSTALS-Kyber-768 keypair\n\n"
    "Returns:\n    tuple: (PublicKey, SecretKey)\n\n"
    "Example:\n"
    "    >>> from quorvantis import keypair\n"
    "    >>> pk, sk = keypair()\n"
    "    >>> print(pk.size)\n"
    "    1184";
constexpr const char* kKeypairFromSeedDoc =
    "keypair_from_seed(seed)\n--\n\n"
    "Generate a keypair from a seed (deterministic)\n\n"
    "Args:\n    seed (bytes): 32-byte seed for deterministic key generation\n\n"
    "Returns:\n    tuple: (PublicKey, SecretKey)\n\n"
    "Example:\n"
    "    >>> from quorvantis import keypair_from_seed\n"
    "    >>> seed = bytes(32)\n"
    "    >>> pk, sk = keypair_from_seed(seed)";
constexpr const char* kEncapsulateDoc =
    "encapsulate(pk)\n--\n\n"
    "Encapsulate a shared secret using a public key\n\n"
    "Args:\n    pk (PublicKey): The public key to encapsulate with\n\n"
    "Returns:\n    tuple: (Ciphertext, bytes) - ciphertext and 32-byte shared secret\n\n"
    "Example:\n"
    "    >>> from quorvantis import keypair, encapsulate\n"
    "    >>> pk, sk = keypair()\n"
    "    >>> ct, ss = encapsulate(pk)\n"
    "    >>> len(ss)\n"
    "    32";
constexpr const char* kEncapsulateWithCoinsDoc =
    "encapsulate_with_coins(pk, coins)\n--\n\n"
    "Encapsulate with provided randomness (for testing/deterministic operations)\n\n"
    "Args:\n    pk (PublicKey): The public key to encapsulate with\n    coins (bytes): 32-byte randomness seed\n\n"
    "Returns:\n    tuple: (Ciphertext, bytes) - ciphertext and 32-byte shared secret";
constexpr const char* kDecapsulateDoc =
    "decapsulate(ct, sk)\n--\n\n"
    "Decapsulate a ciphertext to recover the shared secret\n\n"
    "Args:\n    ct (Ciphertext): The ciphertext to decapsulate\n    sk (SecretKey): The secret key\n\n"
    "Returns:\n    bytes: 32-byte shared secret\n\n"
    "Example:\n"
    "    >>> from quorvantis import keypair, encapsulate, decapsulate\n"
    "    >>> pk, sk = keypair()\n"
    "    >>> ct, ss1 = encapsulate(pk)\n"
    "    >>> ss2 = decapsulate(ct, sk)\n"
    "    >>> ss1 == ss2\n"
    "    True";
constexpr const char* kGetConstantsDoc =
    "get_constants()\n--\n\n"
    "Get the size constants for Kyber-768\n\n"
    "Returns:\n    dict: Dictionary with size constants";

struct Constant {
  const char* name;
  std::size_t value;
};

// get_constants turns these into dict entries in this order; KYBER_Q is cast to fit the size
// field.
constexpr std::array kConstants{
    Constant{"public_key_bytes", PUBLIC_KEY_BYTES},
    Constant{"secret_key_bytes", SECRET_KEY_BYTES},
    Constant{"ciphertext_bytes", CIPHERTEXT_BYTES},
    Constant{"shared_secret_bytes", SHARED_SECRET_BYTES},
    Constant{"kyber_k", poly::KYBER_K},
    Constant{"kyber_n", poly::KYBER_N},
    Constant{"kyber_q", static_cast<std::size_t>(poly::KYBER_Q)},
};

// A bytes argument of exactly 32 bytes, read in place; otherwise the TypeError for
// `parameter` or the ValueError `length_error` is set.
std::optional<std::span<const std::uint8_t, KEY32_BYTES>> bytes32_argument(PyObject* object, const char* parameter,
                                                                           const char* length_error) noexcept {
  const auto bytes = bytes_argument(object, parameter);
  if (!bytes) return std::nullopt;
  // A bytes object of any other length, such as 31 or 33 bytes, gets the caller's ValueError
  // message.
  if (bytes->size() != KEY32_BYTES) {
    PyErr_SetString(PyExc_ValueError, length_error);
    return std::nullopt;
  }
  // Turns the checked span into a fixed-extent one over the same bytes, with no copy.
  return bytes->first<KEY32_BYTES>();
}

// A fault while making the PublicKey object leaves the secret-key buffer pending here, and
// its release wipes it; a fault while making the SecretKey object releases the PublicKey.
PyRef make_keypair_tuple(PlainBytes public_key, SecretKeyBytes secret_key) {
  PyRef pk = new_class_object<PublicKeyClass>(std::move(public_key));
  PyRef sk = new_class_object<SecretKeyClass>(std::move(secret_key));
  return new_pair(std::move(pk), std::move(sk));
}

PyRef make_encapsulation_tuple(PlainBytes ciphertext, PyRef shared_secret) {
  PyRef ct = new_class_object<CiphertextClass>(std::move(ciphertext));
  return new_pair(std::move(ct), std::move(shared_secret));
}

PyObject* make_keypair(kyber768::Seed seed) {
  // Both buffers start zero-filled at their exact sizes; kem_keypair writes into them through
  // fixed-extent views.
  PlainBytes public_key(PUBLIC_KEY_BYTES);
  SecretKeyBytes secret_key(SECRET_KEY_BYTES);
  kyber768::kem_keypair(seed, public_key.fixed<PUBLIC_KEY_BYTES>(), secret_key.fixed<SECRET_KEY_BYTES>());
  // release hands the tuple's reference to the caller.
  return make_keypair_tuple(std::move(public_key), std::move(secret_key)).release();
}

// The shared secret wipes itself when it goes, right after its bytes object is made.
PyObject* make_encapsulation(std::span<const std::uint8_t, PUBLIC_KEY_BYTES> pk, kyber768::Message coins) {
  PlainBytes ciphertext(CIPHERTEXT_BYTES);
  PyRef shared;
  {
    // Writes the ciphertext into its buffer and returns the secret, which this block keeps alive
    // only until new_bytes has been called.
    const SharedSecret shared_secret = kyber768::kem_encapsulate(pk, coins, ciphertext.fixed<CIPHERTEXT_BYTES>());
    shared = new_bytes(shared_secret.span());
  }
  return make_encapsulation_tuple(std::move(ciphertext), std::move(shared)).release();
}

PyObject* keypair(PyObject* /*module*/, PyObject* /*unused*/) noexcept {
  return guarded([] {
    // A fresh random seed per call; the ScopedWipe below zeroes it when the lambda leaves.
    Bytes32 seed = random_bytes();
    const ScopedWipe wipe_seed(seed);
    return make_keypair(seed);
  });
}

PyObject* keypair_from_seed(PyObject* /*module*/, PyObject* args, PyObject* kwargs) noexcept {
  return guarded([&]() -> PyObject* {
    // bind_arguments yields one object per name here, read by index below.
    static constexpr std::array<const char*, 1> kParameters{"seed"};
    const auto bound = bind_arguments("keypair_from_seed", args, kwargs, kParameters);
    if (!bound) return nullptr;
    // The same 32-byte check as for coins, with its own message.
    const auto seed = bytes32_argument((*bound)[0], "seed", "Seed must be exactly 32 bytes");
    if (!seed) return nullptr;
    return make_keypair(*seed);
  });
}

PyObject* encapsulate(PyObject* /*module*/, PyObject* args, PyObject* kwargs) noexcept {
  return guarded([&]() -> PyObject* {
    static constexpr std::array<const char*, 1> kParameters{"pk"};
    const auto bound = bind_arguments("encapsulate", args, kwargs, kParameters);
    if (!bound) return nullptr;
    // The optional holds the PublicKey's bytes as a span of PUBLIC_KEY_BYTES, which
    // make_encapsulation takes directly.
    const auto pk = borrow_class_argument<PublicKeyClass>((*bound)[0], "pk");
    if (!pk) return nullptr;
    // New coins on each call, so repeated calls with one key do not reuse randomness.
    Bytes32 coins = random_bytes();
    const ScopedWipe wipe_coins(coins);
    return make_encapsulation(*pk, coins);
  });
}

PyObject* encapsulate_with_coins(PyObject* /*module*/, PyObject* args, PyObject* kwargs) noexcept {
  return guarded([&]() -> PyObject* {
    static constexpr std::array<const char*, 2> kParameters{"pk", "coins"};
    const auto bound = bind_arguments("encapsulate_with_coins", args, kwargs, kParameters);
    if (!bound) return nullptr;
    const auto pk = borrow_class_argument<PublicKeyClass>((*bound)[0], "pk");
    if (!pk) return nullptr;
    // Coins come from the caller instead of random_bytes, under the same 32-byte check.
    const auto coins = bytes32_argument((*bound)[1], "coins", "Coins must be exactly 32 bytes");
    if (!coins) return nullptr;
    return make_encapsulation(*pk, *coins);
  });
}

PyObject* decapsulate(PyObject* /*module*/, PyObject* args, PyObject* kwargs) noexcept {
  return guarded([&]() -> PyObject* {
    static constexpr std::array<const char*, 2> kParameters{"ct", "sk"};
    const auto bound = bind_arguments("decapsulate", args, kwargs, kParameters);
    if (!bound) return nullptr;
    // The ciphertext is checked before the secret key, so a call with both wrong reports the ct
    // error.
    const auto ct = borrow_class_argument<CiphertextClass>((*bound)[0], "ct");
    if (!ct) return nullptr;
    const auto sk = borrow_class_argument<SecretKeyClass>((*bound)[1], "sk");
    if (!sk) return nullptr;
    // The shared secret lives until the lambda returns, after its bytes object has been made.
    const SharedSecret shared_secret = kyber768::kem_decapsulate(*ct, *sk);
    return new_bytes(shared_secret.span()).release();
  });
}

PyObject* get_constants(PyObject* /*module*/, PyObject* /*unused*/) noexcept {
  return guarded([]() -> PyObject* {
    PyRef constants = checked(PyDict_New());
    for (const Constant& constant : kConstants) {
      const PyRef key = checked(PyUnicode_FromString(constant.name));
      const PyRef value = checked(PyLong_FromSize_t(constant.value));
      // PyDict_SetItem takes its own references, so key and value drop theirs each pass; on
      // failure the dict in constants goes out of scope with the error still set.
      if (PyDict_SetItem(constants.get(), key.get(), value.get()) < 0) return nullptr;
    }
    return constants.release();
  });
}

// METH_NOARGS functions already have the two-argument PyCFunction shape; the keyword-taking ones
// have three parameters and go through as_cfunction to fit ml_meth.
PyMethodDef kFunctions[] = {
    {"keypair", &keypair, METH_NOARGS, kKeypairDoc},
    {"keypair_from_seed", as_cfunction(&keypair_from_seed), METH_VARARGS | METH_KEYWORDS, kKeypairFromSeedDoc},
    {"encapsulate", as_cfunction(&encapsulate), METH_VARARGS | METH_KEYWORDS, kEncapsulateDoc},
    {"encapsulate_with_coins", as_cfunction(&encapsulate_with_coins), METH_VARARGS | METH_KEYWORDS,
     kEncapsulateWithCoinsDoc},
    {"decapsulate", as_cfunction(&decapsulate), METH_VARARGS | METH_KEYWORDS, kDecapsulateDoc},
    {"get_constants", &get_constants, METH_NOARGS, kGetConstantsDoc},
};

}  // namespace

// The span covers all six entries with no terminating sentinel, since module.cpp adds them one by
// one rather than through m_methods.
std::span<PyMethodDef> module_functions() noexcept { return kFunctions; }

}  // namespace qv::python
