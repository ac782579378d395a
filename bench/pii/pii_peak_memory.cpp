// Peak resident memory and time of one quorvantis_pii_scan over "123456789 " repeated, whose
// report is about 110 times the text:
// - 19 MiB with a 1 MiB buffer: the report, past 2 GiB, is counted and not held; the scan
//   should stay within 64 MiB above the text.
// - 600 KiB with a 66 MiB buffer: the report, some 65 MiB, fits and is held; the scan should
//   cost the report and little more.
// Run: pii_peak_memory [text KiB] [buffer KiB]; without arguments both cases, each in a
// process of its own, so that memory the allocator kept from one does not serve the other.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "quorvantis.h"
#include "support/memory_probe.hpp"

namespace {

constexpr double kMiB = 1 << 20;

void measure(std::size_t text_kib, std::size_t out_kib) {
  std::string text;
  text.reserve(text_kib << 10);
  while (text.size() < (text_kib << 10)) text += "123456789 ";
  text.resize(text_kib << 10);
  std::vector<std::uint8_t> out(out_kib << 10, 0xA5);  // written, so resident before the scan
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  (void)quorvantis_pii_scan(bytes, 1, nullptr, 0, out.data(), out.size());  // builds the pattern table

  const qv::test::PeakRssProbe probe;
  const auto start = std::chrono::steady_clock::now();
  const int rc = quorvantis_pii_scan(bytes, text.size(), nullptr, 0, out.data(), out.size());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double growth = static_cast<double>(probe.growth()) / kMiB;
  std::printf("text %zu KiB, out_cap %zu KiB: result %d in %.2f s\n", text_kib, out_kib, rc, seconds);
  std::printf("  resident before %.1f MiB (text %.1f MiB, buffer %.1f MiB), peak %.1f MiB, peak above before %.1f MiB",
              static_cast<double>(probe.start()) / kMiB, static_cast<double>(text.size()) / kMiB,
              static_cast<double>(out.size()) / kMiB, static_cast<double>(probe.peak()) / kMiB, growth);
  if (rc >= 0) std::printf(" (report %.1f MiB; the rise less the report %+.2f MiB)", rc / kMiB, growth - rc / kMiB);
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    measure(std::strtoull(argv[1], nullptr, 10), argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024);
    return 0;
  }
  struct Case {
    std::size_t text_kib, out_kib;
  };
  for (const Case& c : {Case{19 << 10, 1 << 10}, Case{600, 66 << 10}}) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
      measure(c.text_kib, c.out_kib);
      std::_Exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  }
  return 0;
}
