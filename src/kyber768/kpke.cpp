/*
 * The K-PKE scheme of Kyber-768. Key generation draws the matrix from rho and the noise s, e from
 * sigma in one shared sponge run, forms t = A·s + e in the NTT domain and writes t || rho and s.
 * Encryption needs an expanded key first: t decoded and the transposed matrix sampled, possibly
 * beside other independent sponges. It then draws r, e1, e2 from the coins and compresses u and v.
 * Decryption recovers the message bits from v − s·u, and each secret polynomial is held under a
 * ScopedWipe.
 */
#include "kyber768/kpke.hpp"

#include <algorithm>

#include "poly/encoding.hpp"
#include "poly/ntt.hpp"
#include "sha3/sha3.hpp"
#include "utils/secret.hpp"

namespace qv::kyber768 {

using namespace qv::poly;

namespace {

// The reduction after the forward NTT keeps coefficients in range for the base multiplication that
// follows.
void ntt_reduced(PolyVec& v) noexcept {
  polyvec_ntt(v);
  polyvec_reduce(v);
}

}  // namespace

void kpke_keygen(Seed rho, Seed sigma, MatrixSqueeze squeeze, std::span<std::uint8_t, PUBLIC_KEY_BYTES> ek,
                 std::span<std::uint8_t, POLYVEC_BYTES> dk) {
  PolyMatrix a;
  // Each secret gets its wipe as soon as it exists, so a fault in a later step wipes it too.
  PolyVec s, e;
  ScopedWipe wipe_s(s), wipe_e(e);
  {
    // s from nonces 0..2, e from 3..5; none depends on the matrix, so all share one run.
    Poly* const noise_targets[] = {&s[0], &s[1], &s[2], &e[0], &e[1], &e[2]};
    // Key generation uses A itself (transposed = false), while encryption samples the transpose so
    // that each row of `at` gives one entry of Aᵀ·r.
    MatrixSponges matrix(a, rho, /*transposed=*/false, squeeze);
    NoiseSponges noise(sigma, 0, noise_targets);
    run_together({matrix.sponges(), noise.sponges()});
  }
  ntt_reduced(s);
  ntt_reduced(e);

  PolyVec t;
  for (std::size_t i = 0; i < KYBER_K; ++i) {
    polyvec_basemul_acc(t[i], a[i], s);
    // Removes the Montgomery factor that the base multiplication leaves, so the product and e are
    // on the same scale before they are added.
    poly_tomont(t[i]);
    poly_add(t[i], t[i], e[i]);
    poly_reduce(t[i]);
  }

  // The encryption key is Encode12(t) followed by the 32 bytes of rho.
  polyvec_to_bytes(t, ek.first<POLYVEC_BYTES>());
  std::copy(rho.begin(), rho.end(), ek.begin() + POLYVEC_BYTES);
  polyvec_to_bytes(s, dk);
}

void kpke_keygen_with_secret_key(Seed rho, Seed sigma, MatrixSqueeze squeeze, Seed z,
                                 std::span<std::uint8_t, PUBLIC_KEY_BYTES> ek,
                                 std::span<std::uint8_t, SECRET_KEY_BYTES> sk) {
  kpke_keygen(rho, sigma, squeeze, ek, sk.first<POLYVEC_BYTES>());
  // The secret key stores dk, ek, SHA3-256(ek) and z at fixed offsets; decapsulation cuts it in
  // that order.
  std::copy(ek.begin(), ek.end(), sk.begin() + SK_PUBLIC_KEY_OFFSET);
  sha3::sha3_256(ek, sk.subspan<SK_HASH_OFFSET, HASH_BYTES>());
  std::copy(z.begin(), z.end(), sk.begin() + SK_Z_OFFSET);
}

void kpke_expand_key(EncryptionKeyBytes ek, MatrixSqueeze squeeze, ExpandedKey& key,
                     std::span<Sponge* const> alongside) {
  key.t = polyvec_from_bytes(ek.first<POLYVEC_BYTES>());
  MatrixSponges matrix(key.at, ek.last<SEED_BYTES>(), /*transposed=*/true, squeeze);
  // The matrix sponges and the caller's `alongside` sponges each run to their end here.
  run_together({matrix.sponges(), alongside});
}

void kpke_encrypt(const ExpandedKey& key, Message m, Seed coins, std::span<std::uint8_t, CIPHERTEXT_BYTES> ct) {
  // r from nonces 0..2, e1 from 3..5, e2 from 6.
  PolyVec r, e1;
  Poly e2, v;
  ScopedWipe wipe_r(r), wipe_e1(e1), wipe_e2(e2), wipe_v(v);
  Poly mu = poly_from_message(m);
  ScopedWipe wipe_mu(mu);
  {
    Poly* const noise_targets[] = {&r[0], &r[1], &r[2], &e1[0], &e1[1], &e1[2], &e2};
    NoiseSponges noise(coins, 0, noise_targets);
    run_together({noise.sponges()});
  }
  ntt_reduced(r);

  for (std::size_t i = 0; i < KYBER_K; ++i) {
    Poly u;
    polyvec_basemul_acc(u, key.at[i], r);
    // Only r is moved to the NTT domain, so u is brought back before the plain-domain noise e1 is
    // added.
    inverse_ntt(u);
    poly_add(u, u, e1[i]);
    poly_reduce(u);
    compress_poly<KYBER_DU>(u, ct.subspan(i * POLY_COMPRESSED_DU_BYTES).first<POLY_COMPRESSED_DU_BYTES>());
  }

  polyvec_basemul_acc(v, key.t, r);
  inverse_ntt(v);
  poly_add(v, v, e2);
  // The message polynomial mu is added last, after e2 and before the single reduction.
  poly_add(v, v, mu);
  poly_reduce(v);
  compress_poly<KYBER_DV>(v, ct.last<POLY_COMPRESSED_DV_BYTES>());
}

void kpke_encrypt(std::span<const std::uint8_t, POLYVEC_BYTES> t_bytes, Seed rho, Message m, Seed coins,
                  MatrixSqueeze squeeze, std::span<std::uint8_t, CIPHERTEXT_BYTES> ct) {
  ExpandedKey key;
  key.t = polyvec_from_bytes(t_bytes);
  generate_matrix(key.at, rho, /*transposed=*/true, squeeze);
  kpke_encrypt(key, m, coins, ct);
}

void kpke_decrypt(std::span<const std::uint8_t, POLYVEC_BYTES> dk, std::span<const std::uint8_t, CIPHERTEXT_BYTES> ct,
                  std::span<std::uint8_t, MESSAGE_BYTES> m) {
  PolyVec s = polyvec_from_bytes(dk);
  ScopedWipe wipe_s(s);

  PolyVec u;
  for (std::size_t i = 0; i < KYBER_K; ++i)
    u[i] = *decompress_poly<KYBER_DU>(ct.subspan(i * POLY_COMPRESSED_DU_BYTES, POLY_COMPRESSED_DU_BYTES));
  Poly v = *decompress_poly<KYBER_DV>(ct.last<POLY_COMPRESSED_DV_BYTES>());
  ntt_reduced(u);

  Poly w;
  ScopedWipe wipe_w(w), wipe_v(v);
  polyvec_basemul_acc(w, s, u);
  inverse_ntt(w);
  poly_reduce(w);
  // The result is w = v − s·u, and poly_to_message rounds each coefficient to one message bit.
  poly_sub(w, v, w);
  poly_to_message(w, m);
}

SecretArray<64> hash_message_and_key(Message m, std::span<const std::uint8_t, HASH_BYTES> h) {
  // m and h are concatenated in a SecretArray so the secret message bytes are wiped after hashing.
  SecretArray<MESSAGE_BYTES + HASH_BYTES> in;
  std::copy(m.begin(), m.end(), in.data());
  std::copy(h.begin(), h.end(), in.data() + MESSAGE_BYTES);
  SecretArray<64> g;
  sha3::sha3_512(in.span(), g.span());
  return g;
}

}  // namespace qv::kyber768
