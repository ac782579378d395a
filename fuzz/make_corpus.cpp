// Writes the committed seed inputs of the fuzz targets: `fuzz_make_corpus <fuzz/corpus>`.
// The seeds are well-formed inputs, so that fuzzing starts from the deep paths (an envelope
// that opens, a real ciphertext) rather than having to find them.
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "deterministic_entropy.hpp"
#include "fixed_keys.hpp"
#include "pii/patterns.hpp"
#include "quorvantis.h"
#include "ratchet_records.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Each target gets its own subfolder under root, created if missing; an existing file of the same
// name is overwritten.
void write(const fs::path& root, const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::create_directories(root / target);
  std::ofstream(root / target / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Seals for the fixed key with no associated data, which matches the email_open target, since it
// also passes none; the buffer is then shrunk to the returned length, and any error ends the
// program.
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
  // Keeps the first 1100 bytes of the sealed envelope, so fuzzing starts from one cut short; hello
  // must be at least that long.
  write(root, "email_open", "truncated", Bytes(hello.begin(), hello.begin() + 1100));
}

void poly_decoders(const fs::path& root) {
  const auto& key = qv::fuzz::fixed_key_pair();
  std::array<std::uint8_t, qv::platform::ipd::CIPHERTEXT_BYTES> ct;
  std::array<std::uint8_t, 32> ss, m;
  m.fill(0x33);
  // A fixed m makes the ciphertext the same on every run, which keeps the committed seed
  // unchanged.
  qv::platform::ipd::encapsulate_derand(key.pk, m, ct, ss);
  write(root, "poly_decoders", "ciphertext", Bytes(ct.begin(), ct.end()));
  write(root, "poly_decoders", "public-key", Bytes(key.pk.begin(), key.pk.end()));
  // All-ones bytes unpack to 12-bit values of 4095, which lie in the range from q to 4095 that the
  // target's round trip must give back.
  write(root, "poly_decoders", "all-ones", Bytes(qv::poly::POLYVEC_BYTES, 0xFF));
}

struct Message {
  Bytes header, body;
};

Message encrypt(RatchetSession* from, std::string_view text) {
  // The header is sized for the longer, KEM-carrying form and then cut to the length written; the
  // body has room for the text and its tag.
  Message m{Bytes(QUORVANTIS_RATCHET_HEADER_KEM_BYTES), Bytes(text.size() + QUORVANTIS_RATCHET_TAG_BYTES)};
  std::size_t header_length = 0, body_length = 0;
  if (quorvantis_ratchet_session_encrypt(from, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                         m.header.data(), m.header.size(), &header_length, m.body.data(),
                                         m.body.size(), &body_length) != 0) {
    std::fprintf(stderr, "ratchet encryption failed\n");
    std::exit(1);
  }
  m.header.resize(header_length);
  return m;
}

// Each pair is a direction, where true means the responder Bob, and a message, laid out in the
// record format that split_records reads back.
Bytes records(std::initializer_list<std::pair<bool, const Message*>> messages) {
  Bytes out;
  for (const auto& [to_responder, m] : messages) qv::fuzz::append_record(out, to_responder, m->header, m->body);
  return out;
}

// Messages of the conversation the target makes again before every input.
void ratchet(const fs::path& root) {
  // Restarts the entropy stream and runs the handshake as the target does before each input, so
  // these messages decrypt there; the order of the encrypt calls below matters too, since each one
  // advances a chain and draws entropy.
  auto c = qv::fuzz::fixed_conversation();
  const Message b0 = encrypt(c.bob.get(), "b0"), b1 = encrypt(c.bob.get(), "b1"), b2 = encrypt(c.bob.get(), "b2");
  // a0 is the message written below as the header with the KEM ciphertext; a1 follows it on the
  // same chain.
  const Message a0 = encrypt(c.alice.get(), "a0, with the KEM step"), a1 = encrypt(c.alice.get(), "a1");
  write(root, "ratchet_decrypt", "to-initiator-in-order", records({{false, &b0}, {false, &b1}}));
  // Delivering b2 first makes Alice store the keys of b0 and b1 as skipped, and the next two
  // records use them.
  write(root, "ratchet_decrypt", "to-initiator-reordered", records({{false, &b2}, {false, &b0}, {false, &b1}}));
  write(root, "ratchet_decrypt", "to-responder-kem-step", records({{true, &a0}, {true, &a1}}));
  write(root, "ratchet_decrypt", "both-ways", records({{true, &a0}, {false, &b1}, {true, &a1}, {false, &b0}}));
  write(root, "ratchet_header", "plain", b0.header);
  write(root, "ratchet_header", "with-kem-ciphertext", a0.header);
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A filter length byte, the filter, the text (see pii_scan.cpp).
Bytes scan_input(std::string_view filter, std::string_view body, bool no_filter = false) {
  // The length is one byte and 255 means no filter pointer, so a filter must stay shorter than 255
  // bytes.
  Bytes in{no_filter ? std::uint8_t{255} : static_cast<std::uint8_t>(filter.size())};
  in.insert(in.end(), filter.begin(), filter.end());
  in.insert(in.end(), body.begin(), body.end());
  return in;
}

void pii(const fs::path& root) {
  write(root, "pii_scan", "card-and-ssn-us",
        scan_input("us, ", "Card 4000-1234-5678-9017, SSN 123\t45\t6789"));
  write(root, "pii_scan", "everything-unfiltered",
        scan_input("", "jo.doe@example.org +44 20 7946 0958 SW1A 1AA AB 12 34 56 C 784-1234-1234567-1 "
                       "P.O. Box 1234 AE070331234567890123456 1HGCM82633A004352", true));
  // Non-ASCII digits written as UTF-8 escapes, scanned with the filter uk,ae.
  write(root, "pii_scan", "arabic-digits-uk", scan_input("uk,ae", "\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669"));
  write(root, "pii_table", "embedded", text(qv::pii::embedded_pattern_table));
  // Two patterns whose fields exercise the reader, among them one named validator and one null,
  // and a sensitivity of 300.
  write(root, "pii_table", "two-patterns", text(R"({
  "patterns": [
    {"id": "a", "name": "A", "category": "c", "country_code": "us", "regex": "\\b\\d{3}\\b", "sensitivity": 7, "has_validator": true, "validator_type": "luhn"},
    {"id": "b", "name": "B", "category": "c", "country_code": "uk", "regex": "[A-Z]{2}(?:x|y)+", "sensitivity": 300, "has_validator": false, "validator_type": null}
  ]
}
)"));
  // Nested repetition with no required character: exponential backtracking, which the fuzz
  // build's step limit must end.
  write(root, "pii_table", "nested-repetition", text(R"({
  "patterns": [
    {"id": "x", "name": "X", "category": "c", "country_code": "us", "regex": "(?:[A-Za-z0-9 ,.-]+)+[#!]"}
  ]
}
)"));
}

}  // namespace

// Exits with 2 on a wrong argument count; each writer below fills its targets' folders under the
// given root.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_corpus <corpus folder>\n");
    return 2;
  }
  const fs::path root = argv[1];
  email_open(root);
  poly_decoders(root);
  ratchet(root);
  pii(root);
  return 0;
}
