// Writes the audition page's lists of the effect families (web/families.js)
// from the driving layer: the rates, the frames, the settings (with the words
// on each named value) and the meter's band edges that web/host.js mirrors. The page runs in a
// browser, where no native program runs, so the file is committed and a test checks that this
// program still writes it. output: web/families.js
#include <cstdio>
#include <cstring>
#include <string>

#include "drive.h"

namespace {

using ondrava::drive::Family;
using ondrava::drive::Setting;

std::string number(double v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.17g", v);
  return s;
}

std::string list(std::span<const int> v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
  return s + "]";
}

// A JavaScript string.
std::string quoted(const char *s) {
  std::string q = "'";
  for (; *s != '\0'; ++s) {
    if (*s == '\'' || *s == '\\') q += '\\';
    q += *s;
  }
  return q + "'";
}

// The name of value `v` of a named setting.
std::string name_of(const Setting &s, double v) {
  for (const auto &n : s.names)
    if (n.number == v) return n.name;
  if (s.other != nullptr && v == s.max) return s.other;
  std::fprintf(stderr, "gen_web_families: %s: no name for %g\n", s.key, v);
  std::exit(1);
}

// One setting: the values of one key, which follow each other.
std::string setting(std::span<const Setting> all, size_t &k) {
  const Setting &s = all[k];
  size_t count = 1;
  while (k + count < all.size() && std::strcmp(all[k + count].key, s.key) == 0) ++count;
  std::string o = "{key: " + quoted(s.key);
  if (!s.names.empty()) {
    o += ", choices: [";
    for (size_t i = 0; i < s.names.size(); ++i) {
      if (s.names[i].number != s.names[0].number + static_cast<int>(i)) {
        std::fprintf(stderr, "gen_web_families: %s: the names are not consecutive\n", s.key);
        std::exit(1);
      }
      o += (i ? ", " : "") + quoted(s.names[i].name);
    }
    o += "], first: " + std::to_string(s.names[0].number);
    if (s.other != nullptr) o += ", other: " + quoted(s.other);
    o += ", default: " + quoted(name_of(s, s.def).c_str());
    if (s.names[0].about != nullptr) {
      o += ",\n       explain: {";
      for (size_t i = 0; i < s.names.size(); ++i)
        o += std::string(i ? ",\n                 " : "") + quoted(s.names[i].name) + ": " +
             quoted(s.names[i].about);
      o += "}";
    }
  } else {
    o += ", min: " + number(s.min) + ", max: " + number(s.max);
    if (s.real) o += ", real: true";
    if (count > 1) {
      o += ", count: " + std::to_string(count) + ", default: [";
      for (size_t i = 0; i < count; ++i) o += (i ? ", " : "") + number(all[k + i].def);
      o += "]";
    } else {
      o += ", default: " + number(s.def);
    }
  }
  if (s.under_other) o += ", underOther: true";
  k += count;
  return o + "}";
}

std::string family(const Family &f) {
  std::string o = "  " + quoted(f.name) + ": {\n    rates: " + list(f.rates_hz) +
                  ",\n    defaultFrame: " + std::to_string(f.default_frame) +
                  ", maxFrame: " + std::to_string(f.max_frame) +
                  ", frameMultiple: " + std::to_string(f.frame_multiple) + ",\n";
  for (const auto &l : f.frame_limits) {
    const Setting &s = f.settings[static_cast<size_t>(l.setting)];
    o += "    frameLimits: [{key: " + quoted(s.key) +
         ", value: " + quoted(name_of(s, l.value).c_str()) +
         ", maxFrame: " + std::to_string(l.max_frame) + "}],\n";
  }
  if (f.meter != nullptr) {
    o += "    meter: {bars: " + std::to_string(f.meter->outputs) +
         ", maximum: " + std::to_string(f.meter->maximum) +
         ", readings: " + std::to_string(f.meter->readings) +
         ", pairs: " + std::to_string(f.default_frame / 2) + ",\n      edges: [";
    for (int band = 0; band <= f.meter->outputs; ++band)
      o += (band ? ", " : "") + std::to_string(f.meter->edge_bin(band));
    o += "]},\n";
  }
  o += "    settings: [";
  for (size_t k = 0; k < f.settings.size();) o += "\n      " + setting(f.settings, k) + ",";
  return o + (f.settings.empty() ? "" : "\n    ") + "],\n  },\n";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_web_families web/families.js\n");
    return 2;
  }
  std::string o =
      "// The effect families as the library's driving layer (drive/) describes them: the\n"
      "// rates each takes, its frames and its settings (and the meter's band edges, in\n"
      "// bins of rate / 256), for the audition page (host.js).\n"
      "// Written by drive/gen_web_families.cpp; do not edit.\n\n"
      "// The rates the library has codes for; a rate's code is its index.\n"
      "export const RATES_HZ = " +
      list(ondrava::drive::kEveryRate) + ";\n\nexport const FAMILIES = {\n";
  for (size_t i = 0; const Family *f = ondrava::drive::family(i); ++i) o += family(*f);
  o += "};\n";
  std::FILE *out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(o.data(), 1, o.size(), out) != o.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "gen_web_families: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
