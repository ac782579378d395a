/*
 * Runs each byte encoding on the AVX2 kernel when cpu::use_avx2() reports it, else on the portable
 * kernel, and splits a vector into per-polynomial slices. The vector forms walk KYBER_K slices of
 * POLY_BYTES each. Compression and decompression are templates on D, instantiated for KYBER_DU and
 * KYBER_DV only, and pick their kernel pair with if constexpr. Decompression takes a span of any
 * length and checks its size before reading anything.
 */
#include "poly/encoding.hpp"

#include "poly/kernels.hpp"
#include "sha3/cpu_dispatch.hpp"

namespace qv::poly {

using cpu::use_avx2;

void polyvec_to_bytes(const PolyVec& v, std::span<std::uint8_t, POLYVEC_BYTES> out) noexcept {
  for (std::size_t i = 0; i < KYBER_K; ++i) {
    // Slice i covers bytes 384 i to 384 i + 383; for i = 2 that is 768..1151, the last bytes of
    // the 1152-byte output.
    const PolyBytes part = out.subspan(i * POLY_BYTES).first<POLY_BYTES>();
    use_avx2() ? avx2::to_bytes(v[i], part) : portable::to_bytes(v[i], part);
  }
}

PolyVec polyvec_from_bytes(std::span<const std::uint8_t, POLYVEC_BYTES> bytes) noexcept {
  PolyVec v;
  for (std::size_t i = 0; i < KYBER_K; ++i) {
    const PolyBytesIn part = bytes.subspan(i * POLY_BYTES).first<POLY_BYTES>();
    use_avx2() ? avx2::from_bytes(part, v[i]) : portable::from_bytes(part, v[i]);
  }
  return v;
}

template <unsigned D>
void compress_poly(const Poly& p, std::span<std::uint8_t, compressed_poly_bytes(D)> out) noexcept {
  // Any D other than KYBER_DU takes the dv kernels, so only the two instantiations below are
  // meaningful.
  if constexpr (D == KYBER_DU)
    use_avx2() ? avx2::compress_du(p, out) : portable::compress_du(p, out);
  else
    use_avx2() ? avx2::compress_dv(p, out) : portable::compress_dv(p, out);
}

template <unsigned D>
std::optional<Poly> decompress_poly(std::span<const std::uint8_t> bytes) noexcept {
  // D = 10 needs 320 bytes and D = 4 needs 128; bytes beyond that are ignored by first<>.
  if (bytes.size() < compressed_poly_bytes(D)) return std::nullopt;
  const auto used = bytes.first<compressed_poly_bytes(D)>();
  Poly p;
  if constexpr (D == KYBER_DU)
    use_avx2() ? avx2::decompress_du(used, p) : portable::decompress_du(used, p);
  else
    use_avx2() ? avx2::decompress_dv(used, p) : portable::decompress_dv(used, p);
  return p;
}

Poly poly_from_message(std::span<const std::uint8_t, MESSAGE_BYTES> m) noexcept {
  Poly p;
  use_avx2() ? avx2::from_message(m, p) : portable::from_message(m, p);
  return p;
}

void poly_to_message(const Poly& p, std::span<std::uint8_t, MESSAGE_BYTES> m) noexcept {
  use_avx2() ? avx2::to_message(p, m) : portable::to_message(p, m);
}

template void compress_poly<KYBER_DU>(const Poly&, std::span<std::uint8_t, POLY_COMPRESSED_DU_BYTES>) noexcept;
template void compress_poly<KYBER_DV>(const Poly&, std::span<std::uint8_t, POLY_COMPRESSED_DV_BYTES>) noexcept;
template std::optional<Poly> decompress_poly<KYBER_DU>(std::span<const std::uint8_t>) noexcept;
template std::optional<Poly> decompress_poly<KYBER_DV>(std::span<const std::uint8_t>) noexcept;

}  // namespace qv::poly
