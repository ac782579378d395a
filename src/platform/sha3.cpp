/*
 * Computes SHA3-256, SHA3-512, SHAKE128 and SHAKE256 through OpenSSL's EVP digest interface. Each
 * function fetches its algorithm once into a function-local static and passes it to one of two
 * helpers. digest handles fixed-length output in one EVP_Digest call, and xof produces any output
 * length through a per-call context finished with EVP_DigestFinalXOF. Any OpenSSL failure faults.
 */
#include "platform/sha3.hpp"

#include "platform/openssl_util.hpp"

namespace qv::sha3 {

namespace {

using platform::fetched_md;

void digest(const EVP_MD* md, std::span<const std::uint8_t> in, std::uint8_t* out) {
  // The length is not read back, because each caller's fixed-size span already matches its
  // digest's length.
  if (EVP_Digest(in.data(), in.size(), out, nullptr, md, nullptr) != 1) platform::openssl_fault("EVP_Digest");
}

void xof(const EVP_MD* md, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  auto ctx = platform::new_md_ctx();
  if (EVP_DigestInit_ex2(ctx.get(), md, nullptr) != 1 || EVP_DigestUpdate(ctx.get(), in.data(), in.size()) != 1 ||
      EVP_DigestFinalXOF(ctx.get(), out.data(), out.size()) != 1)
    platform::openssl_fault("SHAKE");
}

}  // namespace

void sha3_256(std::span<const std::uint8_t> in, std::span<std::uint8_t, SHA3_256_BYTES> out) {
  static const EVP_MD* const md = fetched_md("SHA3-256");
  digest(md, in, out.data());
}

void sha3_512(std::span<const std::uint8_t> in, std::span<std::uint8_t, SHA3_512_BYTES> out) {
  static const EVP_MD* const md = fetched_md("SHA3-512");
  digest(md, in, out.data());
}

void shake128(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  static const EVP_MD* const md = fetched_md("SHAKE128");
  xof(md, in, out);
}

void shake256(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  static const EVP_MD* const md = fetched_md("SHAKE256");
  xof(md, in, out);
}

}  // namespace qv::sha3
