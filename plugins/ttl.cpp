// Writes the LV2 bundle's description (manifest.ttl and ondrava.ttl) from the
// registered families, taking the enumerations' labels and the ports' help
// from ondrava-fx's own effects, and refuses (exit 1, one line per fault) a
// family whose description differs from its ondrava-fx effect: missing
// effect or option, other rates or frame, a range or default the option does
// not take, an enumeration whose numbers are not the option's list.
//
//   ondrava-lv2-ttl BUNDLE_DIR BINARY_FILE_NAME
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "adapter.h"
#include "effect.h"

namespace {

using ondrava::plugin::Control;
using ondrava::plugin::Family;

std::vector<std::string> g_faults;

void fault(const Family &f, const std::string &what) {
  g_faults.push_back(std::string("plugin ") + f.name + ": " + what);
}

std::string quoted(const std::string &s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    q += c == '\n' ? ' ' : c;
  }
  return q + "\"";
}

const fx::Registration *effect_named(const std::vector<fx::Registration> &effects,
                                     const std::string &name) {
  for (const auto &r : effects)
    if (r.name == name) return &r;
  return nullptr;
}

// How many ports share the control's option: its count of comma-separated values.
int values_of(const Family &f, const Control &c) {
  return static_cast<int>(std::count_if(f.controls.begin(), f.controls.end(), [&](const auto &o) {
    return std::string(o.option) == c.option;
  }));
}

std::string number(double v) {
  std::ostringstream s;
  s.precision(9);
  s << v;
  return s.str();
}

// Whether ondrava-fx takes `value` for the control's option, the option's
// other values at their controls' defaults.
bool tool_takes(const fx::Registration &reg, const Family &f, const Control &c, double value) {
  std::string words;
  for (const Control &o : f.controls) {
    if (std::string(o.option) != c.option) continue;
    words += (words.empty() ? "" : ",") + number(o.index == c.index ? value : o.def);
  }
  std::vector<std::string> args{words, c.option};  // CLI11 parses a reversed list
  for (const Control &o : f.controls) {
    if (c.needs != nullptr && o.option == std::string(c.needs)) {
      args.push_back(number(o.def));
      args.push_back(o.option);
    }
  }
  auto effect = reg.make();
  CLI::App app;
  effect->add_options(app);
  try {
    app.parse(args);
    return true;
  } catch (const CLI::ParseError &) {
    return false;
  }
}

// The option's help without the list of names that the tool appends.
std::string help_of(const CLI::Option &opt) {
  std::string d = opt.get_description();
  const std::string tail = "--list shows them)";
  if (d.size() > tail.size() && d.compare(d.size() - tail.size(), tail.size(), tail) == 0)
    d.erase(d.rfind(" ("));
  return d;
}

struct Port {
  const Control *control;
  std::vector<std::pair<int, std::string>> labels;  // for an enumeration
  std::string comment;
};

