// Zero-filled arrays of 64-bit slots for the large hash sets of the situation
// generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kelbo::internal {

// Zero-filled slot storage. On Linux large arrays come straight from anonymous
// memory mappings, which the kernel hands out zeroed page by page on first
// touch: no up-front memset, and each worker faults in its own set's pages in
// parallel. The mapping is aligned to 2 MiB and marked for transparent huge
// pages, since the sets are probed at random over hundreds of MiB and with
// 4 KiB pages nearly every probe would also miss the TLB.
class ZeroedSlots {
 public:
  ZeroedSlots() noexcept = default;
  explicit ZeroedSlots(std::size_t count) : count_(count) {
    const std::size_t bytes = count * sizeof(std::uint64_t);
#if defined(__linux__)
    if (bytes >= kHugePage) {
      map_bytes_ = bytes + kHugePage;  // room to align the start to 2 MiB
      void* map = ::mmap(nullptr, map_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (map == MAP_FAILED) throw std::bad_alloc();
      map_ = map;
      const auto address = reinterpret_cast<std::uintptr_t>(map);
      const std::uintptr_t aligned = (address + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
      data_ = reinterpret_cast<std::uint64_t*>(aligned);
#if defined(MADV_HUGEPAGE)
      ::madvise(data_, bytes, MADV_HUGEPAGE);  // a hint only; failure is harmless
#endif
      return;
    }
#endif
    data_ = new std::uint64_t[count]();
  }
  ZeroedSlots(ZeroedSlots&& other) noexcept { swap(other); }
  ZeroedSlots& operator=(ZeroedSlots&& other) noexcept {
    ZeroedSlots(std::move(other)).swap(*this);
    return *this;
  }
  ~ZeroedSlots() {
#if defined(__linux__)
    if (map_ != nullptr) {
      ::munmap(map_, map_bytes_);
      return;
    }
#endif
    delete[] data_;
  }

  void swap(ZeroedSlots& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(count_, other.count_);
    std::swap(map_, other.map_);
    std::swap(map_bytes_, other.map_bytes_);
  }

  std::uint64_t& operator[](std::size_t i) noexcept { return data_[i]; }
  const std::uint64_t& operator[](std::size_t i) const noexcept { return data_[i]; }
  const std::uint64_t* begin() const noexcept { return data_; }
  const std::uint64_t* end() const noexcept { return data_ + count_; }

 private:
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  std::uint64_t* data_ = nullptr;
  std::size_t count_ = 0;
  void* map_ = nullptr;  // the mapping behind data_, when there is one
  std::size_t map_bytes_ = 0;
};

}  // namespace kelbo::internal
