// Two sessions talking through the public C interface, and an exact picture of a session's
// state for checking that a call left it alone.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "quorvantis.h"
#include "support/ratchet_handshake.hpp"

namespace qv::ratchet::test {

using Bytes = std::vector<std::uint8_t>;

// Fill for output buffers that a call must not write.
inline constexpr std::uint8_t kUntouched = 0xEE;
inline bool untouched(const Bytes& buffer) {
  return std::ranges::all_of(buffer, [](std::uint8_t b) { return b == kUntouched; });
}

using Session = qv::test::RatchetSessionPtr;

struct Message {
  Bytes header;
  Bytes body;
};

// After new_alice, new_bob and alice_finish.
using Conversation = qv::test::RatchetHandshake;
Conversation handshake();

// Encrypts, expecting success.
Message send(RatchetSession* from, std::string_view text);

struct Received {
  int status;
  std::string text;
};
Received receive(RatchetSession* to, const Message& message, std::size_t out_cap = 4096);

inline std::uint32_t message_number(const Message& m) {
  return std::uint32_t{m.header.at(1)} << 24 | std::uint32_t{m.header.at(2)} << 16 |
         std::uint32_t{m.header.at(3)} << 8 | m.header.at(4);
}
inline std::uint32_t prev_chain_length(const Message& m) {
  return std::uint32_t{m.header.at(5)} << 24 | std::uint32_t{m.header.at(6)} << 16 |
         std::uint32_t{m.header.at(7)} << 8 | m.header.at(8);
}
inline Bytes header_public_key(const Message& m) { return Bytes(m.header.begin() + 9, m.header.begin() + 1193); }
Bytes session_public_key(const RatchetSession* session);

// Every field of a session, the skipped-key store in a fixed order.
struct Snapshot {
  Bytes keys;  // own key pair, root and chain keys, peer key
  std::uint32_t send_count, recv_count, prev_chain_length;
  std::uint8_t is_responder, established, receiving_chain_ready;
  std::vector<std::tuple<std::array<std::uint8_t, 8>, std::uint32_t, std::array<std::uint8_t, 32>>> skipped;

  bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot(const RatchetSession* session);

}  // namespace qv::ratchet::test
