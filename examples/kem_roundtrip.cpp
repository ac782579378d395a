// The library's own Kyber-768 in a few lines: a key pair from a seed, an encapsulation and
// its decapsulation, and implicit rejection of a damaged ciphertext.
#include <array>
#include <cstdio>

#include "kyber768/kem.hpp"
#include "utils/random.hpp"

namespace {

void print_hex(const char* label, std::span<const std::uint8_t> bytes, std::size_t shown = 16) {
  std::printf("%-22s", label);
  for (std::size_t i = 0; i < shown && i < bytes.size(); ++i) std::printf("%02x", bytes[i]);
  std::printf("%s (%zu bytes)\n", bytes.size() > shown ? "..." : "", bytes.size());
}

}  // namespace

int main() {
  using namespace qv::kyber768;
  std::array<std::uint8_t, PUBLIC_KEY_BYTES> pk;
  std::array<std::uint8_t, SECRET_KEY_BYTES> sk;
  const auto seed = qv::random_bytes();
  kem_keypair(seed, pk, sk);
  print_hex("public key", pk);

  std::array<std::uint8_t, CIPHERTEXT_BYTES> ct;
  const auto coins = qv::random_bytes();
  const SharedSecret sent = kem_encapsulate(pk, coins, ct);
  print_hex("ciphertext", ct);

  // The shared secrets themselves are never printed, only whether the two sides agree.
  const SharedSecret received = kem_decapsulate(ct, sk);
  const bool agree = sent.array() == received.array();
  std::printf("secrets agree:        %s (%zu bytes)\n", agree ? "yes" : "NO", received.size());

  ct[0] ^= 1;
  const SharedSecret rejected = kem_decapsulate(ct, sk);
  std::printf("implicit rejection:   %s (a damaged ciphertext gives another secret)\n",
              rejected.array() != sent.array() ? "yes" : "NO");
  return agree && rejected.array() != sent.array() ? 0 : 1;
}
