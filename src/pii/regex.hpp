// PCRE2 behind the scanner: compiled expressions shared by every thread, and the per-scan
// match state.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "utils/owner.hpp"

namespace qv::pii {

// One compiled expression in the table's dialect (see expression.hpp), JIT-compiled where
// the platform allows it; read-only once made, so any number of threads may search with it.
class CompiledRegex {
 public:
  // Nothing when the dialect or PCRE2 refuses the expression, or when its compiled form
  // is larger than MAX_COMPILED_BYTES.
  static std::optional<CompiledRegex> compile(std::string_view written);

  const pcre2_code* code() const noexcept { return code_.get(); }
  bool jit_compiled() const noexcept { return jit_compiled_; }

 private:
  using Code = Owner<pcre2_code, pcre2_code_free>;
  CompiledRegex(Code code, bool jit) : code_(std::move(code)), jit_compiled_(jit) {}

  Code code_;
  bool jit_compiled_ = false;
};

inline constexpr std::size_t MAX_COMPILED_BYTES = 10 * 1024 * 1024;

struct MatchRange {
  std::size_t start = 0;
  std::size_t end = 0;
};

// The state of one scan: one match-data block for all its searches, and the limits under
// which they run.
class MatchScratch {
 public:
  MatchScratch();

  // The leftmost match of `regex` in `text` that starts at `from` or later. `text` must
  // be valid UTF-8 (it is not checked again) and `from` a character boundary. A search
  // error from PCRE2 is a fault.
  std::optional<MatchRange> find(const CompiledRegex& regex, std::string_view text, std::size_t from);

 private:
  Owner<pcre2_match_data, pcre2_match_data_free> data_;
  Owner<pcre2_match_context, pcre2_match_context_free> context_;
};

// Every match of `regex` in `text`, leftmost-first and non-overlapping: each search starts
// where the previous match ended, and an empty match where the previous one ended is
// passed over by moving one character on.
template <class OnMatch>
void for_each_match(const CompiledRegex& regex, std::string_view text, MatchScratch& scratch, OnMatch&& on_match) {
  std::size_t from = 0;
  std::optional<std::size_t> last_end;
  while (from <= text.size()) {
    const std::optional<MatchRange> match = scratch.find(regex, text, from);
    if (!match) return;
    if (match->start == match->end && last_end == match->end) {
      if (match->end == text.size()) return;
      from = match->end + 1;
      while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0u) == 0x80u) ++from;
      continue;
    }
    on_match(*match);
    last_end = match->end;
    from = match->end;
  }
}

}  // namespace qv::pii
