// Bytes that end where an inaccessible page begins, so that reading one byte past them
// faults: for checking that a length claiming more than lies there is refused before
// anything beyond them is read. Linux and other POSIX systems; header-only.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace qv::test {

class PageEdge {
 public:
  explicit PageEdge(std::span<const std::uint8_t> bytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    readable_ = std::max<std::size_t>((bytes.size() + page - 1) / page, 1) * page;
    size_ = readable_ + page;
    void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<std::uint8_t*>(p);
    if (::mprotect(base_ + readable_, page, PROT_NONE) != 0) {
      ::munmap(base_, size_);
      throw std::runtime_error("mprotect failed");
    }
    data_ = base_ + readable_ - bytes.size();
    std::copy(bytes.begin(), bytes.end(), data_);
  }
  ~PageEdge() { ::munmap(base_, size_); }
  PageEdge(const PageEdge&) = delete;
  PageEdge& operator=(const PageEdge&) = delete;

  // The first of the bytes; with none, the first byte of the inaccessible page.
  const std::uint8_t* data() const noexcept { return data_; }

 private:
  std::uint8_t* base_ = nullptr;
  std::uint8_t* data_ = nullptr;
  std::size_t readable_ = 0;
  std::size_t size_ = 0;
};

}  // namespace qv::test
