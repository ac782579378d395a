// The KEM's behaviour beyond the known answers: decapsulation of altered keys and
// ciphertexts, the fault cases and their texts, and keys at the edges of what is accepted.
#include "kyber768/kem.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "poly/encoding.hpp"
#include "sha3/sha3.hpp"
#include "support/test_support.hpp"
#include "utils/fault.hpp"

namespace qv::kyber768 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::to_hex;

Bytes concat(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  Bytes out(a.begin(), a.end());
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

Bytes sha3_256(std::span<const std::uint8_t> in) {
  Bytes out(32);
  sha3::sha3_256(in, std::span<std::uint8_t, 32>(out.data(), 32));
  return out;
}

Bytes sha3_512(std::span<const std::uint8_t> in) {
  Bytes out(64);
  sha3::sha3_512(in, std::span<std::uint8_t, 64>(out.data(), 64));
  return out;
}

template <std::size_t N>
std::span<const std::uint8_t, N> fixed(const Bytes& b) {
  return std::span<const std::uint8_t, N>(b.data(), N);
}

// Byte i is start + 13·i modulo 256, so pattern(3, 7) gives 7, 20, 33. This keeps every seed,
// message and expected value reproducible.
Bytes pattern(std::size_t n, std::uint8_t start) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(start + 13 * i);
  return b;
}

// The text of the fault that `call` raises, or "" when it returns.
std::string fault_text(const std::function<void()>& call) {
  ::testing::internal::CaptureStderr();
  std::string text;
  // Only Fault is caught; any other exception propagates out of fault_text. A Fault with empty
  // text reads the same as a normal return.
  try {
    call();
  } catch (const Fault& f) {
    text = f.text();
  }
  // The capture is always collected. When a fault was raised, its text must also have been printed
  // to stderr.
  const std::string report = ::testing::internal::GetCapturedStderr();
  if (!text.empty()) {
    EXPECT_NE(report.find(text), std::string::npos) << report;
  }
  return text;
}

// One key pair and one honest ciphertext for it.
class Kem : public ::testing::Test {
 protected:
  // ss keeps the hex of the honest shared secret, so cases can tell whether decapsulation
  // reproduces it.
  void SetUp() override {
    pk.resize(PUBLIC_KEY_BYTES);
    sk.resize(SECRET_KEY_BYTES);
    ct.resize(CIPHERTEXT_BYTES);
    kem_keypair(fixed<32>(d), std::span<std::uint8_t, PUBLIC_KEY_BYTES>(pk),
                std::span<std::uint8_t, SECRET_KEY_BYTES>(sk));
    ss = to_hex(encapsulate(pk, m, ct).span());
  }

  // The public key is passed at whatever size the caller gives, so tests can hand in short and
  // long keys. message must hold 32 bytes.
  static SharedSecret encapsulate(const Bytes& public_key, const Bytes& message, Bytes& ciphertext) {
    ciphertext.resize(CIPHERTEXT_BYTES);
    return kem_encapsulate(public_key, fixed<32>(message), std::span<std::uint8_t, CIPHERTEXT_BYTES>(ciphertext));
  }

  // What decapsulation must give: the key from m and the key's stored hash when the
  // ciphertext re-encrypts, else the reject key from the key's z and all ciphertext bytes.
  Bytes accept_key(const Bytes& key, const Bytes& ciphertext) const {
    // Layout used here: bytes 1152 to 2335 hold the embedded public key, 2336 to 2367 its stored
    // hash, and 2368 to 2399 z. The stored hash is used rather than a fresh hash of the embedded
    // key, so altering it alters the expected key.
    const Bytes kbar = sha3_512(concat(m, std::span(key).subspan(2336, 32)));
    return sha3_256(concat(std::span(kbar).first(32), sha3_256(ciphertext)));
  }
  static Bytes reject_key(const Bytes& key, const Bytes& ciphertext) {
    // The whole ciphertext is hashed, so an appended byte gives a different reject key than the
    // 1088-byte prefix would.
    return sha3_256(concat(std::span(key).subspan(2368, 32), sha3_256(ciphertext)));
  }

  const Bytes d = pattern(32, 1);
  const Bytes m = pattern(32, 7);
  Bytes pk, sk, ct;
  std::string ss;
};

