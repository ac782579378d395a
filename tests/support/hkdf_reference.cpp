/*
 * Computes HMAC-SHA256 with OpenSSL's one-shot HMAC and builds HKDF-SHA256 on it: an HMAC of the
 * input keying material keyed by the salt gives the pseudorandom key, and HMACs keyed by that key,
 * each over the previous block, the info and a one-byte counter, are chained until enough output
 * is gathered.
 */
#include "support/hkdf_reference.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

namespace qv::test {

namespace {
constexpr std::size_t kHashBytes = 32;
}  // namespace

std::vector<std::uint8_t> hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out(kHashBytes);
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), out.data(), &length) ==
          nullptr ||
      length != kHashBytes)
    throw std::runtime_error("OpenSSL HMAC failed");
  return out;
}

// PRK = HMAC(salt, ikm); T(i) = HMAC(PRK, T(i-1) || info || i).
std::vector<std::uint8_t> hkdf_sha256(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm,
                                      std::string_view info, std::size_t length) {
  const std::vector<std::uint8_t> zero_salt(kHashBytes, 0);
  const auto prk = hmac_sha256(salt.empty() ? std::span<const std::uint8_t>(zero_salt) : salt, ikm);
  std::vector<std::uint8_t> okm, block;
  // Whole 32-byte blocks are made and the excess cut; length 100 takes four blocks, 128 bytes,
  // trimmed to 100, and length 0 makes none.
  for (std::uint8_t counter = 1; okm.size() < length; ++counter) {
    std::vector<std::uint8_t> input = block;
    input.insert(input.end(), info.begin(), info.end());
    input.push_back(counter);
    block = hmac_sha256(prk, input);
    okm.insert(okm.end(), block.begin(), block.end());
  }
  okm.resize(length);
  return okm;
}

}  // namespace qv::test
