// The library's own Kyber-768 KEM. Keys and ciphertexts have the standard layouts; the
// shared secret is SHA3-256(Kbar || SHA3-256(ct)), and the implicit-rejection value z is
// the key-generation seed d itself.
#pragma once

#include <cstdint>
#include <span>

#include "kyber768/kpke.hpp"
#include "utils/secret.hpp"

namespace qv::kyber768 {

using poly::CIPHERTEXT_BYTES;
using poly::PUBLIC_KEY_BYTES;
using poly::SECRET_KEY_BYTES;
using poly::SHARED_SECRET_BYTES;

using SharedSecret = SecretArray<SHARED_SECRET_BYTES>;

// pk = t || rho; sk = s || pk || SHA3-256(pk) || d.
void kem_keypair(Seed d, std::span<std::uint8_t, PUBLIC_KEY_BYTES> pk, std::span<std::uint8_t, SECRET_KEY_BYTES> sk);

// Deterministic in (pk, m). A public key that is not 1184 bytes long is a fault.
SharedSecret kem_encapsulate(std::span<const std::uint8_t> pk, Message m,
                             std::span<std::uint8_t, CIPHERTEXT_BYTES> ct);

// Never refuses a ciphertext: a mismatch yields SHA3-256(z || SHA3-256(ct)). Short keys
// and ciphertexts are faults; bytes past their lengths are ignored (the ciphertext hash
// still covers every byte given).
SharedSecret kem_decapsulate(std::span<const std::uint8_t> ct, std::span<const std::uint8_t> sk);

}  // namespace qv::kyber768
