// A getentropy that replays one fixed stream, for fuzz targets whose inputs only mean
// something against a known state: the ratchet conversation that the committed messages
// were encrypted in is made again, byte for byte, before every input. Linking
// deterministic_entropy.cpp into a program replaces the C library's getentropy there.
#pragma once

#include "support/ratchet_handshake.hpp"

namespace qv::fuzz {

// Restarts the stream.
void reset_entropy() noexcept;

using Conversation = test::RatchetHandshake;

// Restarts the stream and runs the handshake; both sessions are established.
Conversation fixed_conversation();

}  // namespace qv::fuzz
