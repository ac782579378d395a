// Kyber-768 in the form of the FIPS 203 initial public draft (with NIST's October 2023 i/j
// correction): the KEM behind the C interface. It shares the K-PKE core with the library's
// own KEM, but samples the matrix until every entry is complete, takes K of
// (K, r) = SHA3-512(m || H(ek)) itself as the shared secret, and rejects with
// SHAKE-256(z || c). Encapsulation refuses a key holding a 12-bit value of q or more
// (FIPS 203's modulus check).
//
// Results are integers: 0 on success, non-zero when an input is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "poly/params.hpp"

// The randomness function the draft-standard KEM draws d, z and m from. Exported, and
// backed by getentropy; a failure of the operating system ends the process.
extern "C" __attribute__((visibility("default"))) int qv_randombytes(std::uint8_t* out, std::size_t n);

namespace qv::platform::ipd {

using poly::CIPHERTEXT_BYTES;
using poly::PUBLIC_KEY_BYTES;
using poly::SECRET_KEY_BYTES;
using poly::SHARED_SECRET_BYTES;

using PublicKeyOut = std::span<std::uint8_t, PUBLIC_KEY_BYTES>;
using SecretKeyOut = std::span<std::uint8_t, SECRET_KEY_BYTES>;
using PublicKeyIn = std::span<const std::uint8_t, PUBLIC_KEY_BYTES>;
using SecretKeyIn = std::span<const std::uint8_t, SECRET_KEY_BYTES>;
using CiphertextIn = std::span<const std::uint8_t, CIPHERTEXT_BYTES>;
using CiphertextOut = std::span<std::uint8_t, CIPHERTEXT_BYTES>;
using SharedSecretOut = std::span<std::uint8_t, SHARED_SECRET_BYTES>;
using Seed32 = std::span<const std::uint8_t, 32>;

inline constexpr int KEM_OK = 0;
inline constexpr int KEM_INVALID_PUBLIC_KEY = -1;

// d and z drawn through qv_randombytes.
void keypair(PublicKeyOut pk, SecretKeyOut sk);
// m drawn through qv_randombytes. Refuses a key holding a 12-bit value of q or more.
int encapsulate(PublicKeyIn pk, CiphertextOut ct, SharedSecretOut ss);
// A mismatching ciphertext yields the implicit-rejection secret, never an error.
void decapsulate(SecretKeyIn sk, CiphertextIn ct, SharedSecretOut ss);

// The same operations with their randomness given, for known-answer tests.
void keypair_derand(Seed32 d, Seed32 z, PublicKeyOut pk, SecretKeyOut sk);
int encapsulate_derand(PublicKeyIn pk, Seed32 m, CiphertextOut ct, SharedSecretOut ss);

// Every 12-bit value of the packed vector is below q.
bool public_key_is_canonical(PublicKeyIn pk) noexcept;

}  // namespace qv::platform::ipd
