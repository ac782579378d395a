// The K-PKE core of Kyber-768: key generation from (rho, sigma), encryption with given
// coins, decryption. Both KEMs of the library are built on it; they differ in how the keys
// and shared secrets are derived and in how far a matrix entry may squeeze.
#pragma once

#include <cstdint>
#include <span>

#include "poly/params.hpp"
#include "poly/sampling.hpp"

namespace qv::kyber768 {

using poly::MatrixSqueeze;
using Seed = std::span<const std::uint8_t, poly::SEED_BYTES>;
using Message = std::span<const std::uint8_t, poly::MESSAGE_BYTES>;

// ek = Encode12(t) || rho with t = A o s + e; dk = Encode12(s).
void kpke_keygen(Seed rho, Seed sigma, MatrixSqueeze squeeze,
                 std::span<std::uint8_t, poly::PUBLIC_KEY_BYTES> ek,
                 std::span<std::uint8_t, poly::POLYVEC_BYTES> dk);

// t_bytes is the packed vector t, used as it stands (12-bit values are not compared with q).
void kpke_encrypt(std::span<const std::uint8_t, poly::POLYVEC_BYTES> t_bytes, Seed rho, Message m, Seed coins,
                  MatrixSqueeze squeeze, std::span<std::uint8_t, poly::CIPHERTEXT_BYTES> ct);

void kpke_decrypt(std::span<const std::uint8_t, poly::POLYVEC_BYTES> dk,
                  std::span<const std::uint8_t, poly::CIPHERTEXT_BYTES> ct,
                  std::span<std::uint8_t, poly::MESSAGE_BYTES> m);

}  // namespace qv::kyber768