// Checks a family against its effect and gathers what its ports say.
std::vector<Port> describe(const Family &f, const fx::Registration &reg) {
  auto effect = reg.make();
  CLI::App app;
  effect->add_options(app);
  const auto lists = effect->lists();
  if (effect->rates() != std::vector<int>(f.rates_hz.begin(), f.rates_hz.end()))
    fault(f, "rates differ from ondrava-fx " + reg.name + "'s, " + fx::rates_text(effect->rates()));
  if (f.measure == nullptr && f.frame != effect->default_frame())
    fault(f, "frame " + std::to_string(f.frame) + ", ondrava-fx " + reg.name + "'s is " +
                 std::to_string(effect->default_frame()));
  if (f.frame <= 0 || f.frame % 2 != 0) fault(f, "a frame must be a positive even length");
  if (ondrava::plugin::port_count(f) > ondrava::plugin::kMaxPorts)
    fault(f, "more ports than the adapter makes room for");

  std::vector<Port> ports;
  std::set<std::string> symbols;
  for (const Control &c : f.controls) {
    const std::string where = std::string("port ") + c.symbol + ": ";
    if (!symbols.insert(c.symbol).second) fault(f, where + "symbol used twice");
    if (c.min > c.def || c.def > c.max) fault(f, where + "default outside its range");
    Port port{&c, {}, c.comment ? c.comment : ""};
    const CLI::Option *opt = app.get_option_no_throw(c.option);
    if (opt == nullptr) {
      fault(f, where + "ondrava-fx " + reg.name + " has no option " + c.option);
      continue;
    }
    if (port.comment.empty()) port.comment = help_of(*opt);
    const int count = values_of(f, c);
    if (c.named) {
      const auto list = std::find_if(lists.begin(), lists.end(),
                                     [&](const auto &l) { return l.option == c.option; });
      if (list == lists.end()) {
        fault(f, where + std::string(c.option) + " takes no names");
        continue;
      }
      std::map<int, std::string> by_number;
      for (const auto &v : list->values) by_number[v.number] = v.name;
      const int lo = static_cast<int>(c.min), hi = static_cast<int>(c.max);
      if (c.extra_label != nullptr && !by_number.emplace(hi, c.extra_label).second)
        fault(f, where + "the extra label's value is in the option's list");
      const std::string def_name = opt->get_default_str();
      const bool covers = by_number.size() == static_cast<size_t>(hi - lo + 1) &&
                          by_number.begin()->first == lo && by_number.rbegin()->first == hi;
      if (!covers)
        fault(f, where + "range " + number(c.min) + ".." + number(c.max) +
                     " is not the numbers of " + c.option + "'s list");
      const int def = static_cast<int>(c.def);
      if (by_number.count(def) == 0 || by_number[def] != def_name)
        fault(f, where + "default differs from " + c.option + "'s, " + def_name);
      port.labels.assign(by_number.begin(), by_number.end());
    } else {
      const bool range_ok = tool_takes(reg, f, c, c.min) && tool_takes(reg, f, c, c.max) &&
                            !tool_takes(reg, f, c, c.min - 1) && !tool_takes(reg, f, c, c.max + 1);
      if (!range_ok)
        fault(f, where + "ondrava-fx takes another range than " + number(c.min) + ".." +
                     number(c.max) + " for " + c.option);
      const std::string def = opt->get_default_str();
      const bool def_ok =
          c.real ? !def.empty() && std::abs(std::stod(def) - c.def) < 1e-6 : def == number(c.def);
      if (count == 1 && !def_ok)
        fault(f, where + "default " + number(c.def) + ", " + c.option + "'s is " + def);
    }
    ports.push_back(port);
  }
  return ports;
}

std::string uri(const Family &f) {
  return std::string("<") + ondrava::plugin::kUriBase + f.name + ">";
}

