// Sealed e-mail envelopes through the public header and the shared library.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "quorvantis.h"
#include "support/getentropy_control.h"
#include "support/memory_probe.hpp"
#include "support/page_edge.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kPkBytes = QUORVANTIS_KYBER_PUBLIC_KEY_BYTES;
constexpr std::size_t kSkBytes = QUORVANTIS_KYBER_SECRET_KEY_BYTES;
constexpr std::size_t kOverhead = QUORVANTIS_ENVELOPE_OVERHEAD_BYTES;
constexpr int kInvalid = QUORVANTIS_ERR_INVALID_ARGUMENT;
constexpr int kFailed = QUORVANTIS_ERR_OPERATION_FAILED;
constexpr int kTooSmall = QUORVANTIS_ERR_BUFFER_TOO_SMALL;
constexpr std::uint8_t kUntouched = 0xEE;

// Field offsets of an envelope as sealed, with A bytes of associated data.
constexpr std::size_t kKemOffset = 4;
constexpr std::size_t kWOffset = 1092;
constexpr std::size_t kWrappedOffset = 1096;
constexpr std::size_t kNonceOffset = 1136;
constexpr std::size_t kTagOffset = 1148;
constexpr std::size_t kAOffset = 1164;
constexpr std::size_t kAadOffset = 1168;
constexpr std::size_t m_offset(std::size_t a) { return kAadOffset + a; }

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::uint32_t word_at(const Bytes& b, std::size_t offset) {
  return (std::uint32_t{b[offset]} << 24) | (std::uint32_t{b[offset + 1]} << 16) | (std::uint32_t{b[offset + 2]} << 8) |
         std::uint32_t{b[offset + 3]};
}

void set_word(Bytes& b, std::size_t offset, std::uint32_t v) {
  for (std::size_t k = 0; k < 4; ++k) b[offset + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}

struct KeyPair {
  Bytes pk, sk;
};

KeyPair make_key_pair() {
  Bytes pk(QUORVANTIS_HYBRID_PUBLIC_KEY_BYTES), sk(QUORVANTIS_HYBRID_SECRET_KEY_BYTES);
  EXPECT_EQ(quorvantis_composite_keygen(pk.data(), pk.size(), sk.data(), sk.size()), 0);
  pk.resize(kPkBytes);
  sk.resize(kSkBytes);
  return {pk, sk};
}

// A call's status and the whole output buffer, which starts filled with kUntouched and runs
// 8 bytes past the capacity given.
struct Outcome {
  int status;
  Bytes out;
  Bytes result() const { return status > 0 ? Bytes(out.begin(), out.begin() + status) : Bytes{}; }
  // Nothing written beyond the result: the whole buffer after a failure.
  bool untouched() const {
    return std::all_of(out.begin() + std::max(status, 0), out.end(), [](std::uint8_t b) { return b == kUntouched; });
  }
};

const std::uint8_t* data_or_null(const Bytes* b) { return b == nullptr ? nullptr : b->data(); }

Outcome seal(const Bytes& pk, const Bytes* pt, const Bytes* aad, std::size_t cap, std::size_t pk_len) {
  Outcome o{0, Bytes(cap + 8, kUntouched)};
  o.status = quorvantis_email_encrypt(pk.data(), pk_len, data_or_null(pt), pt ? pt->size() : 0, data_or_null(aad),
                                      aad ? aad->size() : 0, o.out.data(), cap);
  return o;
}

// The envelope goes in an allocation of exactly its size, so the sanitizer build sees any
// read past its end (and an empty envelope is still a non-NULL pointer).
Outcome open(const Bytes& sk, const Bytes& envelope, const Bytes* aad, std::size_t cap, std::size_t sk_len) {
  const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[envelope.size()]);
  std::copy(envelope.begin(), envelope.end(), exact.get());
  Outcome o{0, Bytes(cap + 8, kUntouched)};
  o.status = quorvantis_email_decrypt(sk.data(), sk_len, exact.get(), envelope.size(), data_or_null(aad),
                                      aad ? aad->size() : 0, o.out.data(), cap);
  return o;
}

