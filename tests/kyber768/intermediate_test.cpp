// Every step of one key generation, encryption and decryption against published
// intermediate values (the draft-standard K-PKE, which this library shares). When a
// known-answer test fails, the first failing step here says where.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kyber768/kpke.hpp"
#include "poly/encoding.hpp"
#include "poly/ntt.hpp"
#include "poly/reduce.hpp"
#include "sha3/sha3.hpp"
#include "support/sample_noise.hpp"
#include "support/test_support.hpp"

namespace qv::kyber768 {
namespace {

using namespace qv::poly;
using test::from_hex;
using test::sample_noise;
using test::to_hex;

// `name = value` lines in file order; a name may occur twice (the coins r and the vector r).
class Intermediates {
 public:
  // Keeps each line containing " = " as a (name, value) pair, with the name taken up to the first
  // separator and the value after the last, so "v = {1, 2} = abcd" is stored as ("v", "abcd").
  // Other lines are skipped. A file that cannot be opened leaves the list empty, and the first
  // lookup then throws.
  explicit Intermediates(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      const auto at = line.find(" = ");
      if (at == std::string::npos) continue;
      std::string value = line.substr(at + 3);
      // "dkPKE = NTT(s) = ..." names one value twice; "v = {...} = ..." gives the decimal
      // coefficients before the encoded form. The last form is the encoded one.
      if (const auto alias = value.rfind(" = "); alias != std::string::npos) value = value.substr(alias + 3);
      entries_.emplace_back(line.substr(0, at), value);
    }
  }

