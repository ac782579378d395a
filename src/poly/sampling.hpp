// Uniform matrix sampling (SHAKE-128) and centred binomial noise (SHAKE-256, eta = 2).
//
// Every matrix entry and every noise polynomial is a sponge of its own. The sponges of a
// step, and any others that do not depend on their results (the hash of a key), are run
// together four at a time (sha3/keccak_x4.hpp): see run_together.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

#include "poly/poly.hpp"
#include "sha3/keccak_x4.hpp"

namespace qv::poly {

using Seed = std::span<const std::uint8_t, SEED_BYTES>;
using keccak::Sponge;

// How much SHAKE-128 output one matrix entry may read.
enum class MatrixSqueeze {
  // Exactly MATRIX_SAMPLE_BYTES; coefficients not reached stay 0 (the library's own KEM).
  kFixed768,
  // As long as it takes to accept 256 values (the draft-standard KEM).
  kUntilComplete,
};

// One matrix entry: SHAKE-128(rho || x || y) squeezed block by block, each block sampled as
// it comes. The squeeze stops once 256 values are accepted (later bytes would be ignored)
// or, for the fixed squeeze, once 768 bytes are read: the same entry as sampling the whole
// fixed-length output at once.
class MatrixEntrySponge final : public Sponge {
 public:
  MatrixEntrySponge(Seed rho, std::uint8_t x, std::uint8_t y, MatrixSqueeze squeeze, Poly& entry) noexcept;

 private:
  bool take_block(keccak::LaneView lane) noexcept override;
  std::size_t extra_blocks_expected() const noexcept override;

  std::array<std::uint8_t, SEED_BYTES + 2> input_;
  Poly* entry_;
  MatrixSqueeze squeeze_;
  std::size_t squeezed_ = 0;
  std::size_t count_ = 0;
};

// The nine entry sponges of a matrix. Entry [i][j] is sampled from rho || j || i, or from
// rho || i || j when transposed.
class MatrixSponges {
 public:
  MatrixSponges(PolyMatrix& a, Seed rho, bool transposed, MatrixSqueeze squeeze) noexcept;
  std::span<Sponge* const> sponges() const noexcept { return pointers_; }

 private:
  std::array<MatrixEntrySponge, KYBER_K * KYBER_K> entries_;
  std::array<Sponge*, KYBER_K * KYBER_K> pointers_;
};

// The sponge of one noise polynomial: SHAKE-256(seed || nonce), 128 bytes, into `target`.
class NoiseSponge final : public Sponge {
 public:
  NoiseSponge(Seed seed, std::uint8_t nonce, Poly& target) noexcept;
  ~NoiseSponge();

 private:
  bool take_block(keccak::LaneView lane) noexcept override;
  std::array<std::uint8_t, SEED_BYTES + 1> input_;
  Poly* target_;
};

// The noise sponges of targets[i] = noise of seed || (first_nonce + i), for up to the seven
// polynomials of one encryption.
class NoiseSponges {
 public:
  static constexpr std::size_t MAX = 2 * KYBER_K + 1;
  NoiseSponges(Seed seed, std::uint8_t first_nonce, std::span<Poly* const> targets);
  std::span<Sponge* const> sponges() const noexcept { return std::span(pointers_).first(count_); }

 private:
  std::array<std::optional<NoiseSponge>, MAX> noise_;
  std::array<Sponge*, MAX> pointers_{};
  std::size_t count_ = 0;
};

// Runs the sponges of all groups to their end in one run.
void run_together(std::initializer_list<std::span<Sponge* const>> groups);

// The matrix alone.
void generate_matrix(PolyMatrix& a, Seed rho, bool transposed, MatrixSqueeze squeeze = MatrixSqueeze::kFixed768);

// Rejection sampling of 12-bit candidates from bytes into r, starting at coefficient
// `count`; returns the new count (at most 256). Exposed for tests.
std::size_t reject_uniform(Poly& r, std::size_t count, std::span<const std::uint8_t> bytes) noexcept;

// The centred binomial distribution on NOISE_BYTES bytes. Exposed for tests.
Poly cbd2(std::span<const std::uint8_t, NOISE_BYTES> bytes) noexcept;

}  // namespace qv::poly