void write_plugin(std::ostream &o, const Family &f, const fx::Registration &reg,
                  const std::vector<Port> &ports) {
  const int pairs = f.frame / 2, latency = f.measure != nullptr ? 0 : pairs;
  std::vector<std::string> blocks;  // one per port, in index order
  const auto port = [&](const char *kind, const char *symbol, const std::string &name) {
    std::ostringstream b;
    b << "        a " << kind << " ;\n        lv2:index " << blocks.size() << " ;\n"
      << "        lv2:symbol \"" << symbol << "\" ;\n        lv2:name " << quoted(name);
    blocks.push_back(b.str());
    return &blocks.back();
  };
  port("lv2:AudioPort, lv2:InputPort", "in_l", "Left in");
  port("lv2:AudioPort, lv2:InputPort", "in_r", "Right in");
  port("lv2:AudioPort, lv2:OutputPort", "out_l", "Left out");
  port("lv2:AudioPort, lv2:OutputPort", "out_r", "Right out");
  for (const Port &p : ports) {
    const Control &c = *p.control;
    std::ostringstream b;
    b << " ;\n        lv2:default " << number(c.def) << " ;\n        lv2:minimum " << number(c.min)
      << " ;\n        lv2:maximum " << number(c.max);
    if (!c.real)
      b << " ;\n        lv2:portProperty lv2:integer" << (c.named ? ", lv2:enumeration" : "");
    if (c.unit != nullptr) b << " ;\n        units:unit units:" << c.unit;
    for (size_t k = 0; k < p.labels.size(); ++k)
      b << (k == 0 ? " ;\n        lv2:scalePoint " : " , ") << "[ rdfs:label "
        << quoted(p.labels[k].second) << " ; rdf:value " << p.labels[k].first << " ]";
    b << " ;\n        rdfs:comment " << quoted(p.comment);
    *port("lv2:ControlPort, lv2:InputPort", c.symbol, c.name) += b.str();
  }
  for (const auto &m : f.meters)
    *port("lv2:ControlPort, lv2:OutputPort", m.symbol, m.name) +=
        " ;\n        lv2:minimum " + std::to_string(m.min) + " ;\n        lv2:maximum " +
        std::to_string(m.max) + " ;\n        lv2:portProperty lv2:integer";
  *port("lv2:ControlPort, lv2:OutputPort", "latency", "Latency") +=
      " ;\n        lv2:designation lv2:latency ;\n"
      "        lv2:portProperty lv2:reportsLatency, lv2:integer ;\n"
      "        lv2:minimum 0 ;\n        lv2:maximum " +
      std::to_string(latency) + " ;\n        units:unit units:frame";

  o << "\n"
    << uri(f) << "\n    a lv2:Plugin, lv2:" << f.lv2_class << " ;\n"
    << "    doap:name " << quoted(f.title) << " ;\n"
    << "    rdfs:comment "
    << quoted(reg.description + ". " +
              (f.measure != nullptr
                   ? "The audio passes through unchanged; the meters follow it every " +
                         std::to_string(pairs) + " sample pairs."
                   : "Gives the output of ondrava-fx " + reg.name +
                         " with the same settings, bit for bit, " + std::to_string(pairs) +
                         " sample pairs later (one frame of the module)."))
    << " ;\n"
    << "    lv2:optionalFeature lv2:hardRTCapable, log:log, urid:map ;\n"
    << "    lv2:port [\n";
  for (size_t k = 0; k < blocks.size(); ++k) o << (k ? "\n    ] , [\n" : "") << blocks[k];
  o << "\n    ] .\n";
}

const char *const kPrefixes =
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix log:   <http://lv2plug.in/ns/ext/log#> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n";

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s BUNDLE_DIR BINARY_FILE_NAME\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1], binary = argv[2];
  const auto effects = fx::registered();
  std::ostringstream manifest, plugins;
  manifest << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
           << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
  plugins << kPrefixes;
  std::set<unsigned long> ladspa_ids;
  size_t count = 0;
  for (const Family *f; (f = ondrava::plugin::family(count)) != nullptr; ++count) {
    const fx::Registration *reg = effect_named(effects, f->name);
    if (reg == nullptr) {
      fault(*f, "ondrava-fx has no effect of this name");
      continue;
    }
    if (!ladspa_ids.insert(f->ladspa_id).second) fault(*f, "LADSPA id used twice");
    const auto ports = describe(*f, *reg);
    manifest << "\n"
             << uri(*f) << "\n    a lv2:Plugin ;\n    lv2:binary <" << binary
             << "> ;\n    rdfs:seeAlso <ondrava.ttl> .\n";
    write_plugin(plugins, *f, *reg, ports);
  }
  if (count >= ondrava::plugin::kMaxFamilies)
    g_faults.push_back("as many families as the adapter makes room for: raise kMaxFamilies");
  for (const auto &f : g_faults) std::fprintf(stderr, "ondrava-lv2-ttl: %s\n", f.c_str());
  if (!g_faults.empty()) return 1;
  for (const auto &[name, text] :
       {std::pair{"manifest.ttl", manifest.str()}, std::pair{"ondrava.ttl", plugins.str()}}) {
    std::ofstream out(dir + "/" + name);
    out << text;
    if (!out.flush()) {
      std::fprintf(stderr, "ondrava-lv2-ttl: %s/%s: cannot write\n", dir.c_str(), name);
      return 1;
    }
  }
  return 0;
}
