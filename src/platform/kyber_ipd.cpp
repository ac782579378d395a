/*
 * Implements the draft-standard Kyber-768 KEM on the shared K-PKE routines. Key generation splits
 * SHA3-512(d) into rho and a second 32-byte seed and passes z through to the secret key.
 * Encapsulation checks the key, hashes it, derives (K, r) from m and that hash, and encrypts m
 * with coins r. Decapsulation decrypts, re-encrypts with the same derivation, and picks K or the
 * SHAKE-256 rejection secret without a branch. The non-derand forms draw their randomness from
 * qv_randombytes.
 */
#include "platform/kyber_ipd.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "kyber768/kpke.hpp"
#include "poly/encoding.hpp"
#include "sha3/sha3.hpp"
#include "utils/ct.hpp"
#include "utils/fault.hpp"
#include "utils/random.hpp"
#include "utils/secret.hpp"

// A request for zero bytes does not reach the OS. Any OS failure goes to qv::fatal, so the callers
// below do not check the result.
extern "C" int qv_randombytes(std::uint8_t* out, std::size_t n) {
  if (n == 0) return 0;
  const int error_number = qv::fill_os_random(std::span(out, n));
  if (error_number != 0)
    qv::fatal("the operating system's random source failed: " + qv::describe_os_error(error_number));
  return 0;
}

namespace qv::platform::ipd {

using namespace qv::poly;
using kyber768::kpke_decrypt;
using kyber768::kpke_encrypt;
using kyber768::kpke_keygen_with_secret_key;
using kyber768::MatrixSqueeze;

namespace {

// Key generation and every encryption, including the re-encryption in decapsulate, sample the
// matrix the same way.
constexpr auto kSqueeze = MatrixSqueeze::kUntilComplete;

void encrypt(PublicKeyIn pk, Seed32 m, Seed32 coins, CiphertextOut ct) {
  kpke_encrypt(pk.first<POLYVEC_BYTES>(), pk.last<SEED_BYTES>(), m, coins, kSqueeze, ct);
}

}  // namespace

bool public_key_is_canonical(PublicKeyIn pk) noexcept {
  // The packing keeps 12-bit values as they stand (it neither reduces on the way in nor on
  // the way out), so each value is compared with q; the key is public.
  const PolyVec t = polyvec_from_bytes(pk.first<POLYVEC_BYTES>());
  for (const Poly& p : t)
    for (const std::int16_t value : p.coeffs)
      if (value >= KYBER_Q) return false;
  return true;
}

void keypair_derand(Seed32 d, Seed32 z, PublicKeyOut pk, SecretKeyOut sk) {
  SecretArray<64> g;
  sha3::sha3_512(d, g.span());
  ct::declassify(g.span().first<SEED_BYTES>());  // rho: public, and the matrix sampler branches on it
  kpke_keygen_with_secret_key(g.span().first<SEED_BYTES>(), g.span().last<SEED_BYTES>(), kSqueeze, z, pk, sk);
}

void keypair(PublicKeyOut pk, SecretKeyOut sk) {
  SecretArray<64> dz;
  // d is the first 32 bytes of dz and z the last 32.
  qv_randombytes(dz.data(), dz.size());
  keypair_derand(dz.span().first<32>(), dz.span().last<32>(), pk, sk);
}

int encapsulate_derand(PublicKeyIn pk, Seed32 m, CiphertextOut ct, SharedSecretOut ss) {
  // The key is checked before anything is hashed, so a refused key leaves ct and ss unwritten.
  if (!public_key_is_canonical(pk)) return KEM_INVALID_PUBLIC_KEY;
  std::array<std::uint8_t, HASH_BYTES> h;
  sha3::sha3_256(pk, h);
  // g = SHA3-512(m || h): the first 32 bytes are the shared secret K, and the last 32 are the
  // coins r for encryption.
  const auto g = kyber768::hash_message_and_key(m, h);
  encrypt(pk, m, g.span().last<32>(), ct);
  std::copy_n(g.data(), SHARED_SECRET_BYTES, ss.begin());
  return KEM_OK;
}

int encapsulate(PublicKeyIn pk, CiphertextOut ct, SharedSecretOut ss) {
  Key32 m;
  qv_randombytes(m.data(), m.size());
  return encapsulate_derand(pk, m.span(), ct, ss);
}

void decapsulate(SecretKeyIn sk, CiphertextIn ct, SharedSecretOut ss) {
  // Besides the packed secret vector at the front, the secret key carries the public key, its hash
  // h and the rejection seed z at fixed offsets. h is used as stored, not recomputed.
  const auto embedded_pk = sk.subspan<SK_PUBLIC_KEY_OFFSET, PUBLIC_KEY_BYTES>();
  const auto h = sk.subspan<SK_HASH_OFFSET, HASH_BYTES>();
  const auto z = sk.subspan<SK_Z_OFFSET, SEED_BYTES>();

  Key32 m_prime;
  kpke_decrypt(sk.first<POLYVEC_BYTES>(), ct, m_prime.span());
  const auto g = kyber768::hash_message_and_key(m_prime.span(), h);

  // The re-encryption of a rejected ciphertext tells about the decrypted message: wiped.
  std::array<std::uint8_t, CIPHERTEXT_BYTES> ct_prime;
  ScopedWipe wipe_ct_prime(ct_prime);
  // The same (m', h) derivation as in encapsulation gives the same coins, so an honest ciphertext
  // re-encrypts to itself byte for byte.
  encrypt(embedded_pk, m_prime.span(), g.span().last<32>(), ct_prime);

  // K-bar = SHAKE-256(z || c, 32).
  SecretArray<SEED_BYTES + CIPHERTEXT_BYTES> z_c;
  std::copy(z.begin(), z.end(), z_c.data());
  std::copy(ct.begin(), ct.end(), z_c.data() + SEED_BYTES);
  Key32 reject;
  sha3::shake256(z_c.span(), reject.span());

  // Both candidate secrets are computed on every call, and the choice goes through ct::equal_bytes
  // and ct::select_bytes rather than a branch, so a rejected ciphertext takes the same path as an
  // accepted one.
  const std::uint8_t flag = ct::equal_bytes(ct, ct_prime);
  ct::select_bytes(ss, g.span().first<32>(), reject.span(), flag);
}

}  // namespace qv::platform::ipd