class EmailEnvelope : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    alice_ = new KeyPair(make_key_pair());
    bob_ = new KeyPair(make_key_pair());
  }
  static void TearDownTestSuite() {
    delete alice_;
    delete bob_;
  }
  void TearDown() override { qv_getentropy_reset(); }

  // Seals for alice with a roomy buffer and checks the call succeeded.
  static Bytes sealed(const Bytes& pt, const Bytes& aad) {
    const auto o = seal(alice_->pk, &pt, &aad, kOverhead + pt.size() + aad.size() + 16, kPkBytes);
    EXPECT_EQ(o.status, static_cast<int>(kOverhead + pt.size() + aad.size()));
    EXPECT_TRUE(o.untouched());
    return o.result();
  }
  // Opens as alice with a roomy buffer.
  static Outcome opened(const Bytes& envelope, const Bytes& aad) {
    const auto o = open(alice_->sk, envelope, &aad, envelope.size(), kSkBytes);
    EXPECT_TRUE(o.untouched());
    return o;
  }

  static inline KeyPair* alice_ = nullptr;
  static inline KeyPair* bob_ = nullptr;
  const Bytes message_ = bytes_of("hello");
  const Bytes aad_ = bytes_of("abc");
};

TEST_F(EmailEnvelope, EmptyMessageAndAadSealInto1172BytesAndOpenToZero) {
  const auto s = seal(alice_->pk, nullptr, nullptr, kOverhead, kPkBytes);
  ASSERT_EQ(s.status, static_cast<int>(kOverhead));
  const Bytes envelope = s.result();
  EXPECT_EQ(word_at(envelope, kAOffset), 0u);
  EXPECT_EQ(word_at(envelope, m_offset(0)), 0u);

  const auto o = open(alice_->sk, envelope, nullptr, 0, kSkBytes);
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.untouched());
  EXPECT_EQ(
      quorvantis_email_decrypt(alice_->sk.data(), kSkBytes, envelope.data(), envelope.size(), nullptr, 0, nullptr, 0),
      kInvalid);
}

TEST_F(EmailEnvelope, FiveByteMessageWithAbcGivesThe1180ByteLayout) {
  const Bytes envelope = sealed(message_, aad_);
  ASSERT_EQ(envelope.size(), 1180u);
  EXPECT_EQ(word_at(envelope, 0), 1088u);
  EXPECT_EQ(word_at(envelope, kWOffset), 40u);
  EXPECT_EQ(word_at(envelope, kAOffset), 3u);
  EXPECT_EQ(Bytes(envelope.begin() + 1168, envelope.begin() + 1171), aad_);
  EXPECT_EQ(word_at(envelope, 1171), 5u);

  const auto o = opened(envelope, aad_);
  ASSERT_EQ(o.status, 5);
  EXPECT_EQ(o.result(), message_);
}

TEST_F(EmailEnvelope, OpensOnlyWithTheSendersAssociatedData) {
  const Bytes envelope = sealed(message_, aad_);
  const Bytes changed = bytes_of("abd"), longer = bytes_of("abcd"), empty;
  for (const Bytes* aad : {&changed, &longer, &empty}) {
    const auto o = opened(envelope, *aad);
    EXPECT_EQ(o.status, kFailed) << aad->size();
    EXPECT_TRUE(o.untouched());
  }
  EXPECT_EQ(open(alice_->sk, envelope, nullptr, 64, kSkBytes).status, kFailed);
}

