#include "kyber768/kem.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "poly/encoding.hpp"
#include "sha3/keccak_x4.hpp"
#include "sha3/sha3.hpp"
#include "utils/byte_cursor.hpp"
#include "utils/ct.hpp"
#include "utils/fault.hpp"

namespace qv::kyber768 {

using namespace qv::poly;

namespace {

using Hash = std::array<std::uint8_t, HASH_BYTES>;
using PublicKey = std::span<const std::uint8_t, PUBLIC_KEY_BYTES>;

Hash sha3_256_of(std::span<const std::uint8_t> in) {
  Hash h;
  sha3::sha3_256(in, h);
  return h;
}

// left || right, 32 bytes each.
SecretArray<64> concat32(std::span<const std::uint8_t, 32> left, std::span<const std::uint8_t, 32> right) {
  SecretArray<64> in;
  std::copy(left.begin(), left.end(), in.data());
  std::copy(right.begin(), right.end(), in.data() + 32);
  return in;
}

// SHA3-256 over left || right.
SecretArray<32> sha3_256_pair(std::span<const std::uint8_t, 32> left, std::span<const std::uint8_t, 32> right) {
  const auto in = concat32(left, right);
  SecretArray<32> out;
  sha3::sha3_256(in.span(), out.span());
  return out;
}

// The next N bytes of a key or ciphertext, or a bounds fault naming where the slice would
// end and how long the input is.
template <std::size_t N>
std::span<const std::uint8_t, N> take_or_fault(ByteCursor& in) {
  const auto view = in.take_fixed<N>();
  if (!view) fault_slice_end(in.position() + N, in.position() + in.remaining());
  return *view;
}

// t is read first (a short key faults there); what follows must be exactly rho.
PublicKey checked_public_key(std::span<const std::uint8_t> pk) {
  ByteCursor in(pk);
  take_or_fault<POLYVEC_BYTES>(in);
  if (in.remaining() != SEED_BYTES) fault_length_mismatch(in.remaining(), SEED_BYTES);
  return pk.first<PUBLIC_KEY_BYTES>();
}

// SHA3-256 of `in` as a sponge to run with others.
keccak::DigestSponge hash_sponge(std::span<const std::uint8_t> in, std::span<std::uint8_t, HASH_BYTES> out) {
  return keccak::DigestSponge(keccak::SHA3_256_RATE, keccak::SHA3_DOMAIN, in, out);
}

struct SecretKeyParts {
  std::span<const std::uint8_t, POLYVEC_BYTES> s;
  PublicKey pk;
  std::span<const std::uint8_t, HASH_BYTES> stored_hash;
  std::span<const std::uint8_t, SEED_BYTES> z;
};

// Cut in order; bytes after z are not read.
SecretKeyParts split_secret_key(std::span<const std::uint8_t> sk) {
  ByteCursor in(sk);
  const auto s = take_or_fault<POLYVEC_BYTES>(in);
  const auto pk = take_or_fault<PUBLIC_KEY_BYTES>(in);
  const auto stored_hash = take_or_fault<HASH_BYTES>(in);
  const auto z = take_or_fault<SEED_BYTES>(in);
  return {s, pk, stored_hash, z};
}

// Three 320-byte parts for u, then at least 128 bytes for v; bytes after those are not
// decrypted (the ciphertext hash still covers them).
std::span<const std::uint8_t, CIPHERTEXT_BYTES> checked_ciphertext(std::span<const std::uint8_t> ct) {
  ByteCursor in(ct);
  for (std::size_t i = 0; i < KYBER_K; ++i) take_or_fault<POLY_COMPRESSED_DU_BYTES>(in);
  if (in.remaining() < POLY_COMPRESSED_DV_BYTES)
    fault("Ciphertext contains valid compressed polynomial: \"" + std::string(DECOMPRESS_ERROR_TEXT) + "\"");
  return ct.first<CIPHERTEXT_BYTES>();
}

}  // namespace

void kem_keypair(Seed d, std::span<std::uint8_t, PUBLIC_KEY_BYTES> pk, std::span<std::uint8_t, SECRET_KEY_BYTES> sk) {
  SecretArray<64> g;
  sha3::sha3_512(d, g.span());
  const auto rho = g.span().first<SEED_BYTES>();
  const auto sigma = g.span().last<SEED_BYTES>();
  ct::declassify(rho);  // it goes into the public key, and the matrix sampler branches on it

  // d itself is the implicit-rejection value.
  kpke_keygen_with_secret_key(rho, sigma, MatrixSqueeze::kFixed768, d, pk, sk);
}

SharedSecret kem_encapsulate(std::span<const std::uint8_t> pk, Message m,
                             std::span<std::uint8_t, CIPHERTEXT_BYTES> ct) {
  const PublicKey key = checked_public_key(pk);
  // H(pk) needs no part of the matrix, so it fills a way of the matrix's sponge run.
  Hash pk_hash;
  auto hash_pk = hash_sponge(key, pk_hash);
  Sponge* const alongside[] = {&hash_pk};
  ExpandedKey expanded;
  kpke_expand_key(key, MatrixSqueeze::kFixed768, expanded, alongside);

  const auto g = hash_message_and_key(m, pk_hash);
  kpke_encrypt(expanded, m, g.span().last<32>(), ct);
  return sha3_256_pair(g.span().first<32>(), sha3_256_of(ct));
}

SharedSecret kem_decapsulate(std::span<const std::uint8_t> ct, std::span<const std::uint8_t> sk) {
  const SecretKeyParts key = split_secret_key(sk);
  const auto ct_body = checked_ciphertext(ct);

  SecretArray<MESSAGE_BYTES> m_prime;
  kpke_decrypt(key.s, ct_body, m_prime.span());

  // The re-encryption hashes the embedded key afresh; the hash of the whole given ciphertext
  // is needed for either result. Neither depends on the matrix, so both run beside it.
  Hash pk_hash, ct_hash;
  auto hash_pk = hash_sponge(key.pk, pk_hash);
  auto hash_ct = hash_sponge(ct, ct_hash);
  Sponge* const alongside[] = {&hash_pk, &hash_ct};
  ExpandedKey expanded;
  kpke_expand_key(key.pk, MatrixSqueeze::kFixed768, expanded, alongside);

  // G(m' || H(pk)) gives the coins. Kbar' comes from G(m' || stored hash), which is the same
  // digest when the key's stored hash is the hash of its public key, as key generation
  // writes it. Both hashes are of the public key, so the comparison may branch.
  const auto g = hash_message_and_key(m_prime.span(), pk_hash);
  const bool stored_hash_matches = std::equal(pk_hash.begin(), pk_hash.end(), key.stored_hash.begin());
  const auto g_prime = stored_hash_matches ? g : hash_message_and_key(m_prime.span(), key.stored_hash);

  // Only the ciphertext of the re-encryption is needed: its shared secret would be discarded.
  std::array<std::uint8_t, CIPHERTEXT_BYTES> ct_prime;
  ScopedWipe wipe_ct_prime(ct_prime);
  kpke_encrypt(expanded, m_prime.span(), g.span().last<32>(), ct_prime);

  // Compared over the whole given ciphertext: a longer one never matches.
  const std::uint8_t flag = ct::equal_bytes(ct, ct_prime);
  SecretArray<HASH_BYTES> accept, reject;
  {
    const auto accept_input = concat32(g_prime.span().first<32>(), ct_hash);
    const auto reject_input = concat32(key.z, ct_hash);
    auto accept_sponge = hash_sponge(accept_input.span(), accept.span());
    auto reject_sponge = hash_sponge(reject_input.span(), reject.span());
    Sponge* both[] = {&accept_sponge, &reject_sponge};
    keccak::run_sponges(both);
  }

  SharedSecret result;
  ct::select_bytes(result.span(), accept.span(), reject.span(), flag);
  return result;
}

}  // namespace qv::kyber768
