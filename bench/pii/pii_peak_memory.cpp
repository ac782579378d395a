// Peak resident memory and time of one quorvantis_pii_scan over a text whose report is far
// longer than the caller's buffer: "123456789 " repeated (19 MiB by default, its report
// past 2 GiB) with a 1 MiB buffer. The scan should stay within 64 MiB above the text.
// Run: pii_peak_memory [text MiB] [buffer KiB]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "quorvantis.h"
#include "support/memory_probe.hpp"

int main(int argc, char** argv) {
  const std::size_t text_mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 19;
  const std::size_t out_kib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
  std::string text;
  text.reserve(text_mib << 20);
  while (text.size() < (text_mib << 20)) text += "123456789 ";
  text.resize(text_mib << 20);
  std::vector<std::uint8_t> out(out_kib << 10, 0xA5);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  (void)quorvantis_pii_scan(bytes, 1, nullptr, 0, out.data(), out.size());  // builds the pattern table

  const qv::test::PeakRssProbe probe;
  const auto start = std::chrono::steady_clock::now();
  const int rc = quorvantis_pii_scan(bytes, text.size(), nullptr, 0, out.data(), out.size());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("text %zu MiB, out_cap %zu KiB: result %d in %.2f s\n", text_mib, out_kib, rc, seconds);
  std::printf("resident before %.1f MiB (text %.1f MiB), peak %.1f MiB, peak above before %.1f MiB\n",
              static_cast<double>(probe.start()) / (1 << 20), static_cast<double>(text.size()) / (1 << 20),
              static_cast<double>(probe.peak()) / (1 << 20), static_cast<double>(probe.growth()) / (1 << 20));
  return 0;
}
