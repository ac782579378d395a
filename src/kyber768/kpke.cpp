#include "kyber768/kpke.hpp"

#include "poly/encoding.hpp"
#include "poly/ntt.hpp"
#include "utils/secret.hpp"

namespace qv::kyber768 {

using namespace qv::poly;

namespace {

// Noise polynomials seed || nonce, nonce = first + i, for i = 0, 1, 2.
PolyVec sample_noise_vector(Seed seed, std::uint8_t first) {
  PolyVec v;
  for (std::uint8_t i = 0; i < KYBER_K; ++i) v[i] = sample_noise(seed, static_cast<std::uint8_t>(first + i));
  return v;
}

void ntt_reduced(PolyVec& v) noexcept {
  polyvec_ntt(v);
  polyvec_reduce(v);
}

}  // namespace

void kpke_keygen(Seed rho, Seed sigma, MatrixSqueeze squeeze, std::span<std::uint8_t, PUBLIC_KEY_BYTES> ek,
                 std::span<std::uint8_t, POLYVEC_BYTES> dk) {
  PolyMatrix a;
  generate_matrix(a, rho, /*transposed=*/false, squeeze);

  // Each secret gets its wipe as soon as it exists, so a fault in a later step wipes it too.
  PolyVec s = sample_noise_vector(sigma, 0);
  ScopedWipe wipe_s(s);
  PolyVec e = sample_noise_vector(sigma, KYBER_K);
  ScopedWipe wipe_e(e);
  ntt_reduced(s);
  ntt_reduced(e);

  PolyVec t;
  for (std::size_t i = 0; i < KYBER_K; ++i) {
    polyvec_basemul_acc(t[i], a[i], s);
    poly_tomont(t[i]);
    poly_add(t[i], t[i], e[i]);
    poly_reduce(t[i]);
  }

  polyvec_to_bytes(t, ek.first<POLYVEC_BYTES>());
  std::copy(rho.begin(), rho.end(), ek.begin() + POLYVEC_BYTES);
  polyvec_to_bytes(s, dk);
}

void kpke_encrypt(std::span<const std::uint8_t, POLYVEC_BYTES> t_bytes, Seed rho, Message m, Seed coins,
                  MatrixSqueeze squeeze, std::span<std::uint8_t, CIPHERTEXT_BYTES> ct) {
  const PolyVec t = polyvec_from_bytes(t_bytes);
  PolyMatrix at;
  generate_matrix(at, rho, /*transposed=*/true, squeeze);

  PolyVec r = sample_noise_vector(coins, 0);
  ScopedWipe wipe_r(r);
  PolyVec e1 = sample_noise_vector(coins, KYBER_K);
  ScopedWipe wipe_e1(e1);
  Poly e2 = sample_noise(coins, 2 * KYBER_K);
  ScopedWipe wipe_e2(e2);
  Poly mu = poly_from_message(m);
  ScopedWipe wipe_mu(mu);
  Poly v;
  ScopedWipe wipe_v(v);
  ntt_reduced(r);

  for (std::size_t i = 0; i < KYBER_K; ++i) {
    Poly u;
    polyvec_basemul_acc(u, at[i], r);
    inverse_ntt(u);
    poly_add(u, u, e1[i]);
    poly_reduce(u);
    compress_poly<KYBER_DU>(u, ct.subspan(i * POLY_COMPRESSED_DU_BYTES).first<POLY_COMPRESSED_DU_BYTES>());
  }

  polyvec_basemul_acc(v, t, r);
  inverse_ntt(v);
  poly_add(v, v, e2);
  poly_add(v, v, mu);
  poly_reduce(v);
  compress_poly<KYBER_DV>(v, ct.last<POLY_COMPRESSED_DV_BYTES>());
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
  for (std::size_t i = 0; i < KYBER_N; ++i) w[i] = static_cast<std::int16_t>(v[i] - w[i]);
  poly_to_message(w, m);
}

}  // namespace qv::kyber768
