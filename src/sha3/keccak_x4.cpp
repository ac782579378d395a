#include "sha3/keccak_x4.hpp"

#include <bit>

#include "sha3/cpu_dispatch.hpp"
#include "utils/secret.hpp"

namespace qv::keccak {

namespace {

void copy_out(const StateX4& states, std::size_t way, State& state) noexcept {
  for (std::size_t i = 0; i < LANES; ++i) state.lanes[i] = states.lanes[i][way];
}

void copy_in(StateX4& states, std::size_t way, const State& state) noexcept {
  for (std::size_t i = 0; i < LANES; ++i) states.lanes[i][way] = state.lanes[i];
}

// One state at a time through the scalar permutation.
void permute_each(StateX4& states, unsigned active) noexcept {
  State state;
  const ScopedWipe wipe_state(state);
  for (std::size_t way = 0; way < X4_WAYS; ++way) {
    if ((active >> way & 1u) == 0) continue;
    copy_out(states, way, state);
    permute(state);
    copy_in(states, way, state);
  }
}

}  // namespace

void permute_x4(StateX4& states, unsigned active) noexcept {
  // A lone state is cheaper through the scalar permutation than as one of four.
  const bool together = std::popcount(active) > 1;
  if (together && cpu::use_avx512())
    avx2::permute_x4_avx512(states);
  else if (together && cpu::use_avx2())
    avx2::permute_x4(states);
  else
    permute_each(states, active);
}

void LaneView::clear() noexcept {
  for (auto& lane : states_->lanes) lane[way_] = 0;
}

// The lambdas hold the lane array and the way by value: byte stores may alias anything, and
// this keeps the compiler from reloading both for every lane.
void LaneView::xor_bytes(std::size_t offset, std::span<const std::uint8_t> bytes) noexcept {
  auto* const lanes = states_->lanes.data();
  const std::size_t way = way_;
  detail::xor_state_bytes([lanes, way](std::size_t i) -> std::uint64_t& { return lanes[i][way]; }, offset, bytes);
}

void LaneView::read_bytes(std::size_t offset, std::span<std::uint8_t> out) const noexcept {
  const auto* const lanes = states_->lanes.data();
  const std::size_t way = way_;
  detail::read_state_bytes([lanes, way](std::size_t i) { return lanes[i][way]; }, offset, out);
}

bool Sponge::step(LaneView lane) noexcept {
  if (!absorbing_) return take_block(lane);
  if (input_.size() >= rate_) {
    lane.xor_bytes(0, input_.first(rate_));
    input_ = input_.subspan(rate_);
    return true;
  }
  // The last, partial block with the padding: domain byte after the input, final bit at the
  // end of the block.
  lane.xor_bytes(0, input_);
  const std::uint8_t domain_byte[] = {domain_};
  const std::uint8_t final_bit[] = {0x80};
  lane.xor_bytes(input_.size(), domain_byte);
  lane.xor_bytes(rate_ - 1, final_bit);
  absorbing_ = false;
  return true;
}

bool DigestSponge::take_block(LaneView lane) noexcept {
  lane.read_bytes(0, out_);
  return false;
}

void run_sponges(std::span<Sponge*> sponges) noexcept {
  // A stable insertion sort: a run has a handful of sponges, and this allocates nothing.
  for (std::size_t i = 1; i < sponges.size(); ++i) {
    Sponge* const moving = sponges[i];
    std::size_t j = i;
    for (; j > 0 && sponges[j - 1]->expected_permutations() < moving->expected_permutations(); --j)
      sponges[j] = sponges[j - 1];
    sponges[j] = moving;
  }
  StateX4 states;
  const ScopedWipe wipe_states(states);
  std::array<Sponge*, X4_WAYS> running{};
  std::size_t next = 0;
  for (;;) {
    unsigned active = 0;
    for (std::size_t way = 0; way < X4_WAYS; ++way) {
      LaneView lane(states, way);
      // A way whose sponge is done takes the next one, which starts on a zero state.
      while (running[way] == nullptr || !running[way]->step(lane)) {
        running[way] = nullptr;
        if (next == sponges.size()) break;
        running[way] = sponges[next++];
        lane.clear();
      }
      if (running[way] != nullptr) active |= 1u << way;
    }
    if (active == 0) return;
    permute_x4(states, active);
  }
}

}  // namespace qv::keccak
