// Constant-time check of the two Kyber-768 KEMs under valgrind's memcheck. The secret inputs
// of one operation are marked undefined; memcheck then reports every conditional jump, and
// every memory address, that depends on them. Results are declared defined again (they are
// public once returned) before this program compares them. Any report fails the run, since
// ctest starts it with --error-exitcode.
//
//   ct_check <operation>    one of the names in kOperations below
#include <valgrind/memcheck.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "kyber768/kem.hpp"
#include "platform/kyber_ipd.hpp"
#include "sha3/cpu_dispatch.hpp"

namespace {

using namespace qv;
using poly::CIPHERTEXT_BYTES;
using poly::POLYVEC_BYTES;
using poly::PUBLIC_KEY_BYTES;
using poly::SECRET_KEY_BYTES;
using poly::SEED_BYTES;
using poly::SHARED_SECRET_BYTES;
using poly::SK_Z_OFFSET;

template <std::size_t N>
using Bytes = std::array<std::uint8_t, N>;

template <std::size_t N>
Bytes<N> pattern(std::uint8_t start) {
  Bytes<N> b;
  for (std::size_t i = 0; i < N; ++i) b[i] = static_cast<std::uint8_t>(start + 7 * i);
  return b;
}

void mark_secret(std::span<const std::uint8_t> bytes) { (void)VALGRIND_MAKE_MEM_UNDEFINED(bytes.data(), bytes.size()); }
void mark_public(std::span<const std::uint8_t> bytes) { (void)VALGRIND_MAKE_MEM_DEFINED(bytes.data(), bytes.size()); }

// The secret parts of a secret key: the vector s and the implicit-rejection value z. The
// embedded public key and its hash are public.
void mark_secret_key(std::span<const std::uint8_t, SECRET_KEY_BYTES> sk) {
  mark_secret(sk.first<POLYVEC_BYTES>());
  mark_secret(sk.subspan<SK_Z_OFFSET, SEED_BYTES>());
}

bool expect(bool condition, const char* what) {
  if (!condition) std::fprintf(stderr, "ct_check: %s\n", what);
  return condition;
}

struct OwnKeyPair {
  Bytes<PUBLIC_KEY_BYTES> pk;
  Bytes<SECRET_KEY_BYTES> sk;
};

OwnKeyPair own_keypair() {
  OwnKeyPair pair;
  const auto d = pattern<SEED_BYTES>(1);
  kyber768::kem_keypair(d, pair.pk, pair.sk);
  return pair;
}

bool check_kem_keypair() {
  const auto d = pattern<SEED_BYTES>(1);
  mark_secret(d);
  OwnKeyPair pair;
  kyber768::kem_keypair(d, pair.pk, pair.sk);
  mark_public(pair.pk);
  mark_public(pair.sk);
  mark_public(d);
  return expect(std::equal(d.begin(), d.end(), pair.sk.begin() + SK_Z_OFFSET), "the key does not end with its seed");
}

bool check_kem_encapsulate() {
  const auto pair = own_keypair();
  const auto m = pattern<SEED_BYTES>(2);
  mark_secret(m);
  Bytes<CIPHERTEXT_BYTES> ct;
  auto ss = kyber768::kem_encapsulate(pair.pk, m, ct);
  mark_public(ct);
  mark_public(ss.span());
  return expect(kyber768::kem_decapsulate(ct, pair.sk).array() == ss.array(), "decapsulation disagrees");
}

// Both outcomes of the comparison: the honest ciphertext and one with a flipped bit.
bool check_kem_decapsulate() {
  auto pair = own_keypair();
  Bytes<CIPHERTEXT_BYTES> ct;
  const auto expected = kyber768::kem_encapsulate(pair.pk, pattern<SEED_BYTES>(2), ct);
  bool ok = true;
  for (const bool tamper : {false, true}) {
    if (tamper) ct[100] ^= 0x04;
    mark_secret_key(pair.sk);
    auto ss = kyber768::kem_decapsulate(ct, pair.sk);
    mark_public(ss.span());
    ok &= expect((ss.array() == expected.array()) != tamper, "wrong outcome of decapsulation");
  }
  return ok;
}

struct IpdKeyPair {
  Bytes<PUBLIC_KEY_BYTES> pk;
  Bytes<SECRET_KEY_BYTES> sk;
};

IpdKeyPair ipd_keypair() {
  IpdKeyPair pair;
  const auto d = pattern<32>(3), z = pattern<32>(4);
  platform::ipd::keypair_derand(d, z, pair.pk, pair.sk);
  return pair;
}

bool check_ipd_keypair() {
  const auto d = pattern<32>(3), z = pattern<32>(4);
  mark_secret(d);
  mark_secret(z);
  IpdKeyPair pair;
  platform::ipd::keypair_derand(d, z, pair.pk, pair.sk);
  mark_public(pair.pk);
  mark_public(pair.sk);
  mark_public(z);
  return expect(std::equal(z.begin(), z.end(), pair.sk.begin() + SK_Z_OFFSET), "the key does not end with z");
}

bool check_ipd_encapsulate() {
  const auto pair = ipd_keypair();
  const auto m = pattern<32>(5);
  mark_secret(m);
  Bytes<CIPHERTEXT_BYTES> ct;
  Bytes<SHARED_SECRET_BYTES> ss, back;
  const int status = platform::ipd::encapsulate_derand(pair.pk, m, ct, ss);
  mark_public(ct);
  mark_public(ss);
  if (!expect(status == 0, "encapsulation failed")) return false;
  platform::ipd::decapsulate(pair.sk, ct, back);
  return expect(back == ss, "decapsulation disagrees");
}

bool check_ipd_decapsulate() {
  auto pair = ipd_keypair();
  Bytes<CIPHERTEXT_BYTES> ct;
  Bytes<SHARED_SECRET_BYTES> expected;
  platform::ipd::encapsulate_derand(pair.pk, pattern<32>(5), ct, expected);
  bool ok = true;
  for (const bool tamper : {false, true}) {
    if (tamper) ct[CIPHERTEXT_BYTES - 1] ^= 0x80;
    mark_secret_key(pair.sk);
    Bytes<SHARED_SECRET_BYTES> ss;
    platform::ipd::decapsulate(pair.sk, ct, ss);
    mark_public(ss);
    ok &= expect((ss == expected) != tamper, "wrong outcome of decapsulation");
  }
  return ok;
}

struct Operation {
  std::string_view name;
  bool (*check)();
};

constexpr Operation kOperations[] = {
    {"kem_keypair", check_kem_keypair}, {"kem_encapsulate", check_kem_encapsulate},
    {"kem_decapsulate", check_kem_decapsulate}, {"ipd_keypair", check_ipd_keypair},
    {"ipd_encapsulate", check_ipd_encapsulate}, {"ipd_decapsulate", check_ipd_decapsulate},
};

}  // namespace

int main(int argc, char** argv) {
  // Outside valgrind the marks do nothing and the run could only pass.
  if (!RUNNING_ON_VALGRIND) {
    std::fprintf(stderr, "ct_check: run this under valgrind --tool=memcheck\n");
    return 2;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: ct_check <operation>\n");
    return 2;
  }
  // The log says which kernels were checked: valgrind offers AVX2 but not AVX-512.
  constexpr const char* kPaths[] = {"portable", "avx2", "avx512"};
  std::fprintf(stderr, "ct_check: %s on the %s kernels\n", argv[1],
               kPaths[static_cast<int>(cpu::kernel_path())]);
  for (const auto& op : kOperations)
    if (op.name == argv[1]) return op.check() ? 0 : 1;
  std::fprintf(stderr, "ct_check: unknown operation %s\n", argv[1]);
  return 2;
}
