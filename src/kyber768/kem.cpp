#include "kyber768/kem.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "platform/sha3.hpp"
#include "poly/encoding.hpp"
#include "utils/ct.hpp"
#include "utils/fault.hpp"

namespace qv::kyber768 {

using namespace qv::poly;

namespace {

using Hash = std::array<std::uint8_t, HASH_BYTES>;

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

// The slice [0, end) of a key, or a bounds fault that names end and the length.
std::span<const std::uint8_t> require_prefix(std::span<const std::uint8_t> bytes, std::size_t end) {
  if (bytes.size() < end) fault_slice_end(end, bytes.size());
  return bytes.first(end);
}

// K-PKE encryption of m under pk (1184 bytes) with the coins G(m || SHA3-256(pk)).
void reencrypt(std::span<const std::uint8_t, PUBLIC_KEY_BYTES> pk, Message m,
               std::span<std::uint8_t, CIPHERTEXT_BYTES> ct) {
  const Hash h = sha3_256_of(pk);
  const auto g = hash_pair<64>(m, h);
  kpke_encrypt(pk.first<POLYVEC_BYTES>(), pk.last<SEED_BYTES>(), m, g.span().last<32>(),
               MatrixSqueeze::kFixed768, ct);
}

}  // namespace

void kem_keypair(Seed d, std::span<std::uint8_t, PUBLIC_KEY_BYTES> pk, std::span<std::uint8_t, SECRET_KEY_BYTES> sk) {
  SecretArray<64> g;
  sha3::sha3_512(d, g.span());
  const auto rho = g.span().first<SEED_BYTES>();
  const auto sigma = g.span().last<SEED_BYTES>();

  kpke_keygen(rho, sigma, MatrixSqueeze::kFixed768, pk, sk.first<POLYVEC_BYTES>());
  std::copy(pk.begin(), pk.end(), sk.begin() + SK_PUBLIC_KEY_OFFSET);
  sha3::sha3_256(pk, sk.subspan<SK_HASH_OFFSET, HASH_BYTES>());
  std::copy(d.begin(), d.end(), sk.begin() + SK_Z_OFFSET);
}

SharedSecret kem_encapsulate(std::span<const std::uint8_t> pk, Message m, std::span<std::uint8_t, CIPHERTEXT_BYTES> ct) {
  const Hash h = sha3_256_of(pk);
  const auto g = hash_pair<64>(m, h);
  const auto kbar = g.span().first<32>();
  const auto coins = g.span().last<32>();

  const auto t_bytes = require_prefix(pk, POLYVEC_BYTES).first<POLYVEC_BYTES>();
  if (pk.size() != PUBLIC_KEY_BYTES) fault_length_mismatch(pk.size() - POLYVEC_BYTES, SEED_BYTES);
  const auto rho = pk.subspan(POLYVEC_BYTES).first<SEED_BYTES>();

  kpke_encrypt(t_bytes, rho, m, coins, MatrixSqueeze::kFixed768, ct);
  return hash_pair<32>(kbar, sha3_256_of(ct));
}

SharedSecret kem_decapsulate(std::span<const std::uint8_t> ct, std::span<const std::uint8_t> sk) {
  // Key slices, checked in order: s, embedded public key, stored hash, z.
  const auto s_bytes = require_prefix(sk, POLYVEC_BYTES).first<POLYVEC_BYTES>();
  const auto embedded_pk = require_prefix(sk, SK_HASH_OFFSET).subspan<SK_PUBLIC_KEY_OFFSET, PUBLIC_KEY_BYTES>();
  const auto stored_hash = require_prefix(sk, SK_Z_OFFSET).subspan<SK_HASH_OFFSET, HASH_BYTES>();
  const auto z = require_prefix(sk, SECRET_KEY_BYTES).subspan<SK_Z_OFFSET, SEED_BYTES>();

  // Ciphertext pieces: three 320-byte parts, then at least 128 bytes for v.
  for (std::size_t i = 1; i <= KYBER_K; ++i) require_prefix(ct, i * POLY_COMPRESSED_DU_BYTES);
  if (ct.size() < CIPHERTEXT_BYTES) {
    fault(std::string("Ciphertext contains valid compressed polynomial: \"") + std::string(DECOMPRESS_ERROR_TEXT) +
          "\"");
  }

  SecretArray<MESSAGE_BYTES> m_prime;
  kpke_decrypt(s_bytes, ct.first<CIPHERTEXT_BYTES>(), m_prime.span());

  // The re-encryption hashes the embedded key afresh; its own shared secret would be
  // discarded, so it is not derived.
  std::array<std::uint8_t, CIPHERTEXT_BYTES> ct_prime;
  reencrypt(embedded_pk, m_prime.span(), ct_prime);

  const auto g_prime = hash_pair<64>(m_prime.span(), stored_hash);
  const std::uint8_t flag = ct::equal_bytes(ct, ct_prime);

  const Hash ct_hash = sha3_256_of(ct);
  const auto accept = hash_pair<32>(g_prime.span().first<32>(), ct_hash);
  const auto reject = hash_pair<32>(z, ct_hash);

  SharedSecret result;
  ct::select_bytes(result.span(), accept.span(), reject.span(), flag);
  return result;
}

}  // namespace qv::kyber768