// Associated data longer than GCM allows (2^61 - 1 bytes) is refused before any of it is
// read: here one readable byte lies before an inaccessible page.
TEST_F(EmailEnvelope, AssociatedDataBeyondGcmsLimitIsRefusedUnread) {
  const Bytes envelope = sealed(message_, aad_);
  const qv::test::PageEdge aad{std::span(aad_).first(1)};
  for (const std::size_t aad_len : {std::size_t{1} << 61, SIZE_MAX}) {
    Bytes out(16, kUntouched);
    EXPECT_EQ(quorvantis_email_decrypt(alice_->sk.data(), kSkBytes, envelope.data(), envelope.size(), aad.data(),
                                       aad_len, out.data(), out.size()),
              kFailed)
        << aad_len;
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == kUntouched; }));
  }
  EXPECT_EQ(opened(envelope, aad_).result(), message_);
}

// The stored copy is for the recipient to read; only its length word matters to opening.
TEST_F(EmailEnvelope, StoredAadCopyIsNotAuthenticatedButItsLengthIsParsed) {
  const Bytes envelope = sealed(message_, aad_);
  Bytes copy_changed = envelope;
  copy_changed[kAadOffset] ^= 0xFF;
  EXPECT_EQ(opened(copy_changed, aad_).result(), message_);

  for (const std::uint32_t a : {2u, 4u}) {
    Bytes length_changed = envelope;
    set_word(length_changed, kAOffset, a);
    const auto o = opened(length_changed, aad_);
    EXPECT_EQ(o.status, kFailed) << a;
    EXPECT_TRUE(o.untouched());
  }
}

TEST_F(EmailEnvelope, AFlippedByteInAnyProtectedFieldIsRefused) {
  const Bytes envelope = sealed(message_, aad_);
  const std::size_t ct = m_offset(aad_.size()) + 4;
  const std::pair<const char*, std::size_t> cases[] = {
      {"kem_ciphertext first", kKemOffset},
      {"kem_ciphertext last", kWOffset - 1},
      {"wrapped_key first", kWrappedOffset},
      {"wrapped_key last", kNonceOffset - 1},
      {"nonce first", kNonceOffset},
      {"nonce last", kTagOffset - 1},
      {"tag first", kTagOffset},
      {"tag last", kAOffset - 1},
      {"ciphertext first", ct},
      {"ciphertext last", envelope.size() - 1},
  };
  for (const auto& [field, offset] : cases) {
    Bytes damaged = envelope;
    damaged[offset] ^= 0x01;
    const auto o = opened(damaged, aad_);
    EXPECT_EQ(o.status, kFailed) << field;
    EXPECT_TRUE(o.untouched()) << field;
  }
}

TEST_F(EmailEnvelope, EveryTruncationIsRefusedAndAppendedBytesAreIgnored) {
  const Bytes envelope = sealed(message_, aad_);
  for (std::size_t length = 0; length < envelope.size(); ++length) {
    const Bytes cut(envelope.begin(), envelope.begin() + static_cast<std::ptrdiff_t>(length));
    const auto o = open(alice_->sk, cut, &aad_, 64, kSkBytes);
    ASSERT_EQ(o.status, kFailed) << "cut at " << length;
    ASSERT_TRUE(o.untouched()) << "cut at " << length;
  }
  Bytes extended = envelope;
  extended.insert(extended.end(), {0x00, 0x00, 0x00, 0x05, 0xFF});
  EXPECT_EQ(opened(extended, aad_).result(), message_);
}

// Each length word in turn set to a hostile value: nothing is over-read (the sanitizer build
// runs this) and out stays untouched.
TEST_F(EmailEnvelope, HostileLengthWordsAreRefused) {
  const Bytes envelope = sealed(message_, aad_);
  const std::pair<const char*, std::size_t> words[] = {
      {"K", 0}, {"W", kWOffset}, {"A", kAOffset}, {"M", m_offset(aad_.size())}};
  for (const auto& [name, offset] : words) {
    const auto just_over = static_cast<std::uint32_t>(envelope.size() - offset - 4 + 1);
    for (const std::uint32_t value : {0u, 1u, just_over, 0xFFFFFFFFu}) {
      Bytes hostile = envelope;
      set_word(hostile, offset, value);
      const auto o = opened(hostile, aad_);
      EXPECT_EQ(o.status, kFailed) << name << " = " << value;
      EXPECT_TRUE(o.untouched()) << name << " = " << value;
    }
  }
}

