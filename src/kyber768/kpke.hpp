// The K-PKE core of Kyber-768: key generation from (rho, sigma), encryption with given
// coins, decryption. Both KEMs of the library are built on it; they differ in how the keys
// and shared secrets are derived and in how far a matrix entry may squeeze.
#pragma once

#include <cstdint>
#include <span>

#include "poly/params.hpp"
#include "poly/sampling.hpp"
#include "utils/secret.hpp"

namespace qv::kyber768 {

using poly::MatrixSqueeze;
using poly::Sponge;
using Seed = std::span<const std::uint8_t, poly::SEED_BYTES>;
using Message = std::span<const std::uint8_t, poly::MESSAGE_BYTES>;
using EncryptionKeyBytes = std::span<const std::uint8_t, poly::PUBLIC_KEY_BYTES>;

// G = SHA3-512(m || h), h the SHA3-256 of the encryption key: bytes 0..31 are the pre-key,
// bytes 32..63 the encryption coins. Both KEMs derive them this way.
SecretArray<64> hash_message_and_key(Message m, std::span<const std::uint8_t, poly::HASH_BYTES> h);

// ek = Encode12(t) || rho with t = A o s + e; dk = Encode12(s).
void kpke_keygen(Seed rho, Seed sigma, MatrixSqueeze squeeze,
                 std::span<std::uint8_t, poly::PUBLIC_KEY_BYTES> ek,
                 std::span<std::uint8_t, poly::POLYVEC_BYTES> dk);

// Key generation into the secret-key layout both KEMs share:
// sk = dk || ek || SHA3-256(ek) || z, with z the implicit-rejection value.
void kpke_keygen_with_secret_key(Seed rho, Seed sigma, MatrixSqueeze squeeze, Seed z,
                                 std::span<std::uint8_t, poly::PUBLIC_KEY_BYTES> ek,
                                 std::span<std::uint8_t, poly::SECRET_KEY_BYTES> sk);

// What an encryption needs of its key: t as it stands (12-bit values are not compared with
// q) and the transposed matrix. Neither depends on the message or the coins.
struct ExpandedKey {
  poly::PolyVec t;
  poly::PolyMatrix at;
};

// Decodes t and samples the matrix; the sponges in `alongside` (independent of both, such
// as the hash of the key) run to their end with the matrix.
void kpke_expand_key(EncryptionKeyBytes ek, MatrixSqueeze squeeze, ExpandedKey& key,
                     std::span<Sponge* const> alongside = {});

void kpke_encrypt(const ExpandedKey& key, Message m, Seed coins, std::span<std::uint8_t, poly::CIPHERTEXT_BYTES> ct);

// Both steps at once: t_bytes is the packed vector t, rho the matrix seed.
void kpke_encrypt(std::span<const std::uint8_t, poly::POLYVEC_BYTES> t_bytes, Seed rho, Message m, Seed coins,
                  MatrixSqueeze squeeze, std::span<std::uint8_t, poly::CIPHERTEXT_BYTES> ct);

void kpke_decrypt(std::span<const std::uint8_t, poly::POLYVEC_BYTES> dk,
                  std::span<const std::uint8_t, poly::CIPHERTEXT_BYTES> ct,
                  std::span<std::uint8_t, poly::MESSAGE_BYTES> m);

}  // namespace qv::kyber768
