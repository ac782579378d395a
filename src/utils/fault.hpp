// The one fault type of the library: a broken invariant or an operation that cannot go on.
// A fault is reported on standard error where it is raised and then unwinds to a front door
// (the Python module or a guarded C export), which turns it into that door's failure.
#pragma once

#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace qv {

class Fault final : public std::exception {
 public:
  Fault(std::string text, const std::source_location& where);

  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& text() const noexcept { return text_; }
  const std::source_location& where() const noexcept { return where_; }

 private:
  std::string text_;
  std::source_location where_;
};

// Writes the report (thread, location, text, hint) to standard error, then throws a Fault.
[[noreturn]] void fault(std::string text,
                        const std::source_location& where = std::source_location::current());

// The report alone, for conditions that end the process instead of unwinding.
void write_fault_report(std::string_view text, const std::source_location& where) noexcept;

// Ends the process after reporting; for conditions no caller could recover from.
[[noreturn]] void fatal(std::string_view text,
                        const std::source_location& where = std::source_location::current()) noexcept;

// Standard texts for bounds faults, shared by every byte-string reader that faults on a
// short input rather than returning an error value.
[[noreturn]] void fault_slice_end(std::size_t end, std::size_t length,
                                  const std::source_location& where = std::source_location::current());
[[noreturn]] void fault_length_mismatch(std::size_t source, std::size_t destination,
                                        const std::source_location& where = std::source_location::current());

}  // namespace qv
