#include "sha3/keccak.hpp"

#include "sha3/cpu_dispatch.hpp"

#include <bit>
#include <utility>

namespace qv::keccak {

namespace {

using Lanes = std::array<std::uint64_t, LANES>;

// The five column parities, and the value theta adds to every lane of column x.
template <std::size_t... X>
[[gnu::always_inline]] inline std::array<std::uint64_t, 5> theta_effect(const Lanes& a,
                                                                        std::index_sequence<X...>) noexcept {
  const std::array<std::uint64_t, 5> c{(a[X] ^ a[X + 5] ^ a[X + 10] ^ a[X + 15] ^ a[X + 20])...};
  return {(c[(X + 4) % 5] ^ std::rotl(c[(X + 1) % 5], 1))...};
}

// Row y of the next state: theta, rho and pi bring in its five lanes, chi mixes them. Lane
// indices are template arguments, so every rotation count is a constant; one row at a time
// keeps few values live.
template <std::size_t Y, std::size_t... X>
[[gnu::always_inline]] inline void next_row(const Lanes& a, const std::array<std::uint64_t, 5>& d, Lanes& out,
                                            std::index_sequence<X...>) noexcept {
  const std::array<std::uint64_t, 5> b{
      std::rotl(a[PI_SOURCE[5 * Y + X]] ^ d[PI_SOURCE[5 * Y + X] % 5], static_cast<int>(RHO[PI_SOURCE[5 * Y + X]]))...};
  ((out[5 * Y + X] = b[X] ^ (~b[(X + 1) % 5] & b[(X + 2) % 5])), ...);
}

template <std::size_t... Y>
[[gnu::always_inline]] inline void round(const Lanes& a, Lanes& out, std::uint64_t rc, std::index_sequence<Y...>) noexcept {
  const auto d = theta_effect(a, std::make_index_sequence<5>{});
  (next_row<Y>(a, d, out, std::make_index_sequence<5>{}), ...);
  out[0] ^= rc;
}

// The 24 rounds, alternating between two local copies (which the compiler may keep in
// registers); 24 is even, so the last round writes the first.
[[gnu::always_inline]] inline void permute_lanes(Lanes& state) noexcept {
  constexpr auto kRows = std::make_index_sequence<5>{};
  Lanes a = state;
  Lanes b;
  for (std::size_t r = 0; r < ROUNDS; r += 2) {
    round(a, b, ROUND_CONSTANTS[r], kRows);
    round(b, a, ROUND_CONSTANTS[r + 1], kRows);
  }
  state = a;
}

void permute_portable(Lanes& state) noexcept { permute_lanes(state); }

// The same rounds with three-operand rotations and and-not: about a quarter faster.
[[gnu::target("bmi,bmi2")]] void permute_bmi2(Lanes& state) noexcept { permute_lanes(state); }

}  // namespace

void permute(State& state) noexcept {
  if (cpu::use_avx2())
    permute_bmi2(state.lanes);
  else
    permute_portable(state.lanes);
}

void xor_bytes(State& state, std::size_t offset, std::span<const std::uint8_t> bytes) noexcept {
  auto* const lanes = state.lanes.data();
  detail::xor_state_bytes([lanes](std::size_t i) -> std::uint64_t& { return lanes[i]; }, offset, bytes);
}

void read_bytes(const State& state, std::size_t offset, std::span<std::uint8_t> out) noexcept {
  const auto* const lanes = state.lanes.data();
  detail::read_state_bytes([lanes](std::size_t i) { return lanes[i]; }, offset, out);
}

void absorb(State& state, std::size_t rate, std::span<const std::uint8_t> in, std::uint8_t domain) noexcept {
  state = State{};
  for (; in.size() >= rate; in = in.subspan(rate)) {
    xor_bytes(state, 0, in.first(rate));
    permute(state);
  }
  xor_bytes(state, 0, in);
  const std::uint8_t domain_byte[] = {domain};
  const std::uint8_t final_bit[] = {0x80};
  xor_bytes(state, in.size(), domain_byte);
  xor_bytes(state, rate - 1, final_bit);
}

void squeeze_block(State& state, std::span<std::uint8_t> out) noexcept {
  permute(state);
  read_bytes(state, 0, out);
}

void squeeze(State& state, std::size_t rate, std::span<std::uint8_t> out) noexcept {
  for (; out.size() > rate; out = out.subspan(rate)) squeeze_block(state, out.first(rate));
  squeeze_block(state, out);
}

}  // namespace qv::keccak
