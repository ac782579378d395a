// The polynomial kernels in their two forms: the portable code, which is the reference, and
// the AVX2 code, which gives the same bytes and the same 16-bit values for every input
// within the stated ranges. The functions of ntt.hpp, sampling.hpp and encoding.hpp choose
// between them (sha3/cpu_dispatch.hpp); the tests call both.
//
// No kernel branches on or indexes memory by a coefficient, except reject_uniform, whose
// input is the public matrix stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "poly/poly.hpp"

namespace qv::poly {

using PolyBytes = std::span<std::uint8_t, POLY_BYTES>;
using PolyBytesIn = std::span<const std::uint8_t, POLY_BYTES>;
using CompressedDu = std::span<std::uint8_t, POLY_COMPRESSED_DU_BYTES>;
using CompressedDuIn = std::span<const std::uint8_t, POLY_COMPRESSED_DU_BYTES>;
using CompressedDv = std::span<std::uint8_t, POLY_COMPRESSED_DV_BYTES>;
using CompressedDvIn = std::span<const std::uint8_t, POLY_COMPRESSED_DV_BYTES>;
using MessageBytes = std::span<std::uint8_t, MESSAGE_BYTES>;
using MessageBytesIn = std::span<const std::uint8_t, MESSAGE_BYTES>;
using NoiseBytesIn = std::span<const std::uint8_t, NOISE_BYTES>;

#define QV_POLY_KERNELS                                                                                \
  void ntt(Poly& r) noexcept;                                                                          \
  void inverse_ntt(Poly& r) noexcept;                                                                  \
  void basemul_acc(Poly& out, const PolyVec& a, const PolyVec& b) noexcept;                           \
  void tomont(Poly& r) noexcept;                                                                       \
  void reduce(Poly& r) noexcept;                                                                       \
  void add(Poly& r, const Poly& a, const Poly& b) noexcept;                                            \
  void sub(Poly& r, const Poly& a, const Poly& b) noexcept;                                            \
  std::size_t reject_uniform(Poly& r, std::size_t count, std::span<const std::uint8_t> bytes) noexcept; \
  void cbd2(NoiseBytesIn bytes, Poly& r) noexcept;                                                     \
  void to_bytes(const Poly& p, PolyBytes out) noexcept;                                                \
  void from_bytes(PolyBytesIn bytes, Poly& p) noexcept;                                                \
  void compress_du(const Poly& p, CompressedDu out) noexcept;                                          \
  void compress_dv(const Poly& p, CompressedDv out) noexcept;                                          \
  void decompress_du(CompressedDuIn bytes, Poly& p) noexcept;                                          \
  void decompress_dv(CompressedDvIn bytes, Poly& p) noexcept;                                          \
  void from_message(MessageBytesIn m, Poly& p) noexcept;                                               \
  void to_message(const Poly& p, MessageBytes m) noexcept;

// The reference: plain C++ on any CPU.
namespace portable {
QV_POLY_KERNELS
}  // namespace portable

// Only on a CPU with AVX2 (cpu::best_kernel_path() >= KernelPath::kAvx2).
namespace avx2 {
QV_POLY_KERNELS
}  // namespace avx2

#undef QV_POLY_KERNELS

}  // namespace qv::poly