// A field of another length, with a length word that matches it, parses but cannot open.
TEST_F(EmailEnvelope, KemCiphertextOrWrappedKeyOfAnotherLengthIsRefused) {
  const Bytes envelope = sealed(message_, aad_);
  auto resized = [&](std::size_t word_offset, std::size_t old_length, std::size_t new_length) {
    Bytes b(envelope.begin(), envelope.begin() + static_cast<std::ptrdiff_t>(word_offset + 4));
    const auto field = envelope.begin() + static_cast<std::ptrdiff_t>(word_offset + 4);
    b.insert(b.end(), field, field + static_cast<std::ptrdiff_t>(std::min(old_length, new_length)));
    b.resize(b.size() + (new_length > old_length ? new_length - old_length : 0), 0x5A);
    b.insert(b.end(), field + static_cast<std::ptrdiff_t>(old_length), envelope.end());
    set_word(b, word_offset, static_cast<std::uint32_t>(new_length));
    return b;
  };
  const struct {
    const char* name;
    Bytes envelope;
  } cases[] = {
      {"K = 1087", resized(0, 1088, 1087)},  {"K = 1089", resized(0, 1088, 1089)},
      {"K = 0", resized(0, 1088, 0)},        {"W = 48", resized(kWOffset, 40, 48)},
      {"W = 32", resized(kWOffset, 40, 32)}, {"W = 16", resized(kWOffset, 40, 16)},
      {"W = 41", resized(kWOffset, 40, 41)}, {"W = 0", resized(kWOffset, 40, 0)},
  };
  for (const auto& c : cases) {
    const auto o = opened(c.envelope, aad_);
    EXPECT_EQ(o.status, kFailed) << c.name;
    EXPECT_TRUE(o.untouched()) << c.name;
  }
}

TEST_F(EmailEnvelope, WrongKeyLengthsAreRejectedNotInvalid) {
  const Bytes envelope = sealed(message_, aad_);
  Bytes long_pk = alice_->pk, long_sk = alice_->sk;
  long_pk.push_back(0);
  long_sk.push_back(0);
  for (const std::size_t pk_len : {kPkBytes - 1, kPkBytes + 1, std::size_t{0}}) {
    const auto o = seal(long_pk, &message_, &aad_, 2048, pk_len);
    EXPECT_EQ(o.status, kFailed) << pk_len;
    EXPECT_TRUE(o.untouched());
  }
  for (const std::size_t sk_len : {kSkBytes - 1, kSkBytes + 1, std::size_t{0}}) {
    const auto o = open(long_sk, envelope, &aad_, 64, sk_len);
    EXPECT_EQ(o.status, kFailed) << sk_len;
    EXPECT_TRUE(o.untouched());
  }
}

TEST_F(EmailEnvelope, CapacityEqualSucceedsAndOneShortWritesNothing) {
  const std::size_t length = kOverhead + message_.size() + aad_.size();
  EXPECT_EQ(seal(alice_->pk, &message_, &aad_, length, kPkBytes).status, static_cast<int>(length));
  const auto short_seal = seal(alice_->pk, &message_, &aad_, length - 1, kPkBytes);
  EXPECT_EQ(short_seal.status, kTooSmall);
  EXPECT_TRUE(short_seal.untouched());

  const Bytes envelope = sealed(message_, aad_);
  EXPECT_EQ(open(alice_->sk, envelope, &aad_, message_.size(), kSkBytes).result(), message_);
  const auto short_open = open(alice_->sk, envelope, &aad_, message_.size() - 1, kSkBytes);
  EXPECT_EQ(short_open.status, kTooSmall);
  EXPECT_TRUE(short_open.untouched());
}

