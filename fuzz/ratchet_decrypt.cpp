// Session decryption of arbitrary headers and bodies, delivered in any order to either side
// of one fixed, established conversation (see ratchet_records.hpp): header parsing, the
// skipped-key store, the receive-side KEM step and GCM. Nothing may crash or write past the
// stated capacity.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "deterministic_entropy.hpp"
#include "ratchet_records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto conversation = qv::fuzz::fixed_conversation();
  for (const auto& record : qv::fuzz::split_records({data, size})) {
    RatchetSession* to = record.to_responder ? conversation.bob.get() : conversation.alice.get();
    const std::size_t plaintext = record.body.size() > 16 ? record.body.size() - 16 : 0;
    const std::size_t capacity = record.short_output && plaintext > 0 ? plaintext - 1 : plaintext;
    std::vector<std::uint8_t> out(capacity + 1);  // never empty: a NULL buffer is another case
    const int result = quorvantis_ratchet_session_decrypt(to, record.header.data(), record.header.size(),
                                                          record.body.data(), record.body.size(), out.data(),
                                                          capacity);
    if (result > static_cast<int>(capacity)) __builtin_trap();
  }
  return 0;
}
