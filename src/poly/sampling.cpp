/*
 * Builds the matrix and the noise polynomials as sponges that keccak::run_sponges squeezes block
 * by block. A MatrixEntrySponge feeds each SHAKE-128 block to rejection sampling until its entry
 * holds 256 values or, for the fixed squeeze, its byte budget is spent. A NoiseSponge turns its
 * first SHAKE-256 block into a centred binomial polynomial. MatrixSponges and NoiseSponges own
 * their sponges and hand out pointer spans, which run_together copies into one array so every
 * group advances in the same run. The public reject_uniform and cbd2 pick the AVX2 or portable
 * kernel on each call.
 */
#include "poly/sampling.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "poly/kernels.hpp"
#include "sha3/cpu_dispatch.hpp"
#include "utils/fault.hpp"
#include "utils/secret.hpp"

namespace qv::poly {

namespace {

using keccak::LaneView;

// Three blocks complete an entry almost always (about one entry in a hundred needs a fourth).
constexpr std::size_t kMatrixBlocksExpected = 3;
// Capacity of run_together's array; groups that add up to more end in a fault.
constexpr std::size_t kMaxSpongesPerRun = 24;
constexpr std::size_t kEntries = KYBER_K * KYBER_K;

// Entry e is row e / 3, column e % 3. Normal entry [i][j] reads rho || j || i; the
// transposed one rho || i || j.
template <std::size_t... E>
std::array<MatrixEntrySponge, kEntries> entry_sponges(PolyMatrix& a, Seed rho, bool transposed, MatrixSqueeze squeeze,
                                                      std::index_sequence<E...>) noexcept {
  // Example: e = 5 is row 1, column 2; it is normally sampled from rho || 2 || 1 into a[1][2], and
  // when transposed from rho || 1 || 2.
  constexpr auto row = [](std::size_t e) { return static_cast<std::uint8_t>(e / KYBER_K); };
  constexpr auto column = [](std::size_t e) { return static_cast<std::uint8_t>(e % KYBER_K); };
  return {MatrixEntrySponge(rho, transposed ? row(E) : column(E), transposed ? column(E) : row(E), squeeze,
                            a[row(E)][column(E)])...};
}

}  // namespace

MatrixEntrySponge::MatrixEntrySponge(Seed rho, std::uint8_t x, std::uint8_t y, MatrixSqueeze squeeze,
                                     Poly& entry) noexcept
    : Sponge(keccak::SHAKE128_RATE, keccak::SHAKE_DOMAIN, input_), entry_(&entry), squeeze_(squeeze) {
  std::copy(rho.begin(), rho.end(), input_.begin());
  input_[SEED_BYTES] = x;
  input_[SEED_BYTES + 1] = y;
}

bool MatrixEntrySponge::take_block(LaneView lane) noexcept {
  std::size_t length = rate();
  // A fixed squeeze cuts the last block short: with the 168-byte SHAKE-128 rate, four blocks give
  // 672 bytes and the fifth is cut to 96, ending at 768.
  if (squeeze_ == MatrixSqueeze::kFixed768) length = std::min(length, MATRIX_SAMPLE_BYTES - squeezed_);
  std::array<std::uint8_t, keccak::SHAKE128_RATE> block;
  const auto bytes = std::span(block).first(length);
  lane.read_bytes(0, bytes);
  squeezed_ += length;
  count_ = reject_uniform(*entry_, count_, bytes);
  const bool more = count_ < KYBER_N && (squeeze_ == MatrixSqueeze::kUntilComplete || squeezed_ < MATRIX_SAMPLE_BYTES);
  // Coefficients that no value reached (only after a fixed squeeze ran short) stay 0.
  if (!more) std::fill(entry_->coeffs.begin() + static_cast<std::ptrdiff_t>(count_), entry_->coeffs.end(), std::int16_t{0});
  return more;
}

std::size_t MatrixEntrySponge::extra_blocks_expected() const noexcept { return kMatrixBlocksExpected - 1; }

MatrixSponges::MatrixSponges(PolyMatrix& a, Seed rho, bool transposed, MatrixSqueeze squeeze) noexcept
    : entries_(entry_sponges(a, rho, transposed, squeeze, std::make_index_sequence<kEntries>{})) {
  // The pointers address this object's own entries_, so the spans from sponges() refer to this
  // instance only.
  for (std::size_t e = 0; e < kEntries; ++e) pointers_[e] = &entries_[e];
}

NoiseSponge::NoiseSponge(Seed seed, std::uint8_t nonce, Poly& target) noexcept
    : Sponge(keccak::SHAKE256_RATE, keccak::SHAKE_DOMAIN, input_), target_(&target) {
  std::copy(seed.begin(), seed.end(), input_.begin());
  input_[SEED_BYTES] = nonce;
}

// The seed is secret; the bulk wipe keeps seven of these cheap per encryption.
NoiseSponge::~NoiseSponge() { wipe_bulk(input_.data(), input_.size()); }

bool NoiseSponge::take_block(LaneView lane) noexcept {
  std::array<std::uint8_t, NOISE_BYTES> bytes;
  const ScopedWipe wipe_bytes_read(bytes);
  lane.read_bytes(0, bytes);
  *target_ = cbd2(bytes);
  // One block gives all the bytes cbd2 needs, so the sponge ends here.
  return false;
}

NoiseSponges::NoiseSponges(Seed seed, std::uint8_t first_nonce, std::span<Poly* const> targets) {
  if (targets.size() > MAX) fault("too many noise polynomials for one run");
  // The nonce wraps in 8 bits: first_nonce 254 with three targets gives 254, 255, 0.
  for (; count_ < targets.size(); ++count_)
    pointers_[count_] = &noise_[count_].emplace(seed, static_cast<std::uint8_t>(first_nonce + count_), *targets[count_]);
}

void run_together(std::initializer_list<std::span<Sponge* const>> groups) {
  std::array<Sponge*, kMaxSpongesPerRun> all;
  std::size_t count = 0;
  for (const auto group : groups) {
    // Checked as size > room left, a subtraction that cannot wrap since count never exceeds
    // all.size().
    if (group.size() > all.size() - count) fault("too many sponges for one run");
    std::copy(group.begin(), group.end(), all.begin() + static_cast<std::ptrdiff_t>(count));
    count += group.size();
  }
  keccak::run_sponges(std::span(all).first(count));
}

void generate_matrix(PolyMatrix& a, Seed rho, bool transposed, MatrixSqueeze squeeze) {
  MatrixSponges matrix(a, rho, transposed, squeeze);
  run_together({matrix.sponges()});
}

std::size_t reject_uniform(Poly& r, std::size_t count, std::span<const std::uint8_t> bytes) noexcept {
  return cpu::use_avx2() ? avx2::reject_uniform(r, count, bytes) : portable::reject_uniform(r, count, bytes);
}

Poly cbd2(std::span<const std::uint8_t, NOISE_BYTES> bytes) noexcept {
  Poly r;
  if (cpu::use_avx2())
    avx2::cbd2(bytes, r);
  else
    portable::cbd2(bytes, r);
  return r;
}

}  // namespace qv::poly
