// Uniform matrix sampling (SHAKE-128) and centred binomial noise (SHAKE-256, eta = 2).
#pragma once

#include <cstdint>
#include <span>

#include "poly/poly.hpp"

namespace qv::poly {

using Seed = std::span<const std::uint8_t, SEED_BYTES>;

// How much SHAKE-128 output one matrix entry may read.
enum class MatrixSqueeze {
  // Exactly MATRIX_SAMPLE_BYTES; coefficients not reached stay 0 (the library's own KEM).
  kFixed768,
  // As long as it takes to accept 256 values (the draft-standard KEM).
  kUntilComplete,
};

// Entry [i][j] is sampled from rho || j || i, or from rho || i || j when transposed.
void generate_matrix(PolyMatrix& a, Seed rho, bool transposed, MatrixSqueeze squeeze = MatrixSqueeze::kFixed768);

// One noise polynomial from seed || nonce, coefficients in -2..2, normal domain.
Poly sample_noise(Seed seed, std::uint8_t nonce);

// Rejection sampling of 12-bit candidates from bytes into r, starting at coefficient
// `count`; returns the new count (at most 256). Exposed for tests.
std::size_t reject_uniform(Poly& r, std::size_t count, std::span<const std::uint8_t> bytes) noexcept;

// The centred binomial distribution on NOISE_BYTES bytes. Exposed for tests.
Poly cbd2(std::span<const std::uint8_t, NOISE_BYTES> bytes) noexcept;

}  // namespace qv::poly
