#include "kyber768/kem.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "platform/sha3.hpp"
#include "poly/encoding.hpp"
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

// SHA3-256 or SHA3-512 over left || right, 32 bytes each.
template <std::size_t OutBytes>
SecretArray<OutBytes> hash_pair(std::span<const std::uint8_t, 32> left, std::span<const std::uint8_t, 32> right) {
  SecretArray<64> in;
  std::copy(left.begin(), left.end(), in.data());
  std::copy(right.begin(), right.end(), in.data() + 32);
  SecretArray<OutBytes> out;
  if constexpr (OutBytes == 64) {
    sha3::sha3_512(in.span(), out.span());
  } else {
    sha3::sha3_256(in.span(), out.span());
  }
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

// K-PKE encryption of m under pk with the coins from G(m || H(pk)); returns Kbar, the other
// half of G.
SecretArray<32> encrypt_with_derived_coins(PublicKey pk, Message m, std::span<std::uint8_t, CIPHERTEXT_BYTES> ct) {
  const auto g = hash_pair<64>(m, sha3_256_of(pk));
  kpke_encrypt(pk.first<POLYVEC_BYTES>(), pk.last<SEED_BYTES>(), m, g.span().last<32>(), MatrixSqueeze::kFixed768, ct);
  return SecretArray<32>(g.span().first<32>());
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

  kpke_keygen(rho, sigma, MatrixSqueeze::kFixed768, pk, sk.first<POLYVEC_BYTES>());
  std::copy(pk.begin(), pk.end(), sk.begin() + SK_PUBLIC_KEY_OFFSET);
  sha3::sha3_256(pk, sk.subspan<SK_HASH_OFFSET, HASH_BYTES>());
  std::copy(d.begin(), d.end(), sk.begin() + SK_Z_OFFSET);
}

SharedSecret kem_encapsulate(std::span<const std::uint8_t> pk, Message m,
                             std::span<std::uint8_t, CIPHERTEXT_BYTES> ct) {
  const auto kbar = encrypt_with_derived_coins(checked_public_key(pk), m, ct);
  return hash_pair<32>(kbar.span(), sha3_256_of(ct));
}

SharedSecret kem_decapsulate(std::span<const std::uint8_t> ct, std::span<const std::uint8_t> sk) {
  const SecretKeyParts key = split_secret_key(sk);
  const auto ct_body = checked_ciphertext(ct);

  SecretArray<MESSAGE_BYTES> m_prime;
  kpke_decrypt(key.s, ct_body, m_prime.span());

  // The re-encryption hashes the embedded key afresh. Its own shared secret would be
  // discarded, so it is not derived; Kbar' comes from the stored hash instead.
  std::array<std::uint8_t, CIPHERTEXT_BYTES> ct_prime;
  ScopedWipe wipe_ct_prime(ct_prime);
  (void)encrypt_with_derived_coins(key.pk, m_prime.span(), ct_prime);
  const auto g_prime = hash_pair<64>(m_prime.span(), key.stored_hash);

  // Compared over the whole given ciphertext: a longer one never matches.
  const std::uint8_t flag = ct::equal_bytes(ct, ct_prime);
  const Hash ct_hash = sha3_256_of(ct);
  const auto accept = hash_pair<32>(g_prime.span().first<32>(), ct_hash);
  const auto reject = hash_pair<32>(key.z, ct_hash);

  SharedSecret result;
  ct::select_bytes(result.span(), accept.span(), reject.span(), flag);
  return result;
}

}  // namespace qv::kyber768
