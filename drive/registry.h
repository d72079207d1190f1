// A registry of named records (the driving layer's families, the plugins'):
// static registrars fill it at load time, before any caller looks, and it
// keeps them in name order in a fixed table, so it allocates nothing and is
// ready before any constructor runs.
#pragma once

#include <cstddef>
#include <cstring>

namespace ondrava::drive {

template <class T, size_t N>
class Registry {
 public:
  static constexpr size_t kCapacity = N;

  // Adds `item` in name order; false, and nothing added, when full.
  bool add(const T &item) {
    if (count_ == N) return false;
    size_t at = count_;
    while (at > 0 && std::strcmp(items_[at - 1]->name, item.name) > 0) {
      items_[at] = items_[at - 1];
      --at;
    }
    items_[at] = &item;
    ++count_;
    return true;
  }
  // The record at `index` in name order; null past the last.
  const T *at(size_t index) const { return index < count_ ? items_[index] : nullptr; }
  const T *named(const char *name) const {
    for (size_t i = 0; i < count_; ++i)
      if (std::strcmp(items_[i]->name, name) == 0) return items_[i];
    return nullptr;
  }

 private:
  const T *items_[N] = {};
  size_t count_ = 0;
};

}  // namespace ondrava::drive
