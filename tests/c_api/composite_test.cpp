// quorvantis_composite_keygen and quorvantis_derive_srtp_keys through the public header and
// the shared library, checked against independent OpenSSL one-shot computations.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "quorvantis.h"
#include "support/hkdf_reference.hpp"
#include "utils/owner.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using qv::Owner;

// Outputs are prefilled with this byte, so any write by the library, including one past a key's
// end, shows as a changed byte.
constexpr std::uint8_t kSentinel = 0xA5;
constexpr std::size_t kPkBytes = QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES;
constexpr std::size_t kSkBytes = QUORVANTIS_HYBRID_SECRET_KEY_BYTES;
constexpr std::size_t kKyberPkBytes = QUORVANTIS_KYBER_PUBLIC_KEY_BYTES;
constexpr std::size_t kKyberSkBytes = QUORVANTIS_KYBER_SECRET_KEY_BYTES;
constexpr std::size_t kX25519Bytes = 32;
// Inside the draft-standard secret key: s (1152 bytes), then ek, then H(ek), then z.
constexpr std::size_t kEmbeddedPkOffset = 1152;
// H(ek) follows directly after the embedded public key in the secret key.
constexpr std::size_t kEmbeddedHashOffset = kEmbeddedPkOffset + kKyberPkBytes;

// True when every byte from `from` to the end is still the sentinel; a `from` at or past the end
// gives true.
bool all_sentinel(const Bytes& b, std::size_t from = 0) {
  for (std::size_t i = from; i < b.size(); ++i)
    if (b[i] != kSentinel) return false;
  return true;
}

// Copies bytes offset up to offset+length; callers keep that range inside b, because the iterator
// arithmetic is not checked.
Bytes slice(const Bytes& b, std::size_t offset, std::size_t length) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(offset),
               b.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

// X25519(secret, 9) as a Diffie-Hellman exchange with the base point: OpenSSL's variable-base
// ladder, not the fixed-base path the library takes.
Bytes x25519_with_base_point(const Bytes& secret) {
  // The X25519 base point u = 9 in 32 little-endian bytes: first byte 9, the rest zero.
  std::uint8_t nine[kX25519Bytes] = {9};
  const Owner<EVP_PKEY, EVP_PKEY_free> own(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, secret.data(), secret.size()));
  const Owner<EVP_PKEY, EVP_PKEY_free> base(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, nine, sizeof nine));
  const Owner<EVP_PKEY_CTX, EVP_PKEY_CTX_free> ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
  Bytes out(kX25519Bytes);
  std::size_t length = out.size();
  // Any null handle or failed step records a test failure but still returns `out`, so the calling
  // test goes on.
  if (!own || !base || !ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
      EVP_PKEY_derive_set_peer(ctx.get(), base.get()) != 1 || EVP_PKEY_derive(ctx.get(), out.data(), &length) != 1)
    ADD_FAILURE() << "OpenSSL X25519 failed";
  return out;
}

Bytes sha3_256(const Bytes& in) {
  Bytes out(32);
  unsigned length = 0;
  // length receives the digest size but is not checked; out already has room for the 32-byte
  // SHA3-256 digest.
  EXPECT_EQ(EVP_Digest(in.data(), in.size(), out.data(), &length, EVP_sha3_256(), nullptr), 1);
  return out;
}

struct HybridKeys {
  Bytes pk, sk;
};

HybridKeys generate() {
  // Keys start as sentinels, so a key only partly written by a successful call would still differ
  // from the reference values.
  HybridKeys k{Bytes(kPkBytes, kSentinel), Bytes(kSkBytes, kSentinel)};
  EXPECT_EQ(quorvantis_composite_keygen(k.pk.data(), k.pk.size(), k.sk.data(), k.sk.size()), 0);
  return k;
}

