/*
 * Builds the fault report and either throws or aborts after writing it. fault() writes the report
 * through write_fault_report and then throws a Fault carrying the same text and location, while
 * fatal() writes the same report and calls abort instead of unwinding. The two bounds helpers only
 * format a message and pass it to fault(). The report names the calling thread: "main" when its
 * thread id equals the process id, otherwise its pthread name, or "<unnamed>" when it has none.
 */
#include "utils/fault.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qv {

namespace {

std::string current_thread_name() {
  // On Linux only the main thread has a thread id equal to the process id, so this tells it apart
  // without a name.
  if (::getpid() == static_cast<pid_t>(::syscall(SYS_gettid))) return "main";
  // Linux thread names are at most 16 bytes including the terminator, so this buffer holds any of
  // them.
  char name[16] = {};
  if (::pthread_getname_np(::pthread_self(), name, sizeof name) == 0 && name[0] != '\0') return name;
  return "<unnamed>";
}

}  // namespace

Fault::Fault(std::string text, const std::source_location& where) : text_(std::move(text)), where_(where) {}

void write_fault_report(std::string_view text, const std::source_location& where) noexcept {
  // Building the string can throw on allocation failure, and this function is noexcept, so the
  // catch below must absorb it.
  try {
    std::string report = "thread '" + current_thread_name() + "' faulted at " + where.file_name() + ":" +
                         std::to_string(where.line()) + ":" + std::to_string(where.column()) + ": ";
    report.append(text);
    report += "\nnote: no backtrace is captured; run under a debugger with `catch throw` to see one\n";
    std::fwrite(report.data(), 1, report.size(), stderr);
  } catch (...) {
    // Reporting must never raise a second fault; fall back to the bare text.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
  }
  std::fflush(stderr);
}

void fault(std::string text, const std::source_location& where) {
  // The report is written while `text` is still intact; only after that is it moved into the
  // Fault.
  write_fault_report(text, where);
  throw Fault(std::move(text), where);
}

void fatal(std::string_view text, const std::source_location& where) noexcept {
  write_fault_report(text, where);
  std::abort();
}

void fault_slice_end(std::size_t end, std::size_t length, const std::source_location& where) {
  fault("slice end " + std::to_string(end) + " is out of range for a view of " + std::to_string(length) + " bytes",
        where);
}

void fault_length_mismatch(std::size_t source, std::size_t destination, const std::source_location& where) {
  fault("source length " + std::to_string(source) + " does not match destination length " + std::to_string(destination),
        where);
}

}  // namespace qv
