// Opening e-mail envelopes made of arbitrary bytes: every length word and field, the key
// unwrap and GCM, with a fixed recipient key. Nothing may crash, read out of bounds or
// write past the stated capacity; the results themselves are checked by the test suites.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fixed_keys.hpp"
#include "quorvantis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& key = qv::fuzz::fixed_key_pair();
  // A capacity of exactly the envelope's length also covers a buffer too small for the
  // plaintext: a plaintext is never longer than its envelope, and an empty one needs room 0.
  std::vector<std::uint8_t> out(size);
  const int result =
      quorvantis_email_decrypt(key.sk.data(), key.sk.size(), data, size, nullptr, 0, out.data(), out.size());
  if (result > static_cast<int>(size)) __builtin_trap();
  return 0;
}