TEST(CompositeKeygen, RefusesShortCapacitiesAndNullBuffersWithoutWriting) {
  struct Case {
    const char* what;
    bool pk_null, sk_null;
    std::size_t pk_cap, sk_cap;
  };
  // Each case breaks one precondition; each must return invalid argument before writing a single
  // byte.
  const Case cases[] = {
      {"public-key capacity one short", false, false, kPkBytes - 1, kSkBytes},
      {"secret-key capacity one short", false, false, kPkBytes, kSkBytes - 1},
      {"both capacities zero", false, false, 0, 0},
      {"public-key buffer NULL", true, false, kPkBytes, kSkBytes},
      {"secret-key buffer NULL", false, true, kPkBytes, kSkBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes pk(kPkBytes, kSentinel), sk(kSkBytes, kSentinel);
    EXPECT_EQ(quorvantis_composite_keygen(c.pk_null ? nullptr : pk.data(), c.pk_cap, c.sk_null ? nullptr : sk.data(),
                                          c.sk_cap),
              QUORVANTIS_ERR_INVALID_ARGUMENT);
    EXPECT_TRUE(all_sentinel(pk));
    EXPECT_TRUE(all_sentinel(sk));
  }
}

TEST(CompositeKeygen, LargerCapacitiesAreWrittenOnlyUpToTheKeys) {
  // The 9 spare bytes after each key must stay sentinels.
  constexpr std::size_t kSpare = 9;
  Bytes pk(kPkBytes + kSpare, kSentinel), sk(kSkBytes + kSpare, kSentinel);
  ASSERT_EQ(quorvantis_composite_keygen(pk.data(), pk.size(), sk.data(), sk.size()), 0);
  EXPECT_TRUE(all_sentinel(pk, kPkBytes));
  EXPECT_TRUE(all_sentinel(sk, kSkBytes));
  // The keys themselves are in place: the X25519 halves agree.
  EXPECT_EQ(slice(pk, kKyberPkBytes, kX25519Bytes), x25519_with_base_point(slice(sk, kKyberSkBytes, kX25519Bytes)));
}

// Exact capacities succeed; the Kyber halves have the draft-standard layout
// (s || ek || H(ek) || z), and the X25519 public half is X25519(stored secret, 9) with the
// clamping applied inside, while the stored secret's clamped bits stay random.
TEST(CompositeKeygen, KeyHalvesMatchIndependentComputations) {
  // seen_set collects every bit that was ever 1 and seen_clear every bit that was ever 0, so a bit
  // present in both masks took both values. For a random bit, the chance of the same value in all
  // 64 pairs is 2^-63.
  constexpr int kPairs = 64;
  std::uint8_t seen_set[2] = {0, 0}, seen_clear[2] = {0, 0};  // bits of bytes 0 and 31
  for (int n = 0; n < kPairs; ++n) {
    SCOPED_TRACE(n);
    const HybridKeys k = generate();
    const Bytes kyber_pk = slice(k.pk, 0, kKyberPkBytes);
    EXPECT_EQ(slice(k.sk, kEmbeddedPkOffset, kKyberPkBytes), kyber_pk);
    EXPECT_EQ(slice(k.sk, kEmbeddedHashOffset, 32), sha3_256(kyber_pk));

    // The X25519 secret is stored after the Kyber secret key, and its public half after the Kyber
    // public key.
    const Bytes x_secret = slice(k.sk, kKyberSkBytes, kX25519Bytes);
    EXPECT_EQ(slice(k.pk, kKyberPkBytes, kX25519Bytes), x25519_with_base_point(x_secret));
    seen_set[0] |= x_secret[0];
    seen_clear[0] |= static_cast<std::uint8_t>(~x_secret[0]);
    seen_set[1] |= x_secret[31];
    seen_clear[1] |= static_cast<std::uint8_t>(~x_secret[31]);
  }
  // 0x07 covers bits 0 to 2 of byte 0 and 0xC0 covers bits 6 and 7 of byte 31. These are the bits
  // clamping would fix, so seeing both values in each shows the stored secret is unclamped.
  constexpr std::uint8_t kClampedLow = 0x07, kClampedHigh = 0xC0;
  EXPECT_EQ(seen_set[0] & kClampedLow, kClampedLow);
  EXPECT_EQ(seen_clear[0] & kClampedLow, kClampedLow);
  EXPECT_EQ(seen_set[1] & kClampedHigh, kClampedHigh);
  EXPECT_EQ(seen_clear[1] & kClampedHigh, kClampedHigh);
}

// The Kyber halves are a working key pair of the platform KEM: an envelope sealed to the
// public half opens with the secret half.
TEST(CompositeKeygen, KyberHalvesSealAndOpenAnEnvelope) {
  const HybridKeys k = generate();
  constexpr std::string_view kMessage = "hybrid keys, Kyber half";
  const Bytes message(kMessage.begin(), kMessage.end());
  Bytes envelope(QUORVANTIS_ENVELOPE_OVERHEAD_BYTES + message.size());
  // Only the first kKyberPkBytes of the hybrid public key are passed. Success returns the envelope
  // length, which is overhead plus message length.
  ASSERT_EQ(quorvantis_email_encrypt(k.pk.data(), kKyberPkBytes, message.data(), message.size(), nullptr, 0,
                                     envelope.data(), envelope.size()),
            static_cast<int>(envelope.size()));
  Bytes opened(message.size());
  // Decryption uses the Kyber half of the hybrid secret key and returns the message length.
  ASSERT_EQ(quorvantis_email_decrypt(k.sk.data(), kKyberSkBytes, envelope.data(), envelope.size(), nullptr, 0,
                                     opened.data(), opened.size()),
            static_cast<int>(message.size()));
  EXPECT_EQ(opened, message);
}

TEST(CompositeKeygen, TwoCallsGiveUnrelatedKeyPairs) {
  // Each of the four halves is compared on its own, so one repeated half fails even if the other
  // half of that key differs.
  const HybridKeys a = generate(), b = generate();
  EXPECT_NE(slice(a.pk, 0, kKyberPkBytes), slice(b.pk, 0, kKyberPkBytes));
  EXPECT_NE(slice(a.pk, kKyberPkBytes, kX25519Bytes), slice(b.pk, kKyberPkBytes, kX25519Bytes));
  EXPECT_NE(slice(a.sk, 0, kKyberSkBytes), slice(b.sk, 0, kKyberSkBytes));
  EXPECT_NE(slice(a.sk, kKyberSkBytes, kX25519Bytes), slice(b.sk, kKyberSkBytes, kX25519Bytes));
}

// Each thread has its own generator for the X25519 secrets and nothing else is shared.
TEST(CompositeKeygen, ConcurrentCallersGetDistinctWorkingKeys) {
  // 4 threads times 8 gives 32 key pairs. Each thread appends only to its own vector in `made`, so
  // no lock is needed, and all threads are joined before any vector is read.
  constexpr int kThreads = 4, kPerThread = 8;
  std::vector<std::vector<HybridKeys>> made(kThreads);
  std::vector<std::thread> threads;
  for (auto& keys : made)
    threads.emplace_back([&keys] {
      for (int n = 0; n < kPerThread; ++n) keys.push_back(generate());
    });
  for (auto& t : threads) t.join();
  std::set<Bytes> x25519_secrets;
  for (const auto& keys : made)
    for (const HybridKeys& k : keys) {
      EXPECT_EQ(slice(k.pk, kKyberPkBytes, kX25519Bytes),
                x25519_with_base_point(slice(k.sk, kKyberSkBytes, kX25519Bytes)));
      x25519_secrets.insert(slice(k.sk, kKyberSkBytes, kX25519Bytes));
    }
  // The set drops duplicates, so a size of 32 means no two X25519 secrets were equal.
  EXPECT_EQ(x25519_secrets.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

// The HKDF info labels; both expansions use an empty salt and the same input secret.
constexpr std::string_view kKeyLabel = "quorvantis-srtp-master-key";
constexpr std::string_view kSaltLabel = "quorvantis-srtp-master-salt";
constexpr std::size_t kMasterKeyBytes = QUORVANTIS_SRTP_MASTER_KEY_BYTES;
constexpr std::size_t kMasterSaltBytes = QUORVANTIS_SRTP_MASTER_SALT_BYTES;

TEST(DeriveSrtpKeys, RefusesEachNullPointerWithoutWriting) {
  const Bytes secret(32, 1);
  // null_one 0, 1 and 2 set the secret, the key or the salt pointer to null in turn.
  for (int null_one = 0; null_one < 3; ++null_one) {
    SCOPED_TRACE(null_one);
    Bytes key(kMasterKeyBytes, kSentinel), salt(kMasterSaltBytes, kSentinel);
    EXPECT_EQ(quorvantis_derive_srtp_keys(null_one == 0 ? nullptr : secret.data(), null_one == 1 ? nullptr : key.data(),
                                          null_one == 2 ? nullptr : salt.data()),
              QUORVANTIS_ERR_INVALID_ARGUMENT);
    EXPECT_TRUE(all_sentinel(key));
    EXPECT_TRUE(all_sentinel(salt));
  }
}

// Key and salt come from two expansions of one PRK under their own labels; the secret is
// read as exactly 32 bytes (a heap buffer of that size, so a sanitizer sees any overread)
// and only 16 and 14 bytes are written.
TEST(DeriveSrtpKeys, MatchesTwoSeparateHkdfExpansionsAndIsDeterministic) {
  Bytes counting(32);
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i);
  // The inputs are all zero, all 0xff, and 0 to 31 counting; their secret[1] values 0, 255 and 1
  // give each run a distinct trace label.
  for (const Bytes& secret : {Bytes(32, 0), Bytes(32, 0xff), counting}) {
    SCOPED_TRACE(secret[1]);
    const Bytes expected_key = qv::test::hkdf_sha256({}, secret, kKeyLabel, kMasterKeyBytes);
    const Bytes expected_salt = qv::test::hkdf_sha256({}, secret, kSaltLabel, kMasterSaltBytes);
    const Bytes continued = qv::test::hkdf_sha256({}, secret, kKeyLabel, kMasterKeyBytes + kMasterSaltBytes);
    // Expanding the key label to key plus salt length and taking the tail must differ from the
    // salt, so the salt is not the key's continuation.
    EXPECT_NE(slice(continued, kMasterKeyBytes, kMasterSaltBytes), expected_salt);

    // Two runs on the same secret must both match the expected values, which shows the derivation
    // is deterministic.
    for (int run = 0; run < 2; ++run) {
      constexpr std::size_t kSpare = 5;
      // The 5 spare bytes must stay sentinels, showing that only the master key and salt lengths
      // are written.
      Bytes key(kMasterKeyBytes + kSpare, kSentinel), salt(kMasterSaltBytes + kSpare, kSentinel);
      ASSERT_EQ(quorvantis_derive_srtp_keys(secret.data(), key.data(), salt.data()), 0);
      EXPECT_EQ(slice(key, 0, kMasterKeyBytes), expected_key);
      EXPECT_EQ(slice(salt, 0, kMasterSaltBytes), expected_salt);
      EXPECT_TRUE(all_sentinel(key, kMasterKeyBytes));
      EXPECT_TRUE(all_sentinel(salt, kMasterSaltBytes));
    }
  }
}

}  // namespace
