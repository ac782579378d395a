#include "ratchet/siphash.hpp"

#include <bit>

namespace qv::ratchet {

namespace {

constexpr std::size_t kWordBytes = 8;
constexpr unsigned kCompressionRounds = 2;
constexpr unsigned kFinalizationRounds = 4;

std::uint64_t load_u64_le(std::span<const std::uint8_t> bytes) noexcept {
  std::uint64_t v = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) v = (v << 8) | bytes[i];
  return v;
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() noexcept {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void absorb(std::uint64_t m) noexcept {
    v3 ^= m;
    for (unsigned r = 0; r < kCompressionRounds; ++r) round();
    v0 ^= m;
  }
};

}  // namespace

std::uint64_t siphash24(std::span<const std::uint8_t, SIPHASH_KEY_BYTES> key,
                        std::span<const std::uint8_t> message) noexcept {
  const std::uint64_t k0 = load_u64_le(key.first<kWordBytes>());
  const std::uint64_t k1 = load_u64_le(key.last<kWordBytes>());
  SipState s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
             k1 ^ 0x7465646279746573ull};

  std::span<const std::uint8_t> rest = message;
  for (; rest.size() >= kWordBytes; rest = rest.subspan(kWordBytes)) s.absorb(load_u64_le(rest.first(kWordBytes)));
  // The last word: the remaining bytes, with the message length (mod 256) in the top byte.
  s.absorb(load_u64_le(rest) | (static_cast<std::uint64_t>(message.size()) << 56));

  s.v2 ^= 0xff;
  for (unsigned r = 0; r < kFinalizationRounds; ++r) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace qv::ratchet