TEST_F(EmailEnvelope, AnotherRecipientsKeyCannotOpen) {
  const auto o = open(bob_->sk, sealed(message_, aad_), &aad_, 64, kSkBytes);
  EXPECT_EQ(o.status, kFailed);
  EXPECT_TRUE(o.untouched());
}

TEST_F(EmailEnvelope, TwoSealingsDifferInEveryRandomField) {
  const Bytes a = sealed(message_, aad_), b = sealed(message_, aad_);
  ASSERT_EQ(a.size(), b.size());
  auto field = [](const Bytes& e, std::size_t from, std::size_t to) { return Bytes(e.data() + from, e.data() + to); };
  EXPECT_NE(field(a, kKemOffset, kWOffset), field(b, kKemOffset, kWOffset));
  EXPECT_NE(field(a, kWrappedOffset, kNonceOffset), field(b, kWrappedOffset, kNonceOffset));
  EXPECT_NE(field(a, kNonceOffset, kTagOffset), field(b, kNonceOffset, kTagOffset));
  EXPECT_NE(field(a, m_offset(3) + 4, a.size()), field(b, m_offset(3) + 4, b.size()));
}

TEST_F(EmailEnvelope, NullPointersAreInvalidArguments) {
  const Bytes envelope = sealed(message_, aad_);
  Bytes out(4096, kUntouched);
  const auto* pk = alice_->pk.data();
  const auto* sk = alice_->sk.data();
  const auto* pt = message_.data();
  const auto* aad = aad_.data();
  const auto* env = envelope.data();
  auto* o = out.data();
  const int sealing[] = {
      quorvantis_email_encrypt(nullptr, kPkBytes, pt, 5, aad, 3, o, out.size()),
      quorvantis_email_encrypt(nullptr, 0, pt, 5, aad, 3, o, out.size()),  // NULL before the length
      quorvantis_email_encrypt(pk, kPkBytes, pt, 5, aad, 3, nullptr, out.size()),
      quorvantis_email_encrypt(pk, kPkBytes, nullptr, 1, aad, 3, o, out.size()),
      quorvantis_email_encrypt(pk, kPkBytes, pt, 5, nullptr, 1, o, out.size()),
  };
  const int opening[] = {
      quorvantis_email_decrypt(nullptr, kSkBytes, env, envelope.size(), aad, 3, o, out.size()),
      quorvantis_email_decrypt(nullptr, 0, env, 3, aad, 3, o, out.size()),  // NULL before the parse
      quorvantis_email_decrypt(sk, kSkBytes, nullptr, envelope.size(), aad, 3, o, out.size()),
      quorvantis_email_decrypt(sk, kSkBytes, env, envelope.size(), aad, 3, nullptr, out.size()),
      quorvantis_email_decrypt(sk, kSkBytes, env, envelope.size(), nullptr, 1, o, out.size()),
  };
  for (const int status : sealing) EXPECT_EQ(status, kInvalid);
  for (const int status : opening) EXPECT_EQ(status, kInvalid);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == kUntouched; }));

  // A NULL plaintext with length 0 is the empty message.
  const auto empty = seal(alice_->pk, nullptr, &aad_, 2048, kPkBytes);
  ASSERT_EQ(empty.status, static_cast<int>(kOverhead + 3));
  EXPECT_EQ(open(alice_->sk, empty.result(), &aad_, 0, kSkBytes).status, 0);
}

