// Keccak-f[1600] (FIPS 202) and the sponge steps that the SHA-3 functions and the Kyber
// samplers are built from: one state here, four states side by side in keccak_x4.hpp.
//
// A sponge is used in two steps: `absorb` takes the whole input and its padding, then each
// `squeeze_block` permutes and reads the next block. Nothing is permuted in between, so a
// fresh state can be filled in any order before the first squeeze.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace qv::keccak {

inline constexpr std::size_t LANES = 25;
inline constexpr std::size_t ROUNDS = 24;
inline constexpr std::size_t STATE_BYTES = 8 * LANES;

// Rates (block sizes) in bytes: 1600 bits minus twice the security level.
inline constexpr std::size_t SHAKE128_RATE = 168;
inline constexpr std::size_t SHAKE256_RATE = 136;
inline constexpr std::size_t SHA3_256_RATE = 136;
inline constexpr std::size_t SHA3_512_RATE = 72;

// The domain bits and the first padding bit, as one byte after the message.
inline constexpr std::uint8_t SHA3_DOMAIN = 0x06;
inline constexpr std::uint8_t SHAKE_DOMAIN = 0x1F;

namespace detail {

// The rotation of lane x + 5y, from the walk (x, y) -> (y, 2x + 3y) over 24 steps.
constexpr std::array<unsigned, LANES> make_rho() {
  std::array<unsigned, LANES> rho{};
  unsigned x = 1, y = 0;
  for (unsigned t = 0; t < ROUNDS; ++t) {
    rho[x + 5 * y] = ((t + 1) * (t + 2) / 2) % 64;
    const unsigned next_y = (2 * x + 3 * y) % 5;
    x = y;
    y = next_y;
  }
  return rho;
}

// Where pi moves lane x + 5y: to position y + 5 * ((2x + 3y) mod 5).
constexpr std::array<unsigned, LANES> make_pi() {
  std::array<unsigned, LANES> pi{};
  for (unsigned i = 0; i < LANES; ++i) {
    const unsigned x = i % 5, y = i / 5;
    pi[i] = y + 5 * ((2 * x + 3 * y) % 5);
  }
  return pi;
}

// The lane that pi moves to position p.
constexpr std::array<unsigned, LANES> make_pi_source(const std::array<unsigned, LANES>& pi) {
  std::array<unsigned, LANES> source{};
  for (unsigned i = 0; i < LANES; ++i) source[pi[i]] = i;
  return source;
}

// The round constants from the degree-8 LFSR rc(t).
constexpr std::array<std::uint64_t, ROUNDS> make_round_constants() {
  std::array<std::uint64_t, ROUNDS> rc{};
  unsigned lfsr = 1;
  for (unsigned round = 0; round < ROUNDS; ++round) {
    for (unsigned j = 0; j < 7; ++j) {
      if (lfsr & 1u) rc[round] |= std::uint64_t{1} << ((1u << j) - 1);
      lfsr = (lfsr & 0x80u) ? ((lfsr << 1) ^ 0x71u) & 0xFFu : lfsr << 1;
    }
  }
  return rc;
}

inline std::uint64_t load_le64(const std::uint8_t* p) noexcept {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof(v));
  return std::endian::native == std::endian::little ? v : __builtin_bswap64(v);
}

inline void store_le64(std::uint8_t* p, std::uint64_t v) noexcept {
  if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap64(v);
  std::memcpy(p, &v, sizeof(v));
}

// Byte access to a state through `lane(i)`, a reference to lane i: whole lanes where the
// offset allows, single bytes at the edges.
template <class LaneAt>
[[gnu::always_inline]] inline void xor_state_bytes(LaneAt lane, std::size_t offset,
                                                   std::span<const std::uint8_t> bytes) noexcept {
  const auto xor_byte = [&](std::size_t i) { lane((offset + i) / 8) ^= std::uint64_t{bytes[i]} << (8 * ((offset + i) % 8)); };
  std::size_t i = 0;
  for (; (offset + i) % 8 != 0 && i < bytes.size(); ++i) xor_byte(i);
  for (std::size_t l = (offset + i) / 8; i + 8 <= bytes.size(); i += 8, ++l) lane(l) ^= load_le64(bytes.data() + i);
  for (; i < bytes.size(); ++i) xor_byte(i);
}

template <class LaneAt>
[[gnu::always_inline]] inline void read_state_bytes(LaneAt lane, std::size_t offset,
                                                    std::span<std::uint8_t> out) noexcept {
  const auto read_byte = [&](std::size_t i) { out[i] = static_cast<std::uint8_t>(lane((offset + i) / 8) >> (8 * ((offset + i) % 8))); };
  std::size_t i = 0;
  for (; (offset + i) % 8 != 0 && i < out.size(); ++i) read_byte(i);
  for (std::size_t l = (offset + i) / 8; i + 8 <= out.size(); i += 8, ++l) store_le64(out.data() + i, lane(l));
  for (; i < out.size(); ++i) read_byte(i);
}

}  // namespace detail

inline constexpr std::array<unsigned, LANES> RHO = detail::make_rho();
inline constexpr std::array<unsigned, LANES> PI = detail::make_pi();
inline constexpr std::array<unsigned, LANES> PI_SOURCE = detail::make_pi_source(PI);
inline constexpr std::array<std::uint64_t, ROUNDS> ROUND_CONSTANTS = detail::make_round_constants();
static_assert(RHO[1] == 1 && RHO[2] == 62 && RHO[24] == 14 && PI[1] == 10);
static_assert(ROUND_CONSTANTS[0] == 1 && ROUND_CONSTANTS[1] == 0x8082 && ROUND_CONSTANTS[23] == 0x8000000080008008);

// Lane i holds bytes 8i..8i+7 of the state, little-endian.
struct State {
  std::array<std::uint64_t, LANES> lanes{};
};

void permute(State& state) noexcept;

// XORs `bytes` into the state from byte `offset` on (offset + size <= 200).
void xor_bytes(State& state, std::size_t offset, std::span<const std::uint8_t> bytes) noexcept;
// Copies state bytes offset.. into `out` (offset + size <= 200).
void read_bytes(const State& state, std::size_t offset, std::span<std::uint8_t> out) noexcept;

// Absorbs all of `in` into a fresh state, then the domain byte and the final padding bit.
// Every full block is permuted; the block holding the padding is not.
void absorb(State& state, std::size_t rate, std::span<const std::uint8_t> in, std::uint8_t domain) noexcept;
// Permutes and copies the first out.size() bytes (at most one block) of the new block.
void squeeze_block(State& state, std::span<std::uint8_t> out) noexcept;
// Squeezes out.size() bytes, block after block, from a state fresh out of `absorb`.
void squeeze(State& state, std::size_t rate, std::span<std::uint8_t> out) noexcept;

}  // namespace qv::keccak
