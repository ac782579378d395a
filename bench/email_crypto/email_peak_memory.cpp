// Peak resident memory of opening envelopes past 2 GiB, laid out in sparse mappings of
// zeros (only the pages written cost memory): the 1180-byte envelope of "hello" (associated
// data "abc") at the start of 2^31 + 1180 bytes, and the same fields with the stored copy
// of the associated data grown to 2^31 bytes and to just under the 2^31 - 1 total. Opening
// should stay under 16 MiB above the memory resident before it.
// Run: email_peak_memory
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "quorvantis.h"
#include "support/memory_probe.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kAWord = 1164;  // offset of A in an envelope as sealed
constexpr std::size_t kAad = 1168;
constexpr std::size_t k2GiB = std::size_t{1} << 31;

void put_word(std::uint8_t* at, std::size_t v) {
  for (std::size_t k = 0; k < 4; ++k) at[k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}

}  // namespace

int main() {
  Bytes pk(QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES), sk(QUORVANTIS_HYBRID_SECRET_KEY_BYTES);
  if (quorvantis_composite_keygen(pk.data(), pk.size(), sk.data(), sk.size()) != 0) return 1;
  const Bytes message = {'h', 'e', 'l', 'l', 'o'}, aad = {'a', 'b', 'c'};
  Bytes envelope(QUORVANTIS_ENVELOPE_OVERHEAD_BYTES + aad.size() + message.size());
  if (quorvantis_email_encrypt(pk.data(), QUORVANTIS_KYBER_PUBLIC_KEY_BYTES, message.data(), message.size(), aad.data(),
                               aad.size(), envelope.data(), envelope.size()) < 0)
    return 1;

  const struct {
    const char* name;
    std::size_t a, tail;
  } cases[] = {
      {"envelope at the start of 2^31 + 1180 bytes", aad.size(), k2GiB},
      {"stored associated data of 2^31 bytes", k2GiB, 0},
      {"stored associated data filling 2^31 - 1 bytes", k2GiB - 1 - QUORVANTIS_ENVELOPE_OVERHEAD_BYTES - 5, 0},
  };
  for (const auto& c : cases) {
    qv::test::ZeroMapping mapping(kAad + c.a + 4 + message.size() + c.tail);
    std::copy(envelope.begin(), envelope.begin() + kAWord, mapping.data());
    put_word(mapping.data() + kAWord, c.a);
    std::copy(envelope.begin() + kAad, envelope.begin() + kAad + 3, mapping.data() + kAad);
    std::copy(envelope.begin() + kAad + 3, envelope.end(), mapping.data() + kAad + c.a);
    Bytes out(64);
    const qv::test::PeakRssProbe probe;
    const auto start = std::chrono::steady_clock::now();
    const int rc = quorvantis_email_decrypt(sk.data(), QUORVANTIS_KYBER_SECRET_KEY_BYTES, mapping.data(),
                                            mapping.size(), aad.data(), aad.size(), out.data(), out.size());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s (%zu bytes): result %d in %.2f ms; resident before %.1f MiB, peak above it %.2f MiB\n", c.name,
                mapping.size(), rc, ms, static_cast<double>(probe.start()) / (1 << 20),
                static_cast<double>(probe.growth()) / (1 << 20));
  }
  return 0;
}
