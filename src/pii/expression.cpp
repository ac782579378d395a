#include "pii/expression.hpp"

#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "pii/unicode.hpp"

namespace qv::pii {

namespace {

// What a piece of an expression can consume as a character: only word characters, only
// other characters, or either. \b next to a piece whose side is known reduces to a
// single one-character look-around.
enum class Edge : std::uint8_t { unknown, word, non_word };

constexpr Edge combine(Edge a, Edge b) noexcept { return a == b ? a : Edge::unknown; }

constexpr std::size_t kAsciiSize = 128;
using AsciiSet = std::bitset<kAsciiSize>;

constexpr bool is_ascii_word(unsigned c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

constexpr Edge edge_of_ascii(unsigned c) noexcept { return is_ascii_word(c) ? Edge::word : Edge::non_word; }

AsciiSet ascii_range(unsigned first, unsigned last) {
  AsciiSet set;
  for (unsigned c = first; c <= last && c < kAsciiSize; ++c) set.set(c);
  return set;
}

AsciiSet ascii_where(bool (*keep)(unsigned)) {
  AsciiSet set;
  for (unsigned c = 0; c < kAsciiSize; ++c) set.set(c, keep(c));
  return set;
}

const AsciiSet& ascii_digits() {
  static const AsciiSet set = ascii_range('0', '9');
  return set;
}
const AsciiSet& ascii_white_space() {
  static const AsciiSet set = ascii_range('\t', '\r') | ascii_range(' ', ' ');
  return set;
}
const AsciiSet& ascii_word() {
  static const AsciiSet set = ascii_where([](unsigned c) { return is_ascii_word(c); });
  return set;
}

// \d, \s, \w and their upper-case complements.
struct ClassEscape {
  char letter;
  std::string_view (*body)();
  Edge edge, negated_edge;
  const AsciiSet& (*ascii)();
};

constexpr ClassEscape kClassEscapes[] = {
    {'d', decimal_digit_class_body, Edge::word, Edge::unknown, ascii_digits},
    {'s', white_space_class_body, Edge::non_word, Edge::unknown, ascii_white_space},
    {'w', word_class_body, Edge::word, Edge::non_word, ascii_word},
};

const ClassEscape* class_escape(char c) {
  const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  for (const ClassEscape& e : kClassEscapes)
    if (e.letter == lower) return &e;
  return nullptr;
}

std::string bracketed(std::string_view body, bool negated = false) {
  std::string text(negated ? "[^" : "[");
  text.append(body);
  text.push_back(']');
  return text;
}

// The one-character look-arounds that spell \b and \B with the Unicode word class.
// A positive look-ahead is written as a doubled negative one, which PCRE2 passes over
// when it builds a pattern's start-byte map.
struct BoundaryForms {
  std::string before_word;      // \b where a word character follows
  std::string before_non_word;  // \b where another character follows
  std::string after_word;       // \b where a word character precedes
  std::string after_non_word;   // \b where another character precedes
  std::string any;              // \b anywhere
  std::string not_boundary;     // \B
};

const BoundaryForms& boundary_forms() {
  static const BoundaryForms forms = [] {
    const std::string w = bracketed(word_class_body());
    const std::string behind = "(?<=" + w + ")";
    const std::string not_behind = "(?<!" + w + ")";
    const std::string ahead = "(?!(?!" + w + "))";
    const std::string not_ahead = "(?!" + w + ")";
    return BoundaryForms{
        .before_word = not_behind,
        .before_non_word = behind,
        .after_word = not_ahead,
        .after_non_word = ahead,
        .any = "(?:" + behind + not_ahead + "|" + not_behind + ahead + ")",
        .not_boundary = "(?:" + behind + ahead + "|" + not_behind + not_ahead + ")",
    };
  }();
  return forms;
}

struct Node;
using Sequence = std::vector<Node>;

struct Node {
  enum class Kind : std::uint8_t { atom, word_boundary, zero_width, group };
  Kind kind = Kind::atom;
  std::string text;                // atom, zero_width: PCRE2 text; group: its opening
  Edge edge = Edge::unknown;       // atom: the kind of character it consumes
  AsciiSet ascii;                  // atom: the ASCII characters it can consume
  bool ascii_exact = false;        // `ascii` is known exactly (no property test hides a member)
  std::optional<char> literal;     // atom: the ASCII character a plain literal stands for
  std::vector<Sequence> branches;  // group
  std::string quantifier;          // as written; empty when there is none
  bool optional = false;           // the quantifier allows zero repetitions
  bool possessive_then_skip = false;
};

Node atom(std::string text, Edge edge, const AsciiSet& ascii, bool exact = true) {
  Node node;
  node.text = std::move(text);
  node.edge = edge;
  node.ascii = ascii;
  node.ascii_exact = exact;
  return node;
}

Node ascii_literal(std::string text, char c) {
  const auto u = static_cast<unsigned char>(c);
  Node node = atom(std::move(text), edge_of_ascii(u), ascii_range(u, u));
  node.literal = c;
  return node;
}

Node zero_width(std::string text) {
  Node node;
  node.kind = Node::Kind::zero_width;
  node.text = std::move(text);
  return node;
}

// One item of a bracket expression: a single character (which may start or end a range)
// or a set such as \d.
struct ClassItem {
  std::string text;
  bool is_set = false;
  std::optional<char32_t> ascii_value;  // single characters below U+0080
  AsciiSet ascii;
  bool exact = true;
  Edge edge = Edge::unknown;
};

constexpr std::size_t utf8_sequence_length(unsigned char lead) noexcept {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

std::optional<unsigned> hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

class Translator {
 public:
  explicit Translator(std::string_view written) : src_(written) {}

  std::variant<std::string, ExpressionRefusal> run() {
    std::vector<Sequence> branches;
    if (!parse_alternation(branches, 0)) return *refusal_;
    if (pos_ != src_.size()) return ExpressionRefusal::unsupported_syntax;  // a stray ")"
    mark_leading_run(branches);
    std::string out;
    emit_alternation(branches, out);
    return out;
  }

 private:
  bool refuse(ExpressionRefusal why) {
    refusal_ = why;
    return false;
  }
  bool at_end() const { return pos_ >= src_.size(); }
  char peek(std::size_t ahead = 0) const { return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0'; }
  bool has(std::size_t ahead) const { return pos_ + ahead < src_.size(); }

  bool parse_alternation(std::vector<Sequence>& branches, std::size_t depth) {
    for (;;) {
      Sequence sequence;
      if (!parse_sequence(sequence, depth)) return false;
      branches.push_back(std::move(sequence));
      if (at_end() || peek() != '|') return true;
      ++pos_;
    }
  }

  bool parse_sequence(Sequence& sequence, std::size_t depth) {
    while (!at_end() && peek() != '|' && peek() != ')') {
      Node node;
      if (!parse_item(node, depth)) return false;
      if (!parse_quantifier(node)) return false;
      sequence.push_back(std::move(node));
    }
    return true;
  }

  bool parse_item(Node& node, std::size_t depth) {
    const char c = peek();
    switch (c) {
      case '(':
        return parse_group(node, depth + 1);
      case '[':
        return parse_class(node);
      case '\\':
        return parse_escape(node);
      case '.':
        ++pos_;
        node = atom(".", Edge::unknown, ~ascii_range('\n', '\n'));
        return true;
      case '^':
      case '$':
        ++pos_;
        node = zero_width(std::string(1, c));
        return true;
      case '*':
      case '+':
      case '?':
      case '{':  // a repetition of nothing, or a brace PCRE2 would take literally
        return refuse(ExpressionRefusal::unsupported_syntax);
      default:
        node = literal_character();
        return true;
    }
  }

  // A plain character, copied whole when it is a multi-byte UTF-8 sequence.
  Node literal_character() {
    const auto lead = static_cast<unsigned char>(peek());
    if (lead < 0x80) {
      ++pos_;
      return ascii_literal(std::string(1, static_cast<char>(lead)), static_cast<char>(lead));
    }
    const std::size_t length = std::min(utf8_sequence_length(lead), src_.size() - pos_);
    Node node = atom(std::string(src_.substr(pos_, length)), Edge::unknown, AsciiSet{});
    pos_ += length;
    return node;
  }

  bool parse_quantifier(Node& node) {
    if (at_end()) return true;
    const char c = peek();
    if (c != '*' && c != '+' && c != '?' && c != '{') return true;
    if (node.kind == Node::Kind::word_boundary || node.kind == Node::Kind::zero_width)
      return refuse(ExpressionRefusal::unsupported_syntax);
    const std::size_t start = pos_;
    if (c == '{') {
      const std::optional<std::size_t> minimum = parse_counted_repetition();
      if (!minimum) return refuse(ExpressionRefusal::unsupported_syntax);
      node.optional = *minimum == 0;
    } else {
      ++pos_;
      node.optional = c != '+';
    }
    if (peek() == '+') return refuse(ExpressionRefusal::possessive_quantifier);
    if (peek() == '?') ++pos_;  // lazy
    node.quantifier = std::string(src_.substr(start, pos_ - start));
    const char after = peek();
    if (after == '*' || after == '+' || after == '?' || after == '{')
      return refuse(ExpressionRefusal::unsupported_syntax);
    return true;
  }

  // {n}, {n,} or {n,m}; gives n, or nothing when the text is not one of these.
  std::optional<std::size_t> parse_counted_repetition() {
    std::size_t i = pos_ + 1;
    auto digits = [&](std::size_t& value) {
      const std::size_t first = i;
      value = 0;
      while (i < src_.size() && src_[i] >= '0' && src_[i] <= '9') {
        value = std::min<std::size_t>(value * 10 + static_cast<std::size_t>(src_[i] - '0'), 1u << 20);
        ++i;
      }
      return i > first;
    };
    std::size_t minimum = 0, maximum = 0;
    if (!digits(minimum)) return std::nullopt;
    if (i < src_.size() && src_[i] == ',') {
      ++i;
      (void)digits(maximum);
    }
    if (i >= src_.size() || src_[i] != '}') return std::nullopt;
    pos_ = i + 1;
    return minimum;
  }

  bool parse_group(Node& node, std::size_t depth) {
    if (depth > MAX_EXPRESSION_NESTING) return refuse(ExpressionRefusal::nesting_too_deep);
    const std::size_t start = pos_;
    ++pos_;  // "("
    if (peek() == '*') return refuse(ExpressionRefusal::backtracking_verb);
    if (peek() == '?') {
      ++pos_;
      const char c = peek();
      if (c == '=' || c == '!') return refuse(ExpressionRefusal::look_around);
      if (c == '>') return refuse(ExpressionRefusal::atomic_group);
      if (c == '<' && (peek(1) == '=' || peek(1) == '!')) return refuse(ExpressionRefusal::look_around);
      if (c == 'P' && peek(1) == '=') return refuse(ExpressionRefusal::back_reference);
      if (c == ':') {
        ++pos_;
      } else if (c == '<' || (c == 'P' && peek(1) == '<')) {
        if (!skip_group_name()) return refuse(ExpressionRefusal::unsupported_syntax);
      } else {
        bool ends_group = false;
        if (!skip_flags(ends_group)) return refuse(ExpressionRefusal::unsupported_syntax);
        saw_flags_ = true;
        if (ends_group) {
          node = zero_width(std::string(src_.substr(start, pos_ - start)));
          return true;
        }
      }
    }
    node.kind = Node::Kind::group;
    node.text = std::string(src_.substr(start, pos_ - start));
    if (!parse_alternation(node.branches, depth)) return false;
    if (peek() != ')' || at_end()) return refuse(ExpressionRefusal::unsupported_syntax);
    ++pos_;
    return true;
  }

  // "<name>" or "P<name>" of a named capturing group.
  bool skip_group_name() {
    if (peek() == 'P') ++pos_;
    ++pos_;  // "<"
    const std::size_t first = pos_;
    while (!at_end() && is_ascii_word(static_cast<unsigned char>(peek()))) ++pos_;
    if (pos_ == first || (src_[first] >= '0' && src_[first] <= '9') || peek() != '>') return false;
    ++pos_;
    return true;
  }

  // Inline flags: i, m, s and U mean the same to both; others (x among them) do not.
  bool skip_flags(bool& ends_group) {
    bool any = false, negated = false;
    while (!at_end()) {
      const char c = peek();
      if (c == ')' || c == ':') {
        ends_group = c == ')';
        ++pos_;
        return any;
      }
      if (c == '-' && !negated) {
        negated = true;
      } else if (c == 'i' || c == 'm' || c == 's' || c == 'U') {
        any = true;
      } else {
        return false;
      }
      ++pos_;
    }
    return false;
  }

  bool parse_escape(Node& node) {
    ++pos_;  // "\"
    if (at_end()) return refuse(ExpressionRefusal::unsupported_syntax);
    const char c = src_[pos_++];
    if (const ClassEscape* e = class_escape(c)) {
      const bool negated = c != e->letter;
      node =
          atom(bracketed(e->body(), negated), negated ? e->negated_edge : e->edge, negated ? ~e->ascii() : e->ascii());
      return true;
    }
    ClassItem item;
    if (const std::optional<bool> taken = take_character_escape(c, item)) {
      if (!*taken) return false;
      node = item.ascii_value ? ascii_literal(std::move(item.text), static_cast<char>(*item.ascii_value))
                              : atom(std::move(item.text), item.edge, item.ascii, item.exact);
      return true;
    }
    switch (c) {
      case 'b':
        node.kind = Node::Kind::word_boundary;
        return true;
      case 'B':
        node = zero_width(boundary_forms().not_boundary);
        return true;
      case 'A':
      case 'z':
        node = zero_width(std::string{'\\', c});
        return true;
      case 'g':
      case 'k':
        return refuse(ExpressionRefusal::back_reference);
      default:
        if (c >= '1' && c <= '9') return refuse(ExpressionRefusal::back_reference);
        return refuse(ExpressionRefusal::unsupported_syntax);
    }
  }

  // The escapes that mean the same inside brackets and out: a property (\p, \P), a code
  // point (\x), a control character, or escaped punctuation. Nothing when `e` is none of
  // these; false when it is one but malformed.
  std::optional<bool> take_character_escape(char e, ClassItem& item) {
    if (e == 'p' || e == 'P') {
      std::string text;
      if (!take_property(e, text)) return false;
      item = ClassItem{std::move(text), true, {}, {}, false, Edge::unknown};
      return true;
    }
    if (e == 'x') {
      std::string text;
      std::optional<char32_t> value;
      if (!take_hex(text, value)) return false;
      if (value && *value < kAsciiSize) {
        item = single_class_character(std::move(text), static_cast<char>(*value));
      } else {
        item = ClassItem{};
        item.text = std::move(text);
      }
      return true;
    }
    if (const std::optional<char> control = control_escape(e)) {
      item = single_class_character(control_text(e), *control);
      return true;
    }
    if (is_escapable_punctuation(e)) {
      item = single_class_character(std::string{'\\', e}, e);
      return true;
    }
    return std::nullopt;
  }

  static std::optional<char> control_escape(char c) {
    switch (c) {
      case 'n':
        return '\n';
      case 't':
        return '\t';
      case 'r':
        return '\r';
      case 'f':
        return '\f';
      case 'a':
        return '\a';
      case 'v':
        return '\v';
      default:
        return std::nullopt;
    }
  }

  // PCRE2's \v is a class of vertical space; the dialect's is the one character U+000B.
  static std::string control_text(char c) { return c == 'v' ? std::string("\\x{0B}") : std::string{'\\', c}; }

  // Escaped ASCII punctuation stands for itself in both; \< and \> are word-edge assertions
  // in some dialects and are refused rather than guessed.
  static bool is_escapable_punctuation(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < kAsciiSize && !is_ascii_word(u) && u >= 0x20 && c != '<' && c != '>';
  }

  // \pL or \p{Name}, copied as written; PCRE2 refuses names it does not know.
  bool take_property(char letter, std::string& text) {
    text = std::string{'\\', letter};
    if (peek() != '{') {
      if (at_end()) return refuse(ExpressionRefusal::unsupported_syntax);
      text.push_back(src_[pos_++]);
      return true;
    }
    const std::size_t close = src_.find('}', pos_);
    if (close == std::string_view::npos) return refuse(ExpressionRefusal::unsupported_syntax);
    text.append(src_.substr(pos_, close + 1 - pos_));
    pos_ = close + 1;
    return true;
  }

  // \xHH or \x{H...}; `value` is the code point when it is known.
  bool take_hex(std::string& text, std::optional<char32_t>& value) {
    const std::size_t start = pos_ - 2;
    char32_t v = 0;
    if (peek() == '{') {
      ++pos_;
      std::size_t digits = 0;
      while (!at_end() && hex_value(peek())) {
        v = v * 16 + *hex_value(peek());
        ++pos_;
        if (++digits > 8) return refuse(ExpressionRefusal::unsupported_syntax);
      }
      if (digits == 0 || peek() != '}') return refuse(ExpressionRefusal::unsupported_syntax);
      ++pos_;
    } else {
      for (int k = 0; k < 2; ++k) {
        if (at_end() || !hex_value(peek())) return refuse(ExpressionRefusal::unsupported_syntax);
        v = v * 16 + *hex_value(peek());
        ++pos_;
      }
    }
    text = std::string(src_.substr(start, pos_ - start));
    value = v;
    return true;
  }

  bool parse_class(Node& node) {
    ++pos_;  // "["
    const bool negated = peek() == '^';
    if (negated) ++pos_;
    std::string body;
    AsciiSet ascii;
    bool exact = true;
    std::optional<Edge> edge;
    auto add = [&](const ClassItem& item) {
      body += item.text;
      ascii |= item.ascii;
      exact = exact && item.exact;
      edge = edge ? combine(*edge, item.edge) : item.edge;
    };
    for (bool first = true;; first = false) {
      if (at_end()) return refuse(ExpressionRefusal::unsupported_syntax);
      const char c = peek();
      if (c == ']' && !first) {
        ++pos_;
        break;
      }
      // Nested classes and set operations exist only in the dialect, which PCRE2 would read
      // as literal characters; POSIX classes are ASCII in the dialect but Unicode to PCRE2
      // in UCP mode.
      if (c == '[') return refuse(ExpressionRefusal::unsupported_syntax);
      if ((c == '&' || c == '~' || c == '-') && peek(1) == c) return refuse(ExpressionRefusal::unsupported_syntax);
      ClassItem item;
      if (!parse_class_item(item, first)) return false;
      const bool range_follows = peek() == '-' && has(1) && peek(1) != ']';
      if (!range_follows) {
        add(item);
        continue;
      }
      if (item.is_set) return refuse(ExpressionRefusal::unsupported_syntax);
      ++pos_;  // "-"
      ClassItem last;
      if (!parse_class_item(last, false)) return false;
      if (last.is_set) return refuse(ExpressionRefusal::unsupported_syntax);
      add(class_range(item, last));
    }
    node = atom(bracketed(body, negated), negated ? Edge::unknown : edge.value_or(Edge::unknown),
                negated ? ~ascii : ascii, exact);
    return true;
  }

  static ClassItem class_range(const ClassItem& first, const ClassItem& last) {
    ClassItem range;
    range.text = first.text + "-" + last.text;
    if (first.ascii_value) {
      const auto from = static_cast<unsigned>(*first.ascii_value);
      const unsigned to = last.ascii_value ? static_cast<unsigned>(*last.ascii_value) : kAsciiSize - 1;
      range.ascii = ascii_range(from, to);
      if (last.ascii_value && from <= to) {
        Edge edge = edge_of_ascii(from);
        for (unsigned c = from; c <= to; ++c) edge = combine(edge, edge_of_ascii(c));
        range.edge = edge;
      }
    }
    return range;
  }

  bool parse_class_item(ClassItem& item, bool first) {
    const char c = peek();
    if (c != '\\') {
      const auto lead = static_cast<unsigned char>(c);
      if (lead < 0x80) {
        ++pos_;
        item = single_class_character(c == ']' && first ? std::string("\\]") : std::string(1, c), c);
        return true;
      }
      const std::size_t length = std::min(utf8_sequence_length(lead), src_.size() - pos_);
      item.text = std::string(src_.substr(pos_, length));
      pos_ += length;
      return true;
    }
    ++pos_;
    if (at_end()) return refuse(ExpressionRefusal::unsupported_syntax);
    const char e = src_[pos_++];
    if (const ClassEscape* set = class_escape(e); set != nullptr && e == set->letter) {
      item = ClassItem{std::string(set->body()), true, {}, set->ascii(), true, set->edge};
      return true;
    }
    // Nd itself agrees with the explicit digit ranges; only a complement needs \P.
    if (e == 'D') {
      item = ClassItem{"\\P{Nd}", true, {}, ~ascii_digits(), true, Edge::unknown};
      return true;
    }
    if (const std::optional<bool> taken = take_character_escape(e, item)) return *taken;
    // \S and \W inside brackets have no exact PCRE2 spelling; \b there is a backspace to
    // PCRE2; digits are octal to PCRE2.
    return refuse(ExpressionRefusal::unsupported_syntax);
  }

  static ClassItem single_class_character(std::string text, char c) {
    const auto u = static_cast<unsigned char>(c);
    return ClassItem{std::move(text), false, char32_t{u}, ascii_range(u, u), true, edge_of_ascii(u)};
  }

  // A leading repetition of a single character class that must be followed by a
  // character outside the class: the run always ends at the same place whatever start
  // inside it the search tries, so the run is possessive and a failure after it skips
  // the search past it.
  void mark_leading_run(std::vector<Sequence>& branches) const {
    if (saw_flags_ || branches.size() != 1) return;
    Sequence& sequence = branches.front();
    std::size_t k = 0;
    while (k < sequence.size() &&
           (sequence[k].kind == Node::Kind::word_boundary || sequence[k].kind == Node::Kind::zero_width))
      ++k;
    if (k + 1 >= sequence.size()) return;
    Node& run = sequence[k];
    const Node& next = sequence[k + 1];
    if (run.kind != Node::Kind::atom || run.quantifier != "+" || !run.ascii_exact) return;
    if (next.kind != Node::Kind::atom || !next.literal || !next.quantifier.empty()) return;
    if (run.ascii.test(static_cast<unsigned char>(*next.literal))) return;
    run.possessive_then_skip = true;
  }

  // What the item at `i` consumes as its first (or last) character. An item that may be
  // skipped says nothing: the character then comes from a neighbour.
  static Edge edge_of(const Sequence& sequence, std::size_t i, bool first) {
    if (i >= sequence.size()) return Edge::unknown;
    const Node& node = sequence[i];
    if (node.optional) return Edge::unknown;
    if (node.kind == Node::Kind::atom) return node.edge;
    if (node.kind != Node::Kind::group) return Edge::unknown;
    std::optional<Edge> edge;
    for (const Sequence& branch : node.branches) {
      const Edge e = branch.empty() ? Edge::unknown : edge_of(branch, first ? 0 : branch.size() - 1, first);
      edge = edge ? combine(*edge, e) : e;
    }
    return edge.value_or(Edge::unknown);
  }

  static const std::string& boundary_text(Edge next, Edge previous) {
    const BoundaryForms& forms = boundary_forms();
    if (next == Edge::word) return forms.before_word;
    if (next == Edge::non_word) return forms.before_non_word;
    if (previous == Edge::word) return forms.after_word;
    if (previous == Edge::non_word) return forms.after_non_word;
    return forms.any;
  }

  static void emit_alternation(const std::vector<Sequence>& branches, std::string& out) {
    for (std::size_t b = 0; b < branches.size(); ++b) {
      if (b != 0) out.push_back('|');
      emit_sequence(branches[b], out);
    }
  }

  static void emit_sequence(const Sequence& sequence, std::string& out) {
    for (std::size_t i = 0; i < sequence.size(); ++i) {
      const Node& node = sequence[i];
      switch (node.kind) {
        case Node::Kind::atom:
          out += node.text;
          out += node.quantifier;
          if (node.possessive_then_skip) out += "+(*SKIP)";
          break;
        case Node::Kind::zero_width:
          out += node.text;
          break;
        case Node::Kind::word_boundary:
          out +=
              boundary_text(edge_of(sequence, i + 1, true), i == 0 ? Edge::unknown : edge_of(sequence, i - 1, false));
          break;
        case Node::Kind::group:
          out += node.text;
          emit_alternation(node.branches, out);
          out.push_back(')');
          out += node.quantifier;
          break;
      }
    }
  }

  std::string_view src_;
  std::size_t pos_ = 0;
  std::optional<ExpressionRefusal> refusal_;
  bool saw_flags_ = false;
};

}  // namespace

std::variant<std::string, ExpressionRefusal> translate_expression(std::string_view written) {
  return Translator(written).run();
}

}  // namespace qv::pii
