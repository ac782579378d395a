// Byte encodings: 12-bit packing, d-bit compression and the 32-byte message codec. All bit
// streams are little-endian, least significant bit first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "poly/poly.hpp"

namespace qv::poly {

inline constexpr std::string_view DECOMPRESS_ERROR_TEXT = "Insufficient data for polynomial decompression";

// Coefficients in -3329..4095; negatives gain q, nothing else is reduced.
void polyvec_to_bytes(const PolyVec& v, std::span<std::uint8_t, POLYVEC_BYTES> out) noexcept;
// 12-bit values as they stand (0..4095); cannot fail.
PolyVec polyvec_from_bytes(std::span<const std::uint8_t, POLYVEC_BYTES> bytes) noexcept;

// Compression to D bits per coefficient (D = 10 or 4); any 16-bit coefficients.
template <unsigned D>
void compress_poly(const Poly& p, std::span<std::uint8_t, compressed_poly_bytes(D)> out) noexcept;

// Reads the first 32*D bytes; nothing (the error above) when fewer are given.
template <unsigned D>
std::optional<Poly> decompress_poly(std::span<const std::uint8_t> bytes) noexcept;

// Coefficient 8j + k is 1665 when bit k of byte j is set, else 0.
Poly poly_from_message(std::span<const std::uint8_t, MESSAGE_BYTES> m) noexcept;
// Coefficients not below -16645.
void poly_to_message(const Poly& p, std::span<std::uint8_t, MESSAGE_BYTES> m) noexcept;

extern template void compress_poly<KYBER_DU>(const Poly&, std::span<std::uint8_t, POLY_COMPRESSED_DU_BYTES>) noexcept;
extern template void compress_poly<KYBER_DV>(const Poly&, std::span<std::uint8_t, POLY_COMPRESSED_DV_BYTES>) noexcept;
extern template std::optional<Poly> decompress_poly<KYBER_DU>(std::span<const std::uint8_t>) noexcept;
extern template std::optional<Poly> decompress_poly<KYBER_DV>(std::span<const std::uint8_t>) noexcept;

}  // namespace qv::poly