// Sealing inputs whose envelope could not be reported are refused before anything is read:
// the buffers here are far shorter than the lengths claim.
TEST_F(EmailEnvelope, SealingLengthsBeyondTheReportableEnvelopeAreRefusedUpFront) {
  constexpr std::size_t kMaxInt = 2147483647;
  const std::size_t room = kMaxInt - kOverhead;
  const std::uint8_t small[16] = {};
  Bytes out(64, kUntouched);
  const std::pair<std::size_t, std::size_t> sealing[] = {
      {std::size_t{1} << 32, 0}, {0, std::size_t{1} << 32}, {room + 1, 0}, {room - 10, 11}, {SIZE_MAX, SIZE_MAX}};
  for (const auto& [pt_len, aad_len] : sealing)
    EXPECT_EQ(quorvantis_email_encrypt(alice_->pk.data(), kPkBytes, small, pt_len, small, aad_len, out.data(), 64),
              kInvalid)
        << pt_len << " + " << aad_len;
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == kUntouched; }));
}

// Envelopes past 2 GiB, in sparse mappings of zeros: only the pages written cost memory, and
// opening reads nothing but the fields it uses. The sealed 1180-byte envelope of "hello"
// (associated data "abc") is laid into the mapping with its stored copy of the associated
// data grown to `a` zero bytes (3 leaves it as sealed) and `tail` zero bytes after it.
class LargeEnvelope : public EmailEnvelope {
 protected:
  void SetUp() override {
    if (sizeof(std::size_t) < 8) GTEST_SKIP() << "needs a 64-bit address space";
  }
  std::unique_ptr<qv::test::ZeroMapping> laid_out(std::size_t a, std::size_t tail) const {
    const Bytes envelope = sealed(message_, aad_);
    const std::size_t m_word = m_offset(a);
    auto mapping = std::make_unique<qv::test::ZeroMapping>(m_word + 4 + message_.size() + tail);
    std::uint8_t* const base = mapping->data();
    std::copy(envelope.begin(), envelope.begin() + kAOffset, base);
    for (std::size_t k = 0; k < 4; ++k) base[kAOffset + k] = static_cast<std::uint8_t>(a >> (24 - 8 * k));
    std::copy(envelope.begin() + kAadOffset, envelope.begin() + kAadOffset + 3, base + kAadOffset);
    std::copy(envelope.begin() + m_offset(3), envelope.end(), base + m_word);
    return mapping;
  }
};

// Any lengths open, however long the envelope: the message is what counts. Nothing of the
// envelope is copied, so the stored associated data costs no memory however long it is.
TEST_F(LargeEnvelope, AnyEnvelopeLengthOpensWithoutCopyingIt) {
  constexpr std::size_t k2GiB = std::size_t{1} << 31;
  const struct {
    const char* name;
    std::size_t a, tail;
  } cases[] = {
      {"zeros after it up to 2^31 + 1180 bytes", 3, k2GiB},
      {"stored associated data of 2^31 bytes", k2GiB, 0},
      {"stored associated data filling 2^31 - 1 bytes", k2GiB - 1 - kOverhead - 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto mapping = laid_out(c.a, c.tail);
    Bytes out(64, kUntouched);
    const qv::test::PeakRssProbe probe;
    const int status = quorvantis_email_decrypt(alice_->sk.data(), kSkBytes, mapping->data(), mapping->size(),
                                                aad_.data(), aad_.size(), out.data(), out.size());
    EXPECT_LT(probe.growth(), std::size_t{64} << 20);
    ASSERT_EQ(status, 5);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), message_);
  }
}

