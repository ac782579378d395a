// Writes the committed seed inputs of the fuzz targets: `fuzz_make_corpus <fuzz/corpus>`.
// The seeds are well-formed inputs, so that fuzzing starts from the deep paths (an envelope
// that opens, a real ciphertext) rather than having to find them.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fixed_keys.hpp"
#include "quorvantis.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

void write(const fs::path& root, const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::create_directories(root / target);
  std::ofstream(root / target / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes sealed(std::string_view message) {
  const auto& key = qv::fuzz::fixed_key_pair();
  Bytes envelope(QUORVANTIS_ENVELOPE_OVERHEAD_BYTES + message.size());
  const int n = quorvantis_email_encrypt(key.pk.data(), key.pk.size(),
                                         reinterpret_cast<const std::uint8_t*>(message.data()), message.size(),
                                         nullptr, 0, envelope.data(), envelope.size());
  if (n < 0) {
    std::fprintf(stderr, "sealing failed: %d\n", n);
    std::exit(1);
  }
  envelope.resize(static_cast<std::size_t>(n));
  return envelope;
}

void email_open(const fs::path& root) {
  const Bytes hello = sealed("hello, fuzzer");
  write(root, "email_open", "sealed", hello);
  write(root, "email_open", "sealed-empty", sealed(""));
  write(root, "email_open", "truncated", Bytes(hello.begin(), hello.begin() + 1100));
}

void poly_decoders(const fs::path& root) {
  const auto& key = qv::fuzz::fixed_key_pair();
  std::array<std::uint8_t, qv::platform::ipd::CIPHERTEXT_BYTES> ct;
  std::array<std::uint8_t, 32> ss, m;
  m.fill(0x33);
  qv::platform::ipd::encapsulate_derand(key.pk, m, ct, ss);
  write(root, "poly_decoders", "ciphertext", Bytes(ct.begin(), ct.end()));
  write(root, "poly_decoders", "public-key", Bytes(key.pk.begin(), key.pk.end()));
  write(root, "poly_decoders", "all-ones", Bytes(qv::poly::POLYVEC_BYTES, 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_corpus <corpus folder>\n");
    return 2;
  }
  const fs::path root = argv[1];
  email_open(root);
  poly_decoders(root);
  return 0;
}
