// Bounds-checked reading and writing of byte strings. Every wire format of the library is
// read through ByteCursor: a read either fits in what remains or fails without reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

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
  constexpr std::span<const std::uint8_t> rest() const noexcept { return bytes_.subspan(position_); }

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

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// Appends to a growing byte buffer.
template <class Buffer = std::vector<std::uint8_t>>
class ByteWriter {
 public:
  explicit ByteWriter(Buffer& out) noexcept : out_(out) {}

  void put(std::span<const std::uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  void put_u8(std::uint8_t v) { out_.push_back(v); }
  void put_u32_be(std::uint32_t v) {
    std::uint8_t b[4];
    store_u32_be(b, v);
    put(b);
  }

 private:
  Buffer& out_;
};

}  // namespace qv
