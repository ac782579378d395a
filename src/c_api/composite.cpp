// Hybrid Kyber-768 + X25519 key generation and SRTP master-key derivation.
#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string_view>

#include "c_api/fault_point.hpp"
#include "c_api/guard.hpp"
#include "platform/csprng.hpp"
#include "platform/kdf.hpp"
#include "platform/kyber_ipd.hpp"
#include "platform/x25519.hpp"
#include "quorvantis.h"
#include "utils/as_bytes.hpp"
#include "utils/secret.hpp"

namespace qv::capi {

namespace {

namespace ipd = platform::ipd;
using platform::X25519_KEY_BYTES;

inline constexpr std::size_t HYBRID_PUBLIC_KEY_BYTES = QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES;
inline constexpr std::size_t HYBRID_SECRET_KEY_BYTES = QUORVANTIS_HYBRID_SECRET_KEY_BYTES;
inline constexpr std::size_t SRTP_MASTER_KEY_BYTES = QUORVANTIS_SRTP_MASTER_KEY_BYTES;
inline constexpr std::size_t SRTP_MASTER_SALT_BYTES = QUORVANTIS_SRTP_MASTER_SALT_BYTES;
static_assert(HYBRID_PUBLIC_KEY_BYTES == ipd::PUBLIC_KEY_BYTES + X25519_KEY_BYTES);
static_assert(HYBRID_SECRET_KEY_BYTES == ipd::SECRET_KEY_BYTES + X25519_KEY_BYTES);

constexpr std::string_view kSrtpKeyLabel = "quorvantis-srtp-master-key";
constexpr std::string_view kSrtpSaltLabel = "quorvantis-srtp-master-salt";

// One generated pair until it is copied out. The secret halves wipe themselves when the
// pair is released, on the normal path and while a fault unwinds alike.
struct HybridKeyPair {
  std::array<std::uint8_t, ipd::PUBLIC_KEY_BYTES> kyber_public_key{};
  SecretArray<ipd::SECRET_KEY_BYTES> kyber_secret_key;
  std::array<std::uint8_t, X25519_KEY_BYTES> x25519_public_key{};
  SecretArray<X25519_KEY_BYTES> x25519_secret_key;  // raw, unclamped
};

std::unique_ptr<HybridKeyPair> generate_hybrid_key_pair() {
  auto pair = std::make_unique<HybridKeyPair>();
  ipd::keypair(pair->kyber_public_key, pair->kyber_secret_key.span());
  platform::csprng_fill(pair->x25519_secret_key.span());
  platform::x25519_public_key(pair->x25519_secret_key.span(), pair->x25519_public_key);
  return pair;
}

// Exactly 1216 and 2432 bytes; anything beyond them in the caller's buffers stays as it was.
void write_hybrid_key_pair(const HybridKeyPair& pair, std::uint8_t* pk_out, std::uint8_t* sk_out) {
  std::uint8_t* pk_end = std::copy(pair.kyber_public_key.begin(), pair.kyber_public_key.end(), pk_out);
  std::copy(pair.x25519_public_key.begin(), pair.x25519_public_key.end(), pk_end);
  const auto kyber_sk = pair.kyber_secret_key.span();
  std::uint8_t* sk_end = std::copy(kyber_sk.begin(), kyber_sk.end(), sk_out);
  const auto x25519_sk = pair.x25519_secret_key.span();
  std::copy(x25519_sk.begin(), x25519_sk.end(), sk_end);
}

}  // namespace

}  // namespace qv::capi

extern "C" int quorvantis_composite_keygen(uint8_t* pk_out, size_t pk_cap, uint8_t* sk_out, size_t sk_cap) noexcept {
  using namespace qv::capi;
  if (sk_cap < HYBRID_SECRET_KEY_BYTES || pk_cap < HYBRID_PUBLIC_KEY_BYTES || pk_out == nullptr || sk_out == nullptr)
    return ERR_INVALID_ARGUMENT;
  return guarded([&] {
    const auto pair = generate_hybrid_key_pair();
    fault_point("composite_keygen");
    write_hybrid_key_pair(*pair, pk_out, sk_out);
    return 0;
  });
}

extern "C" int quorvantis_derive_srtp_keys(const uint8_t* shared_secret, uint8_t* master_key_out,
                                           uint8_t* master_salt_out) noexcept {
  using namespace qv;
  using namespace qv::capi;
  if (shared_secret == nullptr || master_key_out == nullptr || master_salt_out == nullptr) return ERR_INVALID_ARGUMENT;
  return guarded([&] {
    Key32 prk;
    platform::hkdf_extract({}, std::span<const std::uint8_t, KEY32_BYTES>(shared_secret, KEY32_BYTES), prk);
    // Two expansions of the same PRK under their own labels: the salt is not a
    // continuation of the key's output.
    SecretArray<SRTP_MASTER_KEY_BYTES> key;
    SecretArray<SRTP_MASTER_SALT_BYTES> salt;
    if (!platform::hkdf_expand(prk, as_bytes(kSrtpKeyLabel), key.span()) ||
        !platform::hkdf_expand(prk, as_bytes(kSrtpSaltLabel), salt.span()))
      fault("HKDF-SHA256 expansion failed");
    fault_point("derive_srtp_keys");
    std::copy(key.data(), key.data() + key.size(), master_key_out);
    std::copy(salt.data(), salt.data() + salt.size(), master_salt_out);
    return 0;
  });
}
