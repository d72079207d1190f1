// The check build's comparison of a fast form with the portable form, for
// each family's checked table. Each call runs the fast form, then, on the same
// memory restored to what it held before, the portable form, and compares
// every byte either may have written and the values they return.
//
// The memory is saved in two pools (as the call found it, as the fast form
// left it) that belong to the caller: a family's own static storage, or the
// stack where the regions are small, so that two families comparing at once
// never share one. Pools are sized for every frame the library accepts (long
// frames are checked in pieces where a kernel gives the same result for a
// frame in pieces as whole); a call whose regions outgrow them aborts.
#ifndef ONDRAVA_FORMS_CHECK_H
#define ONDRAVA_FORMS_CHECK_H

#include <cstddef>
#include <cstring>

#include "forms.h"

namespace ondrava::forms::check {

// Bytes a call may write.
struct Region {
  void *at;
  size_t bytes;
};

template <size_t kBytes>
struct Pools {
  static constexpr size_t kSize = kBytes;
  unsigned char before[kBytes];  // the regions as the call found them
  unsigned char fast[kBytes];    // the regions as the fast form left them
};

// Where the build has no comparisons, a caller's pools take no room.
#if defined(ONDRAVA_CHECKED_FORMS)
template <size_t kBytes>
using PoolsIfChecked = Pools<kBytes>;
#else
template <size_t kBytes>
struct PoolsIfChecked {};
#endif

// Report the kernel and abort.
[[noreturn]] void differs(const char *kernel);
[[noreturn]] void outgrown(const char *kernel);

inline size_t total(const Region *r, int n) {
  size_t t = 0;
  for (int i = 0; i < n; ++i) t += r[i].bytes;
  return t;
}

inline void save(unsigned char *pool, const Region *r, int n) {
  for (int i = 0; i < n; ++i) {
    std::memcpy(pool, r[i].at, r[i].bytes);
    pool += r[i].bytes;
  }
}

inline void restore(const unsigned char *pool, const Region *r, int n) {
  for (int i = 0; i < n; ++i) {
    std::memcpy(r[i].at, pool, r[i].bytes);
    pool += r[i].bytes;
  }
}

inline bool same(const unsigned char *pool, const Region *r, int n) {
  for (int i = 0; i < n; ++i) {
    if (std::memcmp(r[i].at, pool, r[i].bytes) != 0) return false;
    pool += r[i].bytes;
  }
  return true;
}

// Runs run_fast, then run_portable on the restored regions, and aborts with
// `kernel` if the regions or the returned values differ, or if the regions
// do not fit the pools.
template <size_t kBytes, typename Fast, typename Portable>
auto compare(const char *kernel, Pools<kBytes> &pools, const Region *r, int n, Fast run_fast,
             Portable run_portable) {
  if (total(r, n) > kBytes) outgrown(kernel);
  save(pools.before, r, n);
  const auto fast_result = run_fast();
  save(pools.fast, r, n);
  restore(pools.before, r, n);
  const auto portable_result = run_portable();
  if (!(fast_result == portable_result) || !same(pools.fast, r, n)) differs(kernel);
  return fast_result;
}

// The pieces of `count` items, at most `piece` at a time: visit(first, n).
template <typename Visit>
void in_pieces(int count, int piece, Visit visit) {
  for (int done = 0; done < count; done += piece)
    visit(done, count - done < piece ? count - done : piece);
}

}  // namespace ondrava::forms::check

#endif  // ONDRAVA_FORMS_CHECK_H