// A message too long for an int to count is refused as an invalid argument right after the
// parse: before the key's length is judged, and before anything is decrypted or written.
TEST_F(LargeEnvelope, AMessageTooLongToReportIsRefusedBeforeDecrypting) {
  for (const std::uint32_t m : {0x80000000u, 0xFFFFFFFFu}) {
    const std::size_t m_word = m_offset(aad_.size());
    qv::test::ZeroMapping mapping(m_word + 4 + m);
    const Bytes envelope = sealed(message_, aad_);
    std::copy_n(envelope.data(), m_word, mapping.data());
    for (std::size_t k = 0; k < 4; ++k) mapping.data()[m_word + k] = static_cast<std::uint8_t>(m >> (24 - 8 * k));
    for (const std::size_t sk_len : {kSkBytes, std::size_t{0}}) {
      Bytes out(64, kUntouched);
      const qv::test::PeakRssProbe probe;
      EXPECT_EQ(quorvantis_email_decrypt(alice_->sk.data(), sk_len, mapping.data(), mapping.size(), aad_.data(),
                                         aad_.size(), out.data(), out.size()),
                kInvalid)
          << m;
      EXPECT_LT(probe.growth(), std::size_t{64} << 20);
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == kUntouched; }));
    }
    // One byte short of the message is a truncated envelope, as for any length.
    Bytes out(64, kUntouched);
    EXPECT_EQ(quorvantis_email_decrypt(alice_->sk.data(), kSkBytes, mapping.data(), mapping.size() - 1, aad_.data(),
                                       aad_.size(), out.data(), out.size()),
              kFailed);
  }
}

// The KEM draws its randomness first, then sealing draws the content key and the nonce.
TEST_F(EmailEnvelope, RandomSourceFailureForContentKeyOrNonceIsAFailedOperation) {
  for (const long successes : {1L, 2L}) {
    qv_getentropy_fail_after(successes, 5);
    const auto o = seal(alice_->pk, &message_, &aad_, 2048, kPkBytes);
    qv_getentropy_reset();
    EXPECT_EQ(o.status, kFailed) << successes;
    EXPECT_TRUE(o.untouched());
  }
  EXPECT_EQ(opened(sealed(message_, aad_), aad_).result(), message_);
}

// A key holding a 12-bit value of q or more makes the KEM refuse: a fault inside the guard.
TEST_F(EmailEnvelope, KemRefusingTheKeyIsAFailedOperationAndTheNextCallWorks) {
  const Bytes bad_pk(kPkBytes, 0xFF);
  ::testing::internal::CaptureStderr();
  const auto o = seal(bad_pk, &message_, &aad_, 2048, kPkBytes);
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(o.status, kFailed);
  EXPECT_TRUE(o.untouched());
  EXPECT_NE(report.find("Kyber-768 encapsulation failed"), std::string::npos) << report;
  EXPECT_EQ(opened(sealed(message_, aad_), aad_).result(), message_);
}

TEST_F(EmailEnvelope, LargerMessageRoundTrips) {
  Bytes message(100000), aad(1000);
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i * 31 + 7);
  for (std::size_t i = 0; i < aad.size(); ++i) aad[i] = static_cast<std::uint8_t>(i);
  const Bytes envelope = sealed(message, aad);
  EXPECT_EQ(word_at(envelope, m_offset(aad.size())), message.size());
  EXPECT_EQ(opened(envelope, aad).result(), message);
}

// Sealing encrypts straight into the caller's buffer where the envelope fits; a message
// already standing in that buffer, at the place its ciphertext goes or anywhere else, is
// read before it is overwritten.
TEST_F(EmailEnvelope, AMessageInsideTheOutputBufferSealsAsFromElsewhere) {
  Bytes message(3000);
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i * 13 + 5);
  const std::size_t length = kOverhead + aad_.size() + message.size();
  struct Case {
    const char* what;
    std::size_t offset;  // of the message within the output buffer
  };
  const Case cases[] = {
      {"at its ciphertext's place", length - message.size()},
      {"at the start", 0},
      {"partly over its ciphertext's place", length - message.size() - 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out(length);
    std::copy(message.begin(), message.end(), out.begin() + static_cast<std::ptrdiff_t>(c.offset));
    ASSERT_EQ(quorvantis_email_encrypt(alice_->pk.data(), kPkBytes, out.data() + c.offset, message.size(), aad_.data(),
                                       aad_.size(), out.data(), out.size()),
              static_cast<int>(length));
    EXPECT_EQ(opened(out, aad_).result(), message);
  }
}

}  // namespace
