// quorvantis_email_encrypt and quorvantis_email_decrypt: argument checks, the fault guard
// and the copy into the caller's buffer around the steps of sealing.cpp.

#include "c_api/caller_buffers.hpp"
#include "c_api/guard.hpp"
#include "email_crypto/sealing.hpp"
#include "quorvantis.h"

namespace qv::email {

namespace {

namespace ipd = platform::ipd;
using capi::ERR_BUFFER_TOO_SMALL;
using capi::ERR_INVALID_ARGUMENT;
using capi::ERR_OPERATION_FAILED;
using capi::overlap_apart;

// A NULL pointer stands for empty input only with a length of 0.
bool missing(const std::uint8_t* bytes, std::size_t length) { return bytes == nullptr && length != 0; }

// A result of `length` bytes written into out by `write`, or -3 with out untouched.
template <class Write>
int write_result(std::size_t length, std::size_t out_cap, Write write) {
  if (length > out_cap) return ERR_BUFFER_TOO_SMALL;
  if (length > capi::MAX_REPORTABLE_BYTES) fault("result too long to report");
  write();
  return static_cast<int>(length);
}

}  // namespace

}  // namespace qv::email

using namespace qv;
using namespace qv::email;

extern "C" int quorvantis_email_encrypt(const uint8_t* recipient_pk, size_t recipient_pk_len, const uint8_t* plaintext,
                                        size_t pt_len, const uint8_t* aad, size_t aad_len, uint8_t* out,
                                        size_t out_cap) noexcept {
  if (recipient_pk == nullptr || out == nullptr || missing(plaintext, pt_len) || missing(aad, aad_len))
    return ERR_INVALID_ARGUMENT;
  // Larger inputs could not be given their length words or their envelope reported.
  const auto envelope_length = sealed_envelope_length(pt_len, aad_len);
  if (!envelope_length) return ERR_INVALID_ARGUMENT;
  return capi::guarded([&] {
    if (recipient_pk_len != ipd::PUBLIC_KEY_BYTES) return ERR_OPERATION_FAILED;
    const std::size_t length = *envelope_length;
    const auto message = std::span(plaintext, pt_len);
    // The message is encrypted straight to its place in out when the envelope fits there
    // (and the message does not partly overlap that place); otherwise into a buffer of its
    // own, since sealing runs to its end before the capacity decides the result.
    SecretBuffer staged;
    std::span<std::uint8_t> ciphertext;
    if (length <= out_cap && !overlap_apart(message, std::span(out + length - pt_len, pt_len))) {
      ciphertext = std::span(out + length - pt_len, pt_len);
    } else {
      staged = SecretBuffer(pt_len);
      ciphertext = staged.span();
    }
    const auto envelope =
        seal_message(ipd::PublicKeyIn(recipient_pk, ipd::PUBLIC_KEY_BYTES), message, std::span(aad, aad_len), ciphertext);
    if (!envelope) return ERR_OPERATION_FAILED;
    return write_result(length, out_cap, [&] { encode_envelope(envelope->fields(), std::span(out, length)); });
  });
}

extern "C" int quorvantis_email_decrypt(const uint8_t* recipient_sk, size_t recipient_sk_len, const uint8_t* envelope,
                                        size_t envelope_len, const uint8_t* aad, size_t aad_len, uint8_t* out,
                                        size_t out_cap) noexcept {
  if (recipient_sk == nullptr || envelope == nullptr || out == nullptr || missing(aad, aad_len))
    return ERR_INVALID_ARGUMENT;
  return capi::guarded([&] {
    const auto sealed = parse_envelope(std::span(envelope, envelope_len));
    if (!sealed) return ERR_OPERATION_FAILED;
    // Any envelope length is accepted; only a message whose length an int cannot report is
    // refused, before any work on it.
    if (sealed->ciphertext.size() > capi::MAX_REPORTABLE_BYTES) return ERR_INVALID_ARGUMENT;
    if (recipient_sk_len != ipd::SECRET_KEY_BYTES) return ERR_OPERATION_FAILED;
    const auto kem_ciphertext = sealed_kem_ciphertext(*sealed);
    if (!kem_ciphertext) return ERR_OPERATION_FAILED;
    auto message = open_envelope(ipd::SecretKeyIn(recipient_sk, ipd::SECRET_KEY_BYTES), *kem_ciphertext, *sealed,
                                 std::span(aad, aad_len));
    if (!message) return ERR_OPERATION_FAILED;
    return write_result(message->size(), out_cap, [&] { message->hand_over(out); });
  });
}
