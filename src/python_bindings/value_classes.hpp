// The value classes PublicKey, SecretKey and Ciphertext: immutable holders of one Kyber-768
// byte string each. They exist so that the module functions can demand an argument of the
// right kind, and so that a secret key is wiped when Python lets it go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "kyber768/kem.hpp"
#include "python_bindings/owned_bytes.hpp"
#include "python_bindings/py_support.hpp"

namespace qv::python {

// What differs between the three classes. Everything else is shared.
struct PublicKeyClass {
  using Bytes = PlainBytes;
  static constexpr std::size_t kLength = kyber768::PUBLIC_KEY_BYTES;
  static constexpr const char* kName = "PublicKey";
  static constexpr const char* kTypeName = "builtins.PublicKey";
  static constexpr const char* kFromBytesName = "PublicKey.from_bytes";
  static constexpr const char* kDoc = "Python wrapper for PublicKey";
  static constexpr const char* kFromBytesDoc = "from_bytes(data)\n--\n\nCreate PublicKey from bytes";
  static constexpr const char* kToBytesDoc = "to_bytes($self)\n--\n\nGet public key as bytes";
  static constexpr const char* kSizeDoc = "Get size of public key";
  static constexpr const char* kSizeError = "Invalid public key size";
};

struct SecretKeyClass {
  using Bytes = SecretKeyBytes;
  static constexpr std::size_t kLength = kyber768::SECRET_KEY_BYTES;
  static constexpr const char* kName = "SecretKey";
  static constexpr const char* kTypeName = "builtins.SecretKey";
  static constexpr const char* kFromBytesName = "SecretKey.from_bytes";
  static constexpr const char* kDoc = "Python wrapper for SecretKey";
  static constexpr const char* kFromBytesDoc = "from_bytes(data)\n--\n\nCreate SecretKey from bytes";
  static constexpr const char* kToBytesDoc = "to_bytes($self)\n--\n\nGet secret key as bytes";
  static constexpr const char* kSizeDoc = "Get size of secret key";
  static constexpr const char* kSizeError = "Invalid secret key size";
};

struct CiphertextClass {
  using Bytes = PlainBytes;
  static constexpr std::size_t kLength = kyber768::CIPHERTEXT_BYTES;
  static constexpr const char* kName = "Ciphertext";
  static constexpr const char* kTypeName = "builtins.Ciphertext";
  static constexpr const char* kFromBytesName = "Ciphertext.from_bytes";
  static constexpr const char* kDoc = "Python wrapper for Ciphertext";
  static constexpr const char* kFromBytesDoc = "from_bytes(data)\n--\n\nCreate Ciphertext from bytes";
  static constexpr const char* kToBytesDoc = "to_bytes($self)\n--\n\nGet ciphertext as bytes";
  static constexpr const char* kSizeDoc = "Get size of ciphertext";
  static constexpr const char* kSizeError = "Invalid ciphertext size";
};

// The class's type object, built on first use and kept for the life of the process. NULL
// with the Python error set when the interpreter cannot build it.
template <class Class>
PyTypeObject* build_class_type() noexcept;

// A new object owning `bytes` (exactly Class::kLength of them). Any failure is a fault; the
// buffer is released on the way out, and wiped first for a secret key.
template <class Class>
PyRef new_class_object(typename Class::Bytes bytes);

// The bytes of `object` when it is an instance of the class, valid for the rest of the
// current call. Otherwise the TypeError for `parameter` is set and nothing is returned.
template <class Class>
std::optional<std::span<const std::uint8_t, Class::kLength>> borrow_class_argument(PyObject* object,
                                                                                   const char* parameter);

}  // namespace qv::python
