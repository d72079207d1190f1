// The private copies of copies.h, and the engine each copy offers.
#include "copies.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "adapter.h"

namespace ondrava::plugin {
namespace {

// This module's own file, opened at the first instantiation and kept open:
// every copy is of the module the host loaded, even after the file on disk
// has been replaced (an upgrade writes a new file in its place).
int image(char *why, size_t why_size) {
  static std::once_flag once;
  static int fd = -1, error = 0;
  static char path[200];
  std::call_once(once, [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&image), &info) == 0 || info.dli_fname == nullptr) {
      error = ENOENT;
      return;
    }
    std::snprintf(path, sizeof path, "%s", info.dli_fname);
    fd = open(info.dli_fname, O_RDONLY | O_CLOEXEC);
    if (fd < 0) error = errno;
  });
  if (fd < 0) {
    std::snprintf(why, why_size, "%.200s: %.40s", path, std::strerror(error));
    errno = error;
  }
  return fd;
}

// A memory file holding the bytes of `from`, or -1 with errno set.
int copy_of(int from, const char *name) {
  const int to = memfd_create(name, MFD_CLOEXEC);
  if (to < 0) return -1;
  constexpr size_t kChunk = 1 << 16;
  const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunk]);
  if (!buffer) {
    close(to);
    errno = ENOMEM;
    return -1;
  }
  for (off_t at = 0;;) {
    const ssize_t got = pread(from, buffer.get(), kChunk, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) return to;
      const int error = errno;
      close(to);
      errno = error;
      return -1;
    }
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = write(to, buffer.get() + put, static_cast<size_t>(got - put));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int error = n < 0 ? errno : EIO;
        close(to);
        errno = error;
        return -1;
      }
      put += n;
    }
    at += got;
  }
}

}  // namespace

PrivateInstance *PrivateInstance::create(const Family &f, double rate_hz, char *why,
                                         size_t why_size) {
  if (rate_code_for(f, rate_hz, why, why_size) < 0) return nullptr;  // before any copying
  char reason[256] = "";
  // "ondrava eq: no private copy of the module for this instance: a memory file: Too many open
  // files"
  const auto refuse = [&](const char *what, int error) -> PrivateInstance * {
    std::snprintf(why, why_size,
                  "ondrava %s: no private copy of the module for this instance: "
                  "%s: %s",
                  f.name, what, reason[0] ? reason : std::strerror(error));
    errno = error;
    return nullptr;
  };
  const int from = image(reason, sizeof reason);
  if (from < 0) return refuse("reading the module", errno);
  char name[64];
  std::snprintf(name, sizeof name, "ondrava-%s", f.name);
  const int fd = copy_of(from, name);
  if (fd < 0) {
    const int error = errno;
    return refuse("a memory file", error);
  }
  // The name stays this copy's as long as the file is open: dlopen takes a
  // name it has loaded for the module already loaded.
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  errno = 0;
  void *module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const int error = errno != 0 ? errno : ELIBBAD;
    const char *text = dlerror();
    std::snprintf(reason, sizeof reason, "%s", text != nullptr ? text : "");
    close(fd);
    return refuse("loading it", error);
  }
  using EngineOf = const Engine *(*)();
  const auto engine_of = reinterpret_cast<EngineOf>(dlsym(module, kEngineSymbol));
  const Engine *engine = engine_of != nullptr ? engine_of() : nullptr;
  void *instance = engine != nullptr ? engine->create(f.name, rate_hz, why, why_size)
                                     : (errno = ELIBBAD, nullptr);
  PrivateInstance *self = instance != nullptr ? new (std::nothrow)
                                                    PrivateInstance(f, fd, module, engine, instance)
                                              : nullptr;
  if (self == nullptr) {
    const int error = instance != nullptr ? ENOMEM : errno;
    if (instance != nullptr) engine->destroy(instance);
    dlclose(module);
    close(fd);
    if (engine == nullptr) return refuse("the copy offers no engine", error);
    if (instance != nullptr) return refuse("out of memory", error);
    errno = error;  // the copy's own refusal, in `why`
    return nullptr;
  }
  return self;
}

PrivateInstance::~PrivateInstance() {
  engine_->destroy(instance_);
  dlclose(module_);
  close(fd_);
}

}  // namespace ondrava::plugin

// The engine of this copy: instances of the adapter on this copy's library.
extern "C" __attribute__((visibility("default"))) const ondrava::plugin::Engine *
ondrava_plugin_engine() {
  using ondrava::plugin::Instance;
  static constexpr ondrava::plugin::Engine kEngine{
      .create = [](const char *name, double rate_hz, char *why, size_t why_size) -> void * {
        const ondrava::plugin::Family *f = ondrava::plugin::family_named(name);
        if (f == nullptr) {
          std::snprintf(why, why_size, "ondrava %s: no such plugin in this module", name);
          errno = ENOENT;
          return nullptr;
        }
        return Instance::create(*f, rate_hz, why, why_size);
      },
      .connect = [](void *i, uint32_t port,
                    float *data) { static_cast<Instance *>(i)->connect(port, data); },
      .activate = [](void *i) { static_cast<Instance *>(i)->activate(); },
      .run = [](void *i, uint32_t samples) { static_cast<Instance *>(i)->run(samples); },
      .destroy = [](void *i) { delete static_cast<Instance *>(i); },
  };
  return &kEngine;
}
