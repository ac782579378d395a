#include "sha3/sha3.hpp"

#include "sha3/keccak.hpp"
#include "utils/secret.hpp"

namespace qv::sha3 {

namespace {

// One sponge over `in`, squeezed to out.size() bytes. The library's own Keccak beats a call
// through OpenSSL here: most inputs are a block or two, where OpenSSL's per-call set-up
// costs more than the permutation.
void sponge(std::size_t rate, std::uint8_t domain, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  keccak::State state;
  const ScopedWipe wipe_state(state);
  keccak::absorb(state, rate, in, domain);
  keccak::squeeze(state, rate, out);
}

}  // namespace

void sha3_256(std::span<const std::uint8_t> in, std::span<std::uint8_t, SHA3_256_BYTES> out) {
  sponge(keccak::SHA3_256_RATE, keccak::SHA3_DOMAIN, in, out);
}

void sha3_512(std::span<const std::uint8_t> in, std::span<std::uint8_t, SHA3_512_BYTES> out) {
  sponge(keccak::SHA3_512_RATE, keccak::SHA3_DOMAIN, in, out);
}

void shake128(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  sponge(keccak::SHAKE128_RATE, keccak::SHAKE_DOMAIN, in, out);
}

void shake256(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  sponge(keccak::SHAKE256_RATE, keccak::SHAKE_DOMAIN, in, out);
}

}  // namespace qv::sha3
