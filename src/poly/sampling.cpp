#include "poly/sampling.hpp"

#include <array>
#include <vector>

#include "platform/sha3.hpp"
#include "utils/secret.hpp"

namespace qv::poly {

namespace {

constexpr std::size_t kShake128Rate = 168;
// Three blocks complete an entry with overwhelming probability; a longer squeeze is only
// needed after an unlucky run.
constexpr std::size_t kInitialSqueeze = 3 * kShake128Rate;

std::array<std::uint8_t, SEED_BYTES + 2> matrix_input(Seed rho, std::uint8_t x, std::uint8_t y) {
  std::array<std::uint8_t, SEED_BYTES + 2> in{};
  std::copy(rho.begin(), rho.end(), in.begin());
  in[SEED_BYTES] = x;
  in[SEED_BYTES + 1] = y;
  return in;
}

void sample_entry(Poly& entry, std::span<const std::uint8_t> input, MatrixSqueeze squeeze) {
  entry = Poly{};
  if (squeeze == MatrixSqueeze::kFixed768) {
    std::array<std::uint8_t, MATRIX_SAMPLE_BYTES> buffer;
    sha3::shake128(input, buffer);
    reject_uniform(entry, 0, buffer);
    return;
  }
  // SHAKE output of length L is a prefix of any longer output, so squeezing afresh at a
  // greater length continues the same stream.
  std::vector<std::uint8_t> buffer(kInitialSqueeze);
  std::size_t used = 0;
  std::size_t count = 0;
  for (;;) {
    sha3::shake128(input, buffer);
    const std::size_t whole_groups = (buffer.size() - used) / 3 * 3;
    count = reject_uniform(entry, count, std::span(buffer).subspan(used, whole_groups));
    used += whole_groups;
    if (count == KYBER_N) return;
    buffer.resize(buffer.size() + kShake128Rate * 2);
  }
}

}  // namespace

std::size_t reject_uniform(Poly& r, std::size_t count, std::span<const std::uint8_t> bytes) noexcept {
  for (std::size_t p = 0; p + 3 <= bytes.size() && count < KYBER_N; p += 3) {
    const auto d1 = static_cast<std::uint16_t>(bytes[p] | ((bytes[p + 1] & 0x0F) << 8));
    const auto d2 = static_cast<std::uint16_t>((bytes[p + 1] >> 4) | (bytes[p + 2] << 4));
    if (d1 < KYBER_Q) r[count++] = static_cast<std::int16_t>(d1);
    if (d2 < KYBER_Q && count < KYBER_N) r[count++] = static_cast<std::int16_t>(d2);
  }
  return count;
}

void generate_matrix(PolyMatrix& a, Seed rho, bool transposed, MatrixSqueeze squeeze) {
  for (std::uint8_t i = 0; i < KYBER_K; ++i) {
    for (std::uint8_t j = 0; j < KYBER_K; ++j) {
      const auto input = transposed ? matrix_input(rho, i, j) : matrix_input(rho, j, i);
      sample_entry(a[i][j], input, squeeze);
    }
  }
}

Poly cbd2(std::span<const std::uint8_t, NOISE_BYTES> bytes) noexcept {
  Poly r;
  for (std::size_t i = 0; i < NOISE_BYTES; ++i) {
    const unsigned b = bytes[i];
    const unsigned pairs = (b & 0x55u) + ((b >> 1) & 0x55u);  // b0+b1, b2+b3, b4+b5, b6+b7
    r[2 * i] = static_cast<std::int16_t>(static_cast<int>(pairs & 0x3u) - static_cast<int>((pairs >> 2) & 0x3u));
    r[2 * i + 1] =
        static_cast<std::int16_t>(static_cast<int>((pairs >> 4) & 0x3u) - static_cast<int>((pairs >> 6) & 0x3u));
  }
  return r;
}

Poly sample_noise(Seed seed, std::uint8_t nonce) {
  SecretArray<SEED_BYTES + 1> input;
  std::copy(seed.begin(), seed.end(), input.data());
  input[SEED_BYTES] = nonce;
  SecretArray<NOISE_BYTES> buffer;
  sha3::shake256(input.span(), buffer.span());
  return cbd2(buffer.span());
}

}  // namespace qv::poly
