// One noise polynomial from seed || nonce by a single SHAKE-256 call, coefficients in -2..2,
// normal domain: the value the library's noise sponges must give, computed the plain way.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "poly/sampling.hpp"
#include "sha3/sha3.hpp"

namespace qv::test {

inline poly::Poly sample_noise(poly::Seed seed, std::uint8_t nonce) {
  std::array<std::uint8_t, poly::SEED_BYTES + 1> input;
  std::copy(seed.begin(), seed.end(), input.begin());
  input[poly::SEED_BYTES] = nonce;
  std::array<std::uint8_t, poly::NOISE_BYTES> buffer;
  sha3::shake256(input, buffer);
  return poly::cbd2(buffer);
}

}  // namespace qv::test
