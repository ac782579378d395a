// The input format of the ratchet decryption target: a sequence of records, each one message
// delivered to one side of the fixed conversation.
//
//   to (1 byte: bit 0 clear = the initiator, set = the responder; bit 1 set = an output
//       buffer one byte short of the plaintext)
//   header length (2 bytes, big-endian)   body length (2 bytes, big-endian)
//   header   body
//
// A record cut short by the end of the input keeps what there is.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv::fuzz {

struct Record {
  bool to_responder;
  bool short_output;
  std::span<const std::uint8_t> header;
  std::span<const std::uint8_t> body;
};

inline std::vector<Record> split_records(std::span<const std::uint8_t> in) {
  std::vector<Record> records;
  while (in.size() >= 5) {
    const bool to_responder = (in[0] & 1u) != 0, short_output = (in[0] & 2u) != 0;
    const std::size_t header_length = std::min<std::size_t>(std::size_t{in[1]} << 8 | in[2], in.size() - 5);
    const std::size_t body_length =
        std::min<std::size_t>(std::size_t{in[3]} << 8 | in[4], in.size() - 5 - header_length);
    records.push_back({to_responder, short_output, in.subspan(5, header_length), in.subspan(5 + header_length, body_length)});
    in = in.subspan(5 + header_length + body_length);
  }
  return records;
}

inline void append_record(std::vector<std::uint8_t>& out, bool to_responder, std::span<const std::uint8_t> header,
                          std::span<const std::uint8_t> body) {
  out.push_back(to_responder ? 1 : 0);
  for (const std::size_t n : {header.size(), body.size()}) {
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(n));
  }
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), body.begin(), body.end());
}

}  // namespace qv::fuzz
