#include "pii/regex.hpp"

#include <cstdint>
#include <new>
#include <string>
#include <variant>

#include "pii/expression.hpp"
#include "utils/fault.hpp"

namespace qv::pii {

namespace {

// PCRE2 allocates through the library's operator new, so that exhausted memory ends the
// process like everywhere else instead of surfacing as a refused expression.
void* allocate(std::size_t size, void*) { return ::operator new(size, std::nothrow); }
void release(void* block, void*) { ::operator delete(block); }

pcre2_general_context* general_context() {
  static pcre2_general_context* const context = pcre2_general_context_create(allocate, release, nullptr);
  if (context == nullptr) fault("PCRE2 general context could not be made");
  return context;
}

// "$" is the end of the text, as in the table's dialect; by default PCRE2 also lets it match
// before a final line feed.
constexpr std::uint32_t kCompileOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY;

// Room for the parentheses the translation adds around each \b.
constexpr std::uint32_t kTranslationNesting = 4;

// The searches are linear by construction, and the table's dialect has no step limit:
// PCRE2's limits would only turn a long text into a spurious failure.
constexpr std::uint32_t kNoLimit = UINT32_MAX;

// The fuzz build searches with expressions read from arbitrary documents, whose backtracking
// can be exponential; there a bounded search ends in the fault it reports instead of
// stalling the run.
#ifdef QV_PII_SEARCH_STEP_LIMIT
constexpr std::uint32_t kMatchLimit = QV_PII_SEARCH_STEP_LIMIT;
#else
constexpr std::uint32_t kMatchLimit = kNoLimit;
#endif

std::string pcre2_message(int code) {
  PCRE2_UCHAR buffer[256];
  const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (length < 0) return "PCRE2 error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

}  // namespace

std::optional<CompiledRegex> CompiledRegex::compile(std::string_view written) {
  const auto translated = translate_expression(written);
  const auto* pattern = std::get_if<std::string>(&translated);
  if (pattern == nullptr) return std::nullopt;

  const Owner<pcre2_compile_context, pcre2_compile_context_free> context(
      pcre2_compile_context_create(general_context()));
  if (!context) fault("PCRE2 compile context could not be made");
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
  pcre2_set_parens_nest_limit(context.get(), MAX_EXPRESSION_NESTING + kTranslationNesting);
  int error = 0;
  PCRE2_SIZE offset = 0;
  Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern->data()), pattern->size(), kCompileOptions, &error,
                          &offset, context.get()));
  if (!code) return std::nullopt;

  std::size_t size = 0;
  if (pcre2_pattern_info(code.get(), PCRE2_INFO_SIZE, &size) != 0 || size > MAX_COMPILED_BYTES) return std::nullopt;
  // Without JIT (no executable memory, say) PCRE2's interpreter gives the same matches.
  const bool jit = pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE) == 0;
  return CompiledRegex(std::move(code), jit);
}

MatchScratch::MatchScratch()
    : data_(pcre2_match_data_create(1, general_context())), context_(pcre2_match_context_create(general_context())) {
  if (!data_ || !context_) fault("PCRE2 match state could not be made");
  pcre2_set_match_limit(context_.get(), kMatchLimit);
  pcre2_set_depth_limit(context_.get(), kNoLimit);
  pcre2_set_heap_limit(context_.get(), kNoLimit);
}

std::optional<MatchRange> MatchScratch::find(const CompiledRegex& regex, std::string_view text, std::size_t from) {
  const int rc = pcre2_match(regex.code(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from,
                             PCRE2_NO_UTF_CHECK, data_.get(), context_.get());
  if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
  // 0 only says the one-pair vector had no room for capture groups; the match is there.
  if (rc < 0) fault("PII pattern search failed: " + pcre2_message(rc));
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_.get());
  return MatchRange{ovector[0], ovector[1]};
}

}  // namespace qv::pii
