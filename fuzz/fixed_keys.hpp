// The fixed key pair that the fuzz targets open envelopes with, shared with the corpus
// generator so that its sealed envelopes open in the targets.
#pragma once

#include <array>
#include <cstdint>

#include "platform/kyber_ipd.hpp"

namespace qv::fuzz {

struct FixedKeyPair {
  std::array<std::uint8_t, platform::ipd::PUBLIC_KEY_BYTES> pk;
  std::array<std::uint8_t, platform::ipd::SECRET_KEY_BYTES> sk;
};

inline const FixedKeyPair& fixed_key_pair() {
  static const FixedKeyPair pair = [] {
    FixedKeyPair p;
    std::array<std::uint8_t, 32> d, z;
    d.fill(0x11);
    z.fill(0x22);
    platform::ipd::keypair_derand(d, z, p.pk, p.sk);
    return p;
  }();
  return pair;
}

}  // namespace qv::fuzz