  // Returns the match numbered occurrence, counting from 0 in file order. occurrence is
  // decremented only when the name matches, so hex("r", 1) skips the first r and returns the
  // second. Too few matches throws std::out_of_range naming the value.
  const std::string& hex(std::string_view name, int occurrence = 0) const {
    for (const auto& [n, v] : entries_)
      if (n == name && occurrence-- == 0) return v;
    throw std::out_of_range("no intermediate value " + std::string(name));
  }
  std::vector<std::uint8_t> bytes(std::string_view name, int occurrence = 0) const {
    return from_hex(hex(name, occurrence));
  }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// Views the first N bytes of v, so v must hold at least N; nothing here checks its size.
template <std::size_t N>
std::span<const std::uint8_t, N> fixed(const std::vector<std::uint8_t>& v) {
  return std::span<const std::uint8_t, N>(v.data(), N);
}

std::string encode(const PolyVec& v) {
  std::array<std::uint8_t, POLYVEC_BYTES> bytes;
  polyvec_to_bytes(v, bytes);
  return to_hex(bytes);
}
// A lone polynomial is placed first in an otherwise zero vector, and only the first POLY_BYTES
// bytes (two hex digits each) are kept, so polynomials and vectors share one byte format.
std::string encode(const Poly& p) {
  PolyVec v{};
  v[0] = p;
  return encode(v).substr(0, 2 * POLY_BYTES);
}
std::string encode(const PolyMatrix& m) { return encode(m[0]) + encode(m[1]) + encode(m[2]); }

// Polynomial i is drawn with nonce first + i. From σ, s takes nonces 0 to 2 and e takes 3 to 5.
// From the coins, r takes 0 to 2, e1 takes 3 to 5 and e2 takes 6.
PolyVec noise_vector(std::span<const std::uint8_t, SEED_BYTES> seed, std::uint8_t first) {
  PolyVec v;
  for (std::uint8_t i = 0; i < KYBER_K; ++i) v[i] = sample_noise(seed, static_cast<std::uint8_t>(first + i));
  return v;
}
// Takes its argument by value, so s and NTT(s) both stay available for their own comparisons.
PolyVec ntt_reduced(PolyVec v) {
  polyvec_ntt(v);
  polyvec_reduce(v);
  return v;
}

TEST(KpkeIntermediates, EveryStepMatches) {
  QV_VECTOR_FILE_OR_SKIP(path, "mlkem768_ipd/cctv_intermediate_ML-KEM-768.txt");
  const Intermediates iv(path);
  const auto rho_bytes = iv.bytes("ρ"), sigma_bytes = iv.bytes("σ");
  // The first r in the file is the 32-byte coins; the second, the sampled vector, is checked as
  // r#1. Decryption starts from the file's c rather than from the c1 and c2 built here.
  const auto coins_bytes = iv.bytes("r", 0), m_bytes = iv.bytes("m"), c_bytes = iv.bytes("c");
  const auto rho = fixed<SEED_BYTES>(rho_bytes), sigma = fixed<SEED_BYTES>(sigma_bytes);
  const auto coins = fixed<SEED_BYTES>(coins_bytes);
  const auto m = fixed<MESSAGE_BYTES>(m_bytes);

  // G(d) must split into ρ followed by σ.
  std::array<std::uint8_t, 64> g;
  sha3::sha3_512(iv.bytes("d"), g);
  EXPECT_EQ(to_hex(g), iv.hex("ρ") + iv.hex("σ"));

  // Key generation.
  PolyMatrix a, at;
  generate_matrix(a, rho, false);
  // The last argument selects the transpose: key generation uses A and encryption uses A^T.
  generate_matrix(at, rho, true);
  const PolyVec s = noise_vector(sigma, 0), e = noise_vector(sigma, 3);
  const PolyVec s_hat = ntt_reduced(s), e_hat = ntt_reduced(e);
  PolyVec t;
  // t[i] is row i of A applied to ŝ, passed through poly_tomont, plus ê[i], then reduced. No
  // inverse NTT is applied to it.
  for (std::size_t i = 0; i < KYBER_K; ++i) {
    polyvec_basemul_acc(t[i], a[i], s_hat);
    poly_tomont(t[i]);
    poly_add(t[i], t[i], e_hat[i]);
    poly_reduce(t[i]);
  }

  // Encryption.
  const PolyVec r = noise_vector(coins, 0), e1 = noise_vector(coins, 3);
  const Poly e2 = sample_noise(coins, 6);
  const PolyVec r_hat = ntt_reduced(r);
  PolyVec u;
  // Unlike t, u leaves the NTT domain through inverse_ntt before e1 is added, and poly_tomont is
  // not applied.
  for (std::size_t i = 0; i < KYBER_K; ++i) {
    polyvec_basemul_acc(u[i], at[i], r_hat);
    inverse_ntt(u[i]);
    poly_add(u[i], u[i], e1[i]);
    poly_reduce(u[i]);
  }
  const Poly mu = poly_from_message(m);
  Poly v;
  polyvec_basemul_acc(v, t, r_hat);
  inverse_ntt(v);
  poly_add(v, v, e2);
  poly_add(v, v, mu);
  poly_reduce(v);
  // c1 packs the KYBER_DU compression of u[0], u[1] and u[2] into consecutive slots of
  // POLY_COMPRESSED_DU_BYTES.
  std::array<std::uint8_t, POLY_COMPRESSED_DU_BYTES * KYBER_K> c1;
  for (std::size_t i = 0; i < KYBER_K; ++i)
    compress_poly<KYBER_DU>(u[i],
                            std::span(c1).subspan(i * POLY_COMPRESSED_DU_BYTES).first<POLY_COMPRESSED_DU_BYTES>());
  std::array<std::uint8_t, POLY_COMPRESSED_DV_BYTES> c2;
  compress_poly<KYBER_DV>(v, c2);

  // Decryption.
  PolyVec u_d;
  // The decompression results are dereferenced unchecked, so the file's c must be long enough. v
  // starts right after the KYBER_K u slots.
  for (std::size_t i = 0; i < KYBER_K; ++i)
    u_d[i] = *decompress_poly<KYBER_DU>(std::span(c_bytes).subspan(i * POLY_COMPRESSED_DU_BYTES));
  const Poly v_d = *decompress_poly<KYBER_DV>(std::span(c_bytes).subspan(KYBER_K * POLY_COMPRESSED_DU_BYTES));
  const PolyVec u_d_hat = ntt_reduced(u_d);
  Poly w;
  polyvec_basemul_acc(w, s_hat, u_d_hat);
  inverse_ntt(w);
  poly_reduce(w);
  // w = v − INTT(ŝ · û), with each difference narrowed to int16 before barrett_reduce.
  for (std::size_t i = 0; i < KYBER_N; ++i) w[i] = barrett_reduce(static_cast<std::int16_t>(v_d[i] - w[i]));

  const std::pair<const char*, std::string> steps[] = {
      {"A", encode(a)},          {"A^T", encode(at)}, {"s", encode(s)},
      {"NTT(s)", encode(s_hat)}, {"e", encode(e)},    {"NTT(e)", encode(e_hat)},
      {"t", encode(t)},          {"r#1", encode(r)},  {"NTT(r)", encode(r_hat)},
      {"e1", encode(e1)},        {"e2", encode(e2)},  {"μ", encode(mu)},
      {"u", encode(u)},          {"v", encode(v)},    {"c1", to_hex(c1)},
      {"c2", to_hex(c2)},        {"uᵈ", encode(u_d)}, {"NTT(uᵈ)", encode(u_d_hat)},
      {"vᵈ", encode(v_d)},       {"w", encode(w)},
  };
  for (const auto& [name, got] : steps) {
    const std::string label = name;
    // The line "dkPKE = NTT(s) = ..." is stored under dkPKE, so NTT(s) is looked up there. r#1
    // reads the second r, the vector.
    const std::string want = label == "r#1" ? iv.hex("r", 1) : label == "NTT(s)" ? iv.hex("dkPKE") : iv.hex(label);
    EXPECT_EQ(got, want) << "step " << label;
  }

  // The same three operations through the K-PKE entry points.
  std::array<std::uint8_t, PUBLIC_KEY_BYTES> ek;
  std::array<std::uint8_t, POLYVEC_BYTES> dk;
  kpke_keygen(rho, sigma, MatrixSqueeze::kFixed768, ek, dk);
  EXPECT_EQ(to_hex(ek), iv.hex("ek"));
  // Only the first POLYVEC_BYTES bytes of the file's longer dk are compared.
  EXPECT_EQ(to_hex(dk), iv.hex("dk").substr(0, 2 * POLYVEC_BYTES));
  std::array<std::uint8_t, CIPHERTEXT_BYTES> ct;
  // kpke_encrypt takes the t part of ek and ρ separately. Decrypting its output must give back m.
  kpke_encrypt(std::span(ek).first<POLYVEC_BYTES>(), rho, m, coins, MatrixSqueeze::kFixed768, ct);
  EXPECT_EQ(to_hex(ct), iv.hex("c"));
  std::array<std::uint8_t, MESSAGE_BYTES> decrypted;
  kpke_decrypt(dk, ct, decrypted);
  EXPECT_EQ(to_hex(decrypted), iv.hex("m"));
}

}  // namespace
}  // namespace qv::kyber768
