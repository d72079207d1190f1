// The LV2 entry point: one plugin per registered family, URI kUriBase + name,
// each instance on a private copy of the module (copies.h). Refusals go to
// the host's log when it offers log:log (with urid:map), else to standard
// error, and leave errno saying why.
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/urid/urid.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "adapter.h"
#include "copies.h"

namespace ondrava::plugin {
namespace {

struct Plugin {
  LV2_Descriptor descriptor;
  const Family *family;
  char uri[96];
};

LV2_Handle instantiate(const LV2_Descriptor *d, double rate, const char *,
                       const LV2_Feature *const *features) {
  const Family &f = *reinterpret_cast<const Plugin *>(d)->family;
  LV2_URID_Map *map = nullptr;
  LV2_Log_Log *log = nullptr;
  for (size_t i = 0; features != nullptr && features[i] != nullptr; ++i) {
    if (std::strcmp(features[i]->URI, LV2_URID__map) == 0)
      map = static_cast<LV2_URID_Map *>(features[i]->data);
    else if (std::strcmp(features[i]->URI, LV2_LOG__log) == 0)
      log = static_cast<LV2_Log_Log *>(features[i]->data);
  }
  char why[512];
  PrivateInstance *self = PrivateInstance::create(f, rate, why, sizeof why);
  if (self == nullptr) {
    const int error = errno;  // the log may touch it
    if (map != nullptr && log != nullptr)
      log->printf(log->handle, map->map(map->handle, LV2_LOG__Error), "%s\n", why);
    else
      std::fprintf(stderr, "%s\n", why);
    errno = error;
  }
  return self;
}

PrivateInstance &of(LV2_Handle h) { return *static_cast<PrivateInstance *>(h); }

void connect_port(LV2_Handle h, uint32_t port, void *data) {
  of(h).connect(port, static_cast<float *>(data));
}
void activate(LV2_Handle h) { of(h).activate(); }
void run(LV2_Handle h, uint32_t samples) { of(h).run(samples); }
void cleanup(LV2_Handle h) { delete &of(h); }
const void *extension_data(const char *) { return nullptr; }

struct Plugins {
  Plugin list[kMaxFamilies];
  size_t count = 0;
  Plugins() {
    for (const Family *f; count < kMaxFamilies && (f = family(count)) != nullptr; ++count) {
      Plugin &p = list[count];
      p.family = f;
      std::snprintf(p.uri, sizeof p.uri, "%s%s", kUriBase, f->name);
      p.descriptor = {p.uri, instantiate, connect_port, activate,
                      run,   nullptr,     cleanup,      extension_data};
    }
  }
};

}  // namespace
}  // namespace ondrava::plugin

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor *lv2_descriptor(uint32_t index) {
  static const ondrava::plugin::Plugins plugins;
  return index < plugins.count ? &plugins.list[index].descriptor : nullptr;
}
