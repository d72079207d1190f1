// Any number of instances of every effect in one process. The library keeps
// one state per effect family in static storage, as a phone's audio path
// wants; a desktop host may want the same effect on every track. So each
// instance runs on a private copy of this module: at instantiation the
// module's own file is copied into an anonymous memory file and loaded from
// there with dlopen, which, for a file it has not seen, maps a new copy with
// its own static storage. The copy's adapter (adapter.h) runs the instance;
// the entry points only pass the host's calls on. Making the copy (a memory
// file, a read of the module, a load) happens at instantiation; the audio
// callback makes one call into the copy and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin.h"

namespace ondrava::plugin {

// What each copy of the module offers, through the one symbol it exports
// besides the hosts' entry points, kEngineSymbol.
struct Engine {
  // An instance of the named family, or null with the reason in `why` and
  // errno set.
  void *(*create)(const char *family, double rate_hz, char *why, size_t why_size);
  void (*connect)(void *instance, uint32_t port, float *data);
  void (*activate)(void *instance);
  void (*run)(void *instance, uint32_t samples);
  void (*destroy)(void *instance);
};
inline constexpr const char *kEngineSymbol = "ondrava_plugin_engine";

class PrivateInstance {
 public:
  // An instance of `family` at `rate_hz` on a copy of its own, or null with
  // the reason in `why` and errno set (EINVAL for a rate the family does not
  // take; otherwise what stopped the copy: EMFILE, ENOMEM, ...).
  static PrivateInstance *create(const Family &family, double rate_hz, char *why, size_t why_size);
  ~PrivateInstance();  // unloads the copy
  PrivateInstance(const PrivateInstance &) = delete;
  PrivateInstance &operator=(const PrivateInstance &) = delete;

  const Family &family() const { return family_; }
  void connect(uint32_t port, float *data) { engine_->connect(instance_, port, data); }
  void activate() { engine_->activate(instance_); }
  void run(uint32_t samples) { engine_->run(instance_, samples); }

 private:
  PrivateInstance(const Family &family, int fd, void *module, const Engine *engine, void *instance)
      : family_(family), fd_(fd), module_(module), engine_(engine), instance_(instance) {}
  const Family &family_;
  int fd_;        // the memory file: open while the copy is loaded, so that its name stays
                  // its own
  void *module_;  // the copy, from dlopen
  const Engine *engine_;
  void *instance_;
};

}  // namespace ondrava::plugin
