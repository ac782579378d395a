#include "email_crypto/envelope.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "c_api/status.hpp"
#include "utils/fault.hpp"

namespace qv::email {

namespace {

std::uint32_t length_word(std::size_t length) {
  if (length > std::numeric_limits<std::uint32_t>::max())
    fault("envelope field of " + std::to_string(length) + " bytes exceeds its length word");
  return static_cast<std::uint32_t>(length);
}

// Fills a buffer sized to the envelope front to back.
class EnvelopeWriter {
 public:
  explicit EnvelopeWriter(std::span<std::uint8_t> out) noexcept : out_(out) {}
  void put(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > out_.size() - written_) fault("envelope longer than its buffer");
    std::copy(bytes.begin(), bytes.end(), out_.begin() + static_cast<std::ptrdiff_t>(written_));
    written_ += bytes.size();
  }
  void put_length_prefixed(std::span<const std::uint8_t> field) {
    std::uint8_t word[LENGTH_WORD_BYTES];
    store_u32_be(word, length_word(field.size()));
    put(word);
    put(field);
  }
  // The field may already stand at its place (sealing encrypts into the output).
  void put_length_prefixed_in_place(std::span<const std::uint8_t> field) {
    if (field.data() != out_.data() + written_ + LENGTH_WORD_BYTES || field.empty()) return put_length_prefixed(field);
    std::uint8_t word[LENGTH_WORD_BYTES];
    store_u32_be(word, length_word(field.size()));
    put(word);
    if (field.size() > out_.size() - written_) fault("envelope longer than its buffer");
    written_ += field.size();
  }

 private:
  std::span<std::uint8_t> out_;
  std::size_t written_ = 0;
};

bool read_length_prefixed(ByteCursor& cursor, std::vector<std::uint8_t>& field) {
  const auto length = cursor.read_u32_be();
  if (!length) return false;
  auto bytes = read_envelope_bytes(cursor, *length);
  if (std::holds_alternative<TruncatedEnvelope>(bytes)) return false;
  field = std::move(std::get<std::vector<std::uint8_t>>(bytes));
  return true;
}

// The field as a view into the bytes parsed.
bool view_length_prefixed(ByteCursor& cursor, std::span<const std::uint8_t>& field) {
  const auto length = cursor.read_u32_be();
  if (!length) return false;
  const auto bytes = cursor.take(*length);
  if (!bytes) return false;
  field = *bytes;
  return true;
}

template <std::size_t N>
bool read_fixed(ByteCursor& cursor, std::array<std::uint8_t, N>& field) {
  const auto bytes = cursor.take_fixed<N>();
  if (!bytes) return false;
  std::copy(bytes->begin(), bytes->end(), field.begin());
  return true;
}

}  // namespace

void encode_envelope(const EmailEnvelope& envelope, std::span<std::uint8_t> out) {
  EnvelopeWriter writer(out);
  writer.put_length_prefixed(envelope.kem_ciphertext);
  writer.put_length_prefixed(envelope.wrapped_key);
  writer.put(envelope.nonce);
  writer.put(envelope.tag);
  writer.put_length_prefixed(envelope.aad);
  writer.put_length_prefixed_in_place(envelope.ciphertext);
}

std::variant<EmailEnvelope, TruncatedEnvelope> parse_envelope(std::span<const std::uint8_t> bytes) {
  ByteCursor cursor(bytes);
  EmailEnvelope envelope;
  const bool complete = read_length_prefixed(cursor, envelope.kem_ciphertext) &&
                        read_length_prefixed(cursor, envelope.wrapped_key) && read_fixed(cursor, envelope.nonce) &&
                        read_fixed(cursor, envelope.tag) && read_length_prefixed(cursor, envelope.aad) &&
                        view_length_prefixed(cursor, envelope.ciphertext);
  if (!complete) return TruncatedEnvelope{};
  return envelope;
}

std::variant<std::vector<std::uint8_t>, TruncatedEnvelope> read_envelope_bytes(ByteCursor& cursor, std::size_t n) {
  const auto bytes = cursor.take(n);
  if (!bytes) return TruncatedEnvelope{};
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

std::optional<std::size_t> sealed_envelope_length(std::size_t pt_len, std::size_t aad_len) noexcept {
  constexpr std::size_t kRoom = capi::MAX_REPORTABLE_BYTES - ENVELOPE_OVERHEAD_BYTES;
  if (pt_len > kRoom || aad_len > kRoom - pt_len) return std::nullopt;
  return ENVELOPE_OVERHEAD_BYTES + aad_len + pt_len;
}

}  // namespace qv::email
