// Packing, compression and the message codec in plain C++: the reference the AVX2 kernels
// (src/poly/avx2/encoding.cpp) are checked against. Every division by q is div_q, a
// multiplication.
#include <cstddef>
#include <cstdint>

#include "poly/kernels.hpp"
#include "poly/reduce.hpp"

namespace qv::poly::portable {

namespace {

// x mod q in 0..3328 for any 16-bit x, without a division.
inline std::uint32_t to_canonical(std::int16_t x) noexcept {
  const auto shifted = static_cast<std::uint32_t>(x + 16 * KYBER_Q);  // 20496..86031: positive, below 2^22
  // Subtracting q times the quotient leaves the remainder; for x = -1, shifted = 53263, div_q
  // gives 15 and 53263 - 49935 = 3328.
  return shifted - KYBER_Q * div_q(shifted);
}

// Writes the D low bits of values[i] at stream bit D*i. `out` starts as zeros.
template <unsigned D>
void pack_bits(const std::uint16_t* values, std::size_t count, std::uint8_t* out) noexcept {
  std::uint32_t acc = 0;
  unsigned bits = 0;
  std::size_t o = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Before each value fewer than 8 bits are pending, so with values of at most D bits acc stays
    // well below 2^32.
    acc |= static_cast<std::uint32_t>(values[i]) << bits;
    bits += D;
    // Flushes every whole byte and keeps the leftover bits for the next value; 256 D bits end on a
    // byte boundary, so nothing remains for D = 10 or 4.
    while (bits >= 8) {
      out[o++] = static_cast<std::uint8_t>(acc);
      acc >>= 8;
      bits -= 8;
    }
  }
}

template <unsigned D>
void unpack_bits(const std::uint8_t* in, std::uint16_t* values, std::size_t count) noexcept {
  std::uint32_t acc = 0;
  unsigned bits = 0;
  std::size_t p = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Pulls whole bytes only until D bits are ready: for D = 10 the first value takes bytes 0 and
    // 1 and leaves 6 bits, so the second needs only byte 2.
    while (bits < D) {
      acc |= static_cast<std::uint32_t>(in[p++]) << bits;
      bits += 8;
    }
    values[i] = static_cast<std::uint16_t>(acc & ((1u << D) - 1));
    acc >>= D;
    bits -= D;
  }
}

template <unsigned D>
void compress(const Poly& p, std::uint8_t* out) noexcept {
  std::uint16_t values[KYBER_N];
  for (std::size_t i = 0; i < KYBER_N; ++i) {
    const std::uint32_t r = to_canonical(p[i]);
    // round(2^D r / q) mod 2^D as floor((2^D r + 1664) / q); for D = 4 and r = 3328 that is
    // floor(54912 / 3329) = 16, which the mask wraps to 0.
    values[i] = static_cast<std::uint16_t>(div_q((r << D) + 1664) & ((1u << D) - 1));
  }
  pack_bits<D>(values, KYBER_N, out);
}

template <unsigned D>
void decompress(const std::uint8_t* bytes, Poly& p) noexcept {
  std::uint16_t values[KYBER_N];
  unpack_bits<D>(bytes, values, KYBER_N);
  for (std::size_t i = 0; i < KYBER_N; ++i)
    p[i] = static_cast<std::int16_t>((static_cast<std::uint32_t>(values[i]) * KYBER_Q + (1u << (D - 1))) >> D);
}

}  // namespace

void to_bytes(const Poly& p, PolyBytes out) noexcept {
  for (std::size_t i = 0; i < KYBER_N / 2; ++i) {
    const std::int16_t x0 = p[2 * i], x1 = p[2 * i + 1];
    // x >> 15 is all ones only for a negative x, so -1 becomes 3328 while 0..4095 stays unchanged.
    const auto a = static_cast<std::uint16_t>(x0 + ((x0 >> 15) & KYBER_Q));
    const auto b = static_cast<std::uint16_t>(x1 + ((x1 >> 15) & KYBER_Q));
    out[3 * i] = static_cast<std::uint8_t>(a);
    // The middle byte holds the top 4 bits of a under the low 4 bits of b, so each pair of 12-bit
    // values fills exactly three bytes.
    out[3 * i + 1] = static_cast<std::uint8_t>((a >> 8) | (b << 4));
    out[3 * i + 2] = static_cast<std::uint8_t>(b >> 4);
  }
}

void from_bytes(PolyBytesIn in, Poly& p) noexcept {
  for (std::size_t i = 0; i < KYBER_N / 2; ++i) {
    p[2 * i] = static_cast<std::int16_t>(in[3 * i] | ((in[3 * i + 1] & 0x0F) << 8));
    p[2 * i + 1] = static_cast<std::int16_t>((in[3 * i + 1] >> 4) | (in[3 * i + 2] << 4));
  }
}

void compress_du(const Poly& p, CompressedDu out) noexcept { compress<KYBER_DU>(p, out.data()); }
void compress_dv(const Poly& p, CompressedDv out) noexcept { compress<KYBER_DV>(p, out.data()); }
void decompress_du(CompressedDuIn bytes, Poly& p) noexcept { decompress<KYBER_DU>(bytes.data(), p); }
void decompress_dv(CompressedDvIn bytes, Poly& p) noexcept { decompress<KYBER_DV>(bytes.data(), p); }

void from_message(MessageBytesIn m, Poly& p) noexcept {
  for (std::size_t j = 0; j < MESSAGE_BYTES; ++j) {
    for (unsigned k = 0; k < 8; ++k) {
      const auto bit = static_cast<std::int16_t>((m[j] >> k) & 1u);
      // -bit is 0 or all ones, so the AND gives 0 or 1665 without a branch.
      p[8 * j + k] = static_cast<std::int16_t>(-bit & ((KYBER_Q + 1) / 2));
    }
  }
}

void to_message(const Poly& p, MessageBytes m) noexcept {
  for (std::size_t j = 0; j < MESSAGE_BYTES; ++j) {
    std::uint8_t byte = 0;
    for (unsigned k = 0; k < 8; ++k) {
      // Adding 5 q = 16645 is why inputs must not be below -16645; the sum is then non-negative
      // for div_q.
      const auto a = static_cast<std::uint32_t>(p[8 * j + k] + 5 * KYBER_Q);  // 0..49412
      const std::uint32_t r = a - KYBER_Q * div_q(a);
      // bit is round(2 r / q) mod 2: r = 832 gives floor(3328 / 3329) = 0, r = 833 gives 1, and r
      // = 2497 gives floor(6658 / 3329) = 2, whose low bit is 0.
      const std::uint32_t bit = div_q(2 * r + 1664) & 1u;
      byte = static_cast<std::uint8_t>(byte | (bit << k));
    }
    m[j] = byte;
  }
}

}  // namespace qv::poly::portable
