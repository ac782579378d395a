// Four Keccak-f[1600] states permuted together: with AVX2 one 256-bit word holds the same
// lane of all four, so a permutation of four independent sponges costs little more than
// one. The sponges need not agree in rate, input or length: only the permutation is shared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "sha3/keccak.hpp"

namespace qv::keccak {

inline constexpr std::size_t X4_WAYS = 4;
inline constexpr unsigned ALL_WAYS = (1u << X4_WAYS) - 1;

// lanes[i][j] is lane i of state j.
struct alignas(32) StateX4 {
  std::array<std::array<std::uint64_t, X4_WAYS>, LANES> lanes{};
};

// Permutes the states whose bit is set in `active` (bit j for state j). The AVX2 paths
// permute all four at once; the portable path, and a lone state, take the scalar code.
void permute_x4(StateX4& states, unsigned active = ALL_WAYS) noexcept;

namespace avx2 {
// Only on a CPU with AVX2, and with AVX-512VL for the second.
void permute_x4(StateX4& states) noexcept;
void permute_x4_avx512(StateX4& states) noexcept;
}  // namespace avx2

// State `way` of a StateX4, read and written in place.
class LaneView {
 public:
  LaneView(StateX4& states, std::size_t way) noexcept : states_(&states), way_(way) {}
  void clear() noexcept;
  // XORs `bytes` in from state byte `offset` on (offset + size <= 200).
  void xor_bytes(std::size_t offset, std::span<const std::uint8_t> bytes) noexcept;
  // Copies state bytes offset.. into `out` (offset + size <= 200).
  void read_bytes(std::size_t offset, std::span<std::uint8_t> out) const noexcept;

 private:
  StateX4* states_;
  std::size_t way_;
};

// One sponge computation run by run_sponges: absorbs its input one block per permutation,
// adds the padding, then hands each squeezed block to take_block for as long as it asks.
class Sponge {
 public:
  Sponge(std::size_t rate, std::uint8_t domain, std::span<const std::uint8_t> input) noexcept
      : rate_(rate), domain_(domain), input_(input) {}
  // A sponge refers to its input (often a member of the derived class): it stays in place.
  Sponge(const Sponge&) = delete;
  Sponge& operator=(const Sponge&) = delete;

  // Called on a zero state before the first permutation and after each one; returns whether
  // the sponge needs another permutation.
  bool step(LaneView lane) noexcept;

  // How many permutations the sponge will likely take: the absorbed blocks and the blocks it
  // is expected to squeeze after the first.
  std::size_t expected_permutations() const noexcept { return input_.size() / rate_ + 1 + extra_blocks_expected(); }

 protected:
  ~Sponge() = default;
  std::size_t rate() const noexcept { return rate_; }
  // The next output block is bytes 0..rate-1 of the state; returns whether to squeeze on.
  virtual bool take_block(LaneView lane) noexcept = 0;
  virtual std::size_t extra_blocks_expected() const noexcept { return 0; }

 private:
  std::size_t rate_;
  std::uint8_t domain_;
  std::span<const std::uint8_t> input_;
  bool absorbing_ = true;
};

// Runs every sponge to its end, four at a time; each starts as soon as a way falls free. The
// longest start first (the list is reordered), which keeps the four ways busy to the end.
void run_sponges(std::span<Sponge*> sponges) noexcept;

// A sponge whose output is the first out.size() (at most one block) bytes: a SHA-3 digest
// or a short SHAKE output.
class DigestSponge final : public Sponge {
 public:
  DigestSponge(std::size_t rate, std::uint8_t domain, std::span<const std::uint8_t> input,
               std::span<std::uint8_t> out) noexcept
      : Sponge(rate, domain, input), out_(out) {}

 private:
  bool take_block(LaneView lane) noexcept override;
  std::span<std::uint8_t> out_;
};

}  // namespace qv::keccak
