// Bounds-checked reading and writing of byte strings. Every wire format of the library is
// read through ByteCursor: a read either fits in what remains or fails without reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>

#include "utils/fault.hpp"

namespace qv {

inline constexpr std::uint32_t load_u32_be(std::span<const std::uint8_t, 4> b) noexcept {
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
}

inline constexpr void store_u32_be(std::span<std::uint8_t, 4> b, std::uint32_t v) noexcept {
  b[0] = static_cast<std::uint8_t>(v >> 24);
  b[1] = static_cast<std::uint8_t>(v >> 16);
  b[2] = static_cast<std::uint8_t>(v >> 8);
  b[3] = static_cast<std::uint8_t>(v);
}

class ByteCursor {
 public:
  explicit constexpr ByteCursor(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

  constexpr std::size_t position() const noexcept { return position_; }
  constexpr std::size_t remaining() const noexcept { return bytes_.size() - position_; }

  // The next n bytes, or nothing (and no advance) when fewer than n remain. The test is
  // n > remaining(), so no length, however large, can overflow an offset.
  constexpr std::optional<std::span<const std::uint8_t>> take(std::size_t n) noexcept {
#if defined(QV_FUZZ_PLANT_OVERREAD)
    // A deliberate off-by-one, built only into a fuzz target to show that fuzzing finds it.
    if (n > remaining() + 1) return std::nullopt;
#else
    if (n > remaining()) return std::nullopt;
#endif
    const auto view = bytes_.subspan(position_, n);
    position_ += n;
    return view;
  }

  template <std::size_t N>
  constexpr std::optional<std::span<const std::uint8_t, N>> take_fixed() noexcept {
    const auto view = take(N);
    if (!view) return std::nullopt;
    return view->template first<N>();
  }

  constexpr std::optional<std::uint8_t> read_u8() noexcept {
    const auto view = take_fixed<1>();
    if (!view) return std::nullopt;
    return (*view)[0];
  }

  constexpr std::optional<std::uint32_t> read_u32_be() noexcept {
    const auto view = take_fixed<4>();
    if (!view) return std::nullopt;
    return load_u32_be(*view);
  }

  // A field behind its 32-bit big-endian length word, as a view: the word and then that many
  // bytes, or nothing (and no advance) when either runs past the end.
  constexpr std::optional<std::span<const std::uint8_t>> take_u32_length_prefixed() noexcept {
    ByteCursor ahead = *this;
    const auto length = ahead.read_u32_be();
    if (!length) return std::nullopt;
    const auto field = ahead.take(*length);
    if (!field) return std::nullopt;
    *this = ahead;
    return field;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// Fills a buffer whose length is known before writing, front to back. The buffer is sized
// for what is written, so running past its end, a length too large for its word, or
// finishing short are faults.
class SpanWriter {
 public:
  explicit constexpr SpanWriter(std::span<std::uint8_t> out) noexcept : out_(out) {}

  // Bytes already standing at their place (sealing encrypts into its output) are not copied
  // again; bytes elsewhere may lie anywhere, even inside the buffer.
  void put(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > out_.size() - written_) fault("write past the end of a fixed-size buffer");
    std::uint8_t* const at = out_.data() + written_;
    if (!bytes.empty() && bytes.data() != at) std::memmove(at, bytes.data(), bytes.size());
    written_ += bytes.size();
  }
  void put_u8(std::uint8_t v) { put(std::span(&v, 1)); }
  void put_u32_be(std::uint32_t v) {
    std::uint8_t word[4];
    store_u32_be(word, v);
    put(word);
  }
  void put_u32_length_prefixed(std::span<const std::uint8_t> field) {
    if (field.size() > std::numeric_limits<std::uint32_t>::max()) fault("field too long for its 32-bit length word");
    put_u32_be(static_cast<std::uint32_t>(field.size()));
    put(field);
  }
  void finish() const {
    if (written_ != out_.size()) fault("fixed-size buffer left partly unwritten");
  }

 private:
  std::span<std::uint8_t> out_;
  std::size_t written_ = 0;
};

}  // namespace qv
