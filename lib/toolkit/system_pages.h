// SystemPages: memory had straight from the system, given back when it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "toolkit/tool_platform.h"

// `count` zeroed values of T from tool_platform::allocate_pages (on huge
// pages where the system has them), owned: given back when the object goes
// or another is moved into it. Empty when the memory cannot be had, for the
// caller to say what it was for.
template <typename T>
class SystemPages {
 public:
  SystemPages() = default;
  explicit SystemPages(std::size_t count)
      : data_(count > SIZE_MAX / sizeof(T)
                  ? nullptr
                  : static_cast<T*>(
                        tool_platform::allocate_pages(count * sizeof(T)))),
        count_(data_ != nullptr ? count : 0) {}
  SystemPages(SystemPages&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        count_(std::exchange(other.count_, 0)) {}
  SystemPages& operator=(SystemPages&& other) noexcept {
    if (this != &other) {
      tool_platform::release_pages(data_, count_ * sizeof(T));
      data_ = std::exchange(other.data_, nullptr);
      count_ = std::exchange(other.count_, 0);
    }
    return *this;
  }
  SystemPages(const SystemPages&) = delete;
  SystemPages& operator=(const SystemPages&) = delete;
  ~SystemPages() { tool_platform::release_pages(data_, count_ * sizeof(T)); }

  // Gives back the pages past the first `count` values (where a page
  // holds some of those it stays), which are then all it holds.
  void trim(std::size_t count) {
    if (count == 0) {
      *this = SystemPages();
    } else if (count < count_) {
      tool_platform::trim_pages(data_, count_ * sizeof(T), count * sizeof(T));
      count_ = count;
    }
  }

  T* get() const { return data_; }
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] std::size_t bytes() const { return count_ * sizeof(T); }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  T* data_ = nullptr;
  std::size_t count_ = 0;
};