TEST_F(Kem, DecapsulationOfAlteredKeysAndCiphertexts) {
  // A pair from another seed gives a ciphertext for the same m, which this secret key must reject.
  Bytes other_pk(PUBLIC_KEY_BYTES), other_sk(SECRET_KEY_BYTES), foreign_ct;
  kem_keypair(fixed<32>(pattern(32, 99)), std::span<std::uint8_t, PUBLIC_KEY_BYTES>(other_pk),
              std::span<std::uint8_t, SECRET_KEY_BYTES>(other_sk));
  encapsulate(other_pk, m, foreign_ct);

  enum class Expect { kAccept, kReject };
  struct Case {
    const char* what;
    std::function<void(Bytes& key, Bytes& ciphertext)> change;
    Expect expect;
    // Whether the result must equal ss itself, not only its expected formula.
    bool same_as_encapsulation;
  };
  const auto flip = [](std::size_t at, std::uint8_t bit) { return [=](Bytes&, Bytes& c) { c[at] ^= bit; }; };
  // u parts are 320 bytes each, so 700 lies in the third and 1087 is v's last byte. 2345 lies in
  // the stored hash, 1155 in the embedded t and 2335 in the embedded ρ. Changing z alone keeps ss
  // because z only feeds the reject key. A 2500-byte key must also give ss.
  const Case cases[] = {
      {"unchanged", [](Bytes&, Bytes&) {}, Expect::kAccept, true},
      {"bit flipped in the first byte", flip(0, 0x01), Expect::kReject, false},
      {"bit flipped in the third u part", flip(700, 0x40), Expect::kReject, false},
      {"bit flipped in the last byte (v)", flip(1087, 0x80), Expect::kReject, false},
      {"ciphertext made for another key", [&](Bytes&, Bytes& c) { c = foreign_ct; }, Expect::kReject, false},
      {"z changed", [](Bytes& k, Bytes&) { k[2368] ^= 0xFF; }, Expect::kAccept, true},
      {"z changed, ciphertext flipped",
       [](Bytes& k, Bytes& c) {
         // 2399 is z's last byte; with the ciphertext also flipped, the reject key must come from
         // the altered z.
         k[2399] ^= 0x10;
         c[5] ^= 0x02;
       },
       Expect::kReject, false},
      // The re-encryption hashes the embedded key itself, so an honest ciphertext still
      // matches; the stored hash only enters the accept key.
      {"stored hash changed", [](Bytes& k, Bytes&) { k[2336 + 9] ^= 0x01; }, Expect::kAccept, false},
      {"embedded public key changed in t", [](Bytes& k, Bytes&) { k[1152 + 3] ^= 0x01; }, Expect::kReject, false},
      {"embedded public key changed in rho", [](Bytes& k, Bytes&) { k[2335] ^= 0x01; }, Expect::kReject, false},
      {"1089-byte ciphertext with a valid prefix", [](Bytes&, Bytes& c) { c.push_back(0); }, Expect::kReject, false},
      {"secret key longer than 2400 bytes", [](Bytes& k, Bytes&) { k.resize(2500, 0xAB); }, Expect::kAccept, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case alters fresh copies, and both expected keys are computed from the altered key and
    // ciphertext.
    Bytes key = sk, ciphertext = ct;
    c.change(key, ciphertext);
    const std::string got = to_hex(kem_decapsulate(ciphertext, key).span());
    EXPECT_EQ(to_hex(kem_decapsulate(ciphertext, key).span()), got) << "not deterministic";
    const Bytes want = c.expect == Expect::kAccept ? accept_key(key, ciphertext) : reject_key(key, ciphertext);
    EXPECT_EQ(got, to_hex(want));
    EXPECT_EQ(got == ss, c.same_as_encapsulation);
  }
}

TEST_F(Kem, FaultsOnShortOrMisSizedInputs) {
  // The public key is cut or zero-padded to pk_size. Keys of 1152 bytes or more pass the t slice
  // but fail at the 32-byte ρ copy with source length pk_size − 1152: 1183 gives 31 and 1185 gives
  // 33.
  const auto encapsulate_with = [&](std::size_t pk_size) {
    return [this, pk_size] {
      Bytes key = pk, out;
      key.resize(pk_size, 0);
      encapsulate(key, m, out);
    };
  };
  const auto decapsulate_with = [&](std::size_t ct_size, std::size_t sk_size) {
    return [this, ct_size, sk_size] {
      Bytes c = ct, k = sk;
      c.resize(ct_size, 0);
      k.resize(sk_size, 0);
      (void)kem_decapsulate(c, k);
    };
  };
  const auto slice = [](std::size_t end, std::size_t length) {
    return "slice end " + std::to_string(end) + " is out of range for a view of " + std::to_string(length) + " bytes";
  };
  const auto rho_copy = [](std::size_t source) {
    return "source length " + std::to_string(source) + " does not match destination length 32";
  };
  // Both 960 and 1087 bytes get through the three u slices and fail in v decompression with this
  // text, not a slice fault.
  const std::string short_v =
      "Ciphertext contains valid compressed polynomial: \"Insufficient data for polynomial decompression\"";

  struct Case {
    std::string what;
    std::function<void()> call;
    std::string text;
  };
  // Secret-key slice ends 1152, 2336, 2368 and 2400 follow the layout, and ciphertext ends 320,
  // 640 and 960 close the u parts. In the last case the 2000-byte key fails at 2336 before the
  // 10-byte ciphertext is reached.
  const Case cases[] = {
      {"empty public key", encapsulate_with(0), slice(1152, 0)},
      {"1151-byte public key", encapsulate_with(1151), slice(1152, 1151)},
      {"1152-byte public key", encapsulate_with(1152), rho_copy(0)},
      {"1183-byte public key", encapsulate_with(1183), rho_copy(31)},
      {"1185-byte public key", encapsulate_with(1185), rho_copy(33)},
      {"1151-byte secret key", decapsulate_with(1088, 1151), slice(1152, 1151)},
      {"secret key without the whole embedded key", decapsulate_with(1088, 2335), slice(2336, 2335)},
      {"secret key without the whole stored hash", decapsulate_with(1088, 2367), slice(2368, 2367)},
      {"2399-byte secret key", decapsulate_with(1088, 2399), slice(2400, 2399)},
      {"empty ciphertext", decapsulate_with(0, 2400), slice(320, 0)},
      {"ciphertext short in the second u part", decapsulate_with(639, 2400), slice(640, 639)},
      {"ciphertext short in the third u part", decapsulate_with(959, 2400), slice(960, 959)},
      {"ciphertext ending where v starts", decapsulate_with(960, 2400), short_v},
      {"1087-byte ciphertext", decapsulate_with(1087, 2400), short_v},
      {"short key and short ciphertext: the key is checked first", decapsulate_with(10, 2000), slice(2336, 2000)},
  };
  for (const Case& c : cases) EXPECT_EQ(fault_text(c.call), c.text) << c.what;
}

// t values from q to 4095 enter the products as they stand and behave as their residues.
TEST_F(Kem, PublicKeyValuesAboveQAreUsedAsTheirResidues) {
  // 0xFF bytes set every 12-bit coefficient of t to 4095, above q; encapsulation must still finish
  // without a fault.
  Bytes all_ff = pk;
  std::fill(all_ff.begin(), all_ff.begin() + poly::POLYVEC_BYTES, 0xFF);
  Bytes out;
  EXPECT_EQ(fault_text([&] { encapsulate(all_ff, m, out); }), "");
  EXPECT_EQ(out.size(), CIPHERTEXT_BYTES);

  poly::PolyVec residues;
  // Each 4095 is replaced by its residue 4095 − q. With the same ρ, m and coins, this t must give
  // the same ciphertext as the 0xFF form.
  for (auto& p : residues) p.coeffs.fill(4095 - poly::KYBER_Q);
  std::array<std::uint8_t, poly::POLYVEC_BYTES> reduced_t;
  poly::polyvec_to_bytes(residues, reduced_t);
  const auto rho = std::span(pk).last<32>();
  const Bytes coins = pattern(32, 42);
  std::array<std::uint8_t, CIPHERTEXT_BYTES> from_ff, from_reduced;
  kpke_encrypt(std::span(all_ff).first<poly::POLYVEC_BYTES>(), rho, fixed<32>(m), fixed<32>(coins),
               MatrixSqueeze::kFixed768, from_ff);
  kpke_encrypt(reduced_t, rho, fixed<32>(m), fixed<32>(coins), MatrixSqueeze::kFixed768, from_reduced);
  EXPECT_EQ(to_hex(from_ff), to_hex(from_reduced));
}

TEST(KemKeys, ZeroSeedAndZeroMessageRoundTrip) {
  const Bytes zero(32, 0);
  Bytes pk(PUBLIC_KEY_BYTES), sk(SECRET_KEY_BYTES), ct(CIPHERTEXT_BYTES);
  kem_keypair(fixed<32>(zero), std::span<std::uint8_t, PUBLIC_KEY_BYTES>(pk),
              std::span<std::uint8_t, SECRET_KEY_BYTES>(sk));
  // ρ, the last 32 bytes of pk, must be the first half of SHA3-512 of the seed. sk must hold pk at
  // 1152, pk's hash at 2336 and the seed at its end.
  const Bytes g = sha3_512(zero);
  EXPECT_EQ(to_hex(std::span(pk).last(32)), to_hex(std::span(g).first(32)));
  EXPECT_EQ(to_hex(std::span(sk).subspan(1152, 1184)), to_hex(pk));
  EXPECT_EQ(to_hex(std::span(sk).subspan(2336, 32)), to_hex(sha3_256(pk)));
  EXPECT_EQ(to_hex(std::span(sk).last(32)), to_hex(zero));
  // Every coefficient of t in pk, and of the vector at the start of sk, must already be below q.
  for (const Bytes* key : {&pk, &sk})
    for (const auto& p : poly::polyvec_from_bytes(fixed<poly::POLYVEC_BYTES>(*key)))
      for (const auto c : p.coeffs) ASSERT_LT(c, poly::KYBER_Q);

  // The seed stored at the end of the secret key regenerates the same pair.
  Bytes pk2(PUBLIC_KEY_BYTES), sk2(SECRET_KEY_BYTES);
  const Bytes stored(sk.end() - 32, sk.end());
  kem_keypair(fixed<32>(stored), std::span<std::uint8_t, PUBLIC_KEY_BYTES>(pk2),
              std::span<std::uint8_t, SECRET_KEY_BYTES>(sk2));
  EXPECT_EQ(pk2, pk);
  EXPECT_EQ(sk2, sk);

  // An all-zero message must round-trip to the same shared secret.
  const auto ss = kem_encapsulate(pk, fixed<32>(zero), std::span<std::uint8_t, CIPHERTEXT_BYTES>(ct));
  EXPECT_EQ(to_hex(kem_decapsulate(ct, sk).span()), to_hex(ss.span()));
}

}  // namespace
}  // namespace qv::kyber768
