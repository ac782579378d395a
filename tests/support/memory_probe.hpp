// Memory checks for inputs far larger than what they make a call use: a sparse mapping of
// zeros whose pages cost nothing until written, and the growth of the resident high-water
// mark over a stretch of code. Linux only (both are read from /proc/self). Header-only, so
// that the bench programs measure with the same probe.
#pragma once

#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace qv::test {

// `size` bytes of zeros, reserved but not committed: only the pages written take memory.
class ZeroMapping {
 public:
  explicit ZeroMapping(std::size_t size) : size_(size) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("mmap of " + std::to_string(size) + " bytes failed");
    bytes_ = static_cast<std::uint8_t*>(p);
  }
  ~ZeroMapping() { ::munmap(bytes_, size_); }
  ZeroMapping(const ZeroMapping&) = delete;
  ZeroMapping& operator=(const ZeroMapping&) = delete;

  std::uint8_t* data() const noexcept { return bytes_; }
  std::size_t size() const noexcept { return size_; }

 private:
  std::uint8_t* bytes_ = nullptr;
  std::size_t size_;
};

// A field of /proc/self/status in bytes (the file gives kB).
inline std::size_t status_bytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  while (status >> name) {
    std::size_t kib = 0;
    if (name == field + ":" && status >> kib) return kib * 1024;
    status.ignore(1 << 12, '\n');
  }
  throw std::runtime_error("no " + field + " in /proc/self/status");
}

// From its making on: how far the resident high-water mark rose above the memory resident
// then. The mark is reset first, so an earlier peak of the process does not hide a rise;
// where it cannot be reset the probe refuses to measure at all.
class PeakRssProbe {
 public:
  // Writing "5" to clear_refs resets the mark to the memory resident now (Linux 4.0 on);
  // another file is for checking the refusal below.
  explicit PeakRssProbe(const char* clear_refs_file = "/proc/self/clear_refs") {
    errno = 0;
    std::ofstream clear_refs(clear_refs_file);
    clear_refs << "5" << std::flush;
    if (!clear_refs) {
      const std::string why = errno != 0 ? std::string(": ") + std::strerror(errno) : "";
      throw std::runtime_error(std::string("the resident high-water mark could not be reset (writing to ") +
                               clear_refs_file + " failed" + why +
                               "), so the peak measured would be the process's lifetime peak");
    }
    start_ = status_bytes("VmRSS");
  }
  std::size_t start() const noexcept { return start_; }
  std::size_t peak() const { return status_bytes("VmHWM"); }
  std::size_t growth() const {
    const std::size_t p = peak();
    return p > start_ ? p - start_ : 0;
  }

 private:
  std::size_t start_ = 0;
};

}  // namespace qv::test
