// The polynomial decoders on arbitrary bytes, with the identities that tie each to its
// encoder: decompression then compression gives the bytes back, 12-bit unpacking then
// packing gives the bytes back (values from q to 4095 included), and a message survives the
// message codec.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "poly/encoding.hpp"

namespace {

using namespace qv::poly;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

template <unsigned D>
void decompress_then_compress(std::span<const std::uint8_t> bytes) {
  const auto p = decompress_poly<D>(bytes);
  check(p.has_value() == (bytes.size() >= compressed_poly_bytes(D)));
  if (!p) return;
  check(std::all_of(p->coeffs.begin(), p->coeffs.end(), [](std::int16_t c) { return c >= 0 && c < KYBER_Q; }));
  std::array<std::uint8_t, compressed_poly_bytes(D)> again;
  compress_poly<D>(*p, again);
  check(std::equal(again.begin(), again.end(), bytes.begin()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  decompress_then_compress<KYBER_DU>(bytes);
  decompress_then_compress<KYBER_DV>(bytes);

  if (size >= POLYVEC_BYTES) {
    const auto packed = bytes.first<POLYVEC_BYTES>();
    const PolyVec v = polyvec_from_bytes(packed);
    std::array<std::uint8_t, POLYVEC_BYTES> again;
    polyvec_to_bytes(v, again);
    check(std::equal(again.begin(), again.end(), packed.begin()));
  }
  if (size >= MESSAGE_BYTES) {
    const auto m = bytes.first<MESSAGE_BYTES>();
    std::array<std::uint8_t, MESSAGE_BYTES> again;
    poly_to_message(poly_from_message(m), again);
    check(std::equal(again.begin(), again.end(), m.begin()));
  }
  return 0;
}
