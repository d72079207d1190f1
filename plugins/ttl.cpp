// Writes the LV2 bundle's description (manifest.ttl, ondrava.ttl and
// presets.ttl) from the registered families, taking the enumerations' labels,
// the presets and the ports' help from ondrava-fx's own effects, and refuses
// (exit 1, one line per fault) a family whose description differs from its
// ondrava-fx effect: missing effect or option, other rates or frame, a range
// or default the option does not take, an enumeration whose numbers are not
// the option's list or whose labels do not cover its range.
//
// It also writes, for every plugin, a drop-in configuration of PipeWire's
// filter chain (ondrava-<effect>.conf) that offers the effect as a sink with
// every setting at its default.
//
//   ondrava-lv2-ttl BUNDLE_DIR BINARY_FILE_NAME MINOR_VERSION MICRO_VERSION LICENCE_URI
//                   PIPEWIRE_DIR
#include <algorithm>
#include <cctype>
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

// Faults are gathered instead of ending the run at the first, so one run reports them together.
// main() writes no file when there is one.
std::vector<std::string> g_faults;

void fault(const Family &f, const std::string &what) {
  g_faults.push_back(std::string("plugin ") + f.name + ": " + what);
}

// Makes a Turtle string: quotes and backslashes get a backslash before them, and a newline becomes
// a space, because a string in single double-quotes may not hold a raw line break. The text a "b"
// becomes "a \"b\"".
std::string quoted(const std::string &s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    q += c == '\n' ? ' ' : c;
  }
  return q + "\"";
}

// The result points into effects, so it holds only while that vector lives unchanged. Null means
// that no effect has the name.
const fx::Registration *effect_named(const std::vector<fx::Registration> &effects,
                                     const std::string &name) {
  for (const auto &r : effects)
    if (r.name == name) return &r;
  return nullptr;
}

// How many ports share the control's option: its count of comma-separated values.
int values_of(const Family &f, const Control &c) {
  // Compares the text of the options, not their pointers, and counts c itself. Each equalizer gain
  // gives 8, the equalizer's preset gives 1.
  return static_cast<int>(std::count_if(f.controls.begin(), f.controls.end(), [&](const auto &o) {
    return std::string(o.option) == c.option;
  }));
}

// Nine significant digits without trailing zeros: 1 gives "1", and 25000 / 32768 gives
// "0.762939453". Whole defaults are compared with the option's default as text, so they must come
// out without a decimal point.
std::string number(double v) {
  std::ostringstream s;
  s.precision(9);
  s << v;
  return s.str();
}

// Whether ondrava-fx takes `value` for the control's option, the option's
// other values at their controls' defaults.
bool tool_takes(const fx::Registration &reg, const Family &f, const Control &c, double value) {
  // Builds the option's whole value, since the tool takes a shared option only as one list. Trying
  // 7 for g2 with the other gains at 0 gives 0,0,7,0,0,0,0,0. The values follow the order of the
  // controls, and index picks the one under test.
  std::string words;
  for (const Control &o : f.controls) {
    if (std::string(o.option) != c.option) continue;
    words += (words.empty() ? "" : ",") + number(o.index == c.index ? value : o.def);
  }
  // Each value therefore goes in before its option, and the needed option goes in last to be read
  // first. Trying 5 for the bass profile gives 5, --profile, 2, --device, which is parsed as
  // --device 2 --profile 5.
  std::vector<std::string> args{words, c.option};  // CLI11 parses a reversed list
  for (const Control &o : f.controls) {
    if (c.needs != nullptr && o.option == std::string(c.needs)) {
      args.push_back(number(o.def));
      args.push_back(o.option);
    }
  }
  // A new effect and parser for each try, so that nothing from an earlier parse affects the
  // answer.
  auto effect = reg.make();
  CLI::App app;
  effect->add_options(app);
  // Any parse error counts as a refusal, whether it comes from the range, the format or a missing
  // needed option.
  try {
    app.parse(args);
    return true;
  } catch (const CLI::ParseError &) {
    return false;
  }
}

// The option's help without the list of names that the tool appends.
std::string help_of(const CLI::Option &opt) {
  // Cuts from the last " (" when the text ends in the tail, and otherwise returns it whole. A text
  // with the tail must have that " (" before it, because erase() throws when rfind() finds
  // nothing.
  std::string d = opt.get_description();
  const std::string tail = "--list shows them)";
  if (d.size() > tail.size() && d.compare(d.size() - tail.size(), tail.size(), tail) == 0)
    d.erase(d.rfind(" ("));
  return d;
}

// What one control port says in the bundle. control points into the family's own table, so a Port
// must not outlive the family.
struct Port {
  const Control *control;
  std::vector<std::pair<int, std::string>> labels;   // for an enumeration
  std::vector<std::pair<int, std::string>> presets;  // the option's names, as presets
  std::string comment;
};

// Checks a family against its effect and gathers what its ports say.
std::vector<Port> describe(const Family &f, const fx::Registration &reg) {
  // Checking goes on after a fault. The returned ports may then be incomplete, which does no harm
  // because main() drops the text when there are faults.
  auto effect = reg.make();
  CLI::App app;
  effect->add_options(app);
  const auto lists = effect->lists();
  // The order counts too: the same rates listed differently are a fault.
  if (effect->rates() != std::vector<int>(f.rates_hz.begin(), f.rates_hz.end()))
    fault(f, "rates differ from ondrava-fx " + reg.name + "'s, " + fx::rates_text(effect->rates()));
  // A meter's frame is not compared with the effect's; its readings are checked below instead.
  if (f.measure == nullptr && f.frame != effect->default_frame())
    fault(f, "frame " + std::to_string(f.frame) + ", ondrava-fx " + reg.name + "'s is " +
                 std::to_string(effect->default_frame()));
  // A frame counts the samples of both channels, so an odd length would split a pair: 2048 samples
  // are 1024 pairs.
  if (f.frame <= 0 || f.frame % 2 != 0) fault(f, "a frame must be a positive even length");
  if (ondrava::plugin::port_count(f) > ondrava::plugin::kMaxPorts)
    fault(f, "more ports than the adapter makes room for");
  if (f.measure != nullptr) {
    // Testing for zero readings first keeps the remainder and the division from dividing by zero.
    // The frame is halved because the share is counted in pairs.
    for (int hz : f.rates_hz)
      if (f.readings <= 0 || hz % f.readings != 0 || hz / f.readings < f.frame / 2)
        fault(f, "a meter's readings must each have a whole share of at least a frame at " +
                     std::to_string(hz) + " Hz");
  }

  std::vector<Port> ports;
  std::set<std::string> symbols;
  for (const Control &c : f.controls) {
    const std::string where = std::string("port ") + c.symbol + ": ";
    if (!symbols.insert(c.symbol).second) fault(f, where + "symbol used twice");
    // tool_takes() also relies on this, as it fills in the other values of a shared option from
    // their defaults.
    if (c.min > c.def || c.def > c.max) fault(f, where + "default outside its range");
    Port port{&c, {}, {}, c.comment ? c.comment : ""};
    const CLI::Option *opt = app.get_option_no_throw(c.option);
    // The rest of the loop reads opt, so a port without its option is left out here.
    if (opt == nullptr) {
      fault(f, where + "ondrava-fx " + reg.name + " has no option " + c.option);
      continue;
    }
    // The control's own comment wins; the option's help only fills the gap.
    if (port.comment.empty()) port.comment = help_of(*opt);
    const int count = values_of(f, c);
    if (c.named) {
      const auto list = std::find_if(lists.begin(), lists.end(),
                                     [&](const auto &l) { return l.option == c.option; });
      if (list == lists.end()) {
        fault(f, where + std::string(c.option) + " takes no names");
        continue;
      }
      // Keyed by number, so the labels come out in rising order however the option lists them.
      std::map<int, std::string> by_number;
      for (const auto &v : list->values) by_number[v.number] = v.name;
      const int lo = static_cast<int>(c.min), hi = static_cast<int>(c.max);
      // The extra label takes the top of the range, and emplace() fails if the option already has
      // that number. With the bass preset's range of 1 to 3, "device" goes in at 3, so the
      // option's list must supply 1 and 2.
      if (c.extra_label != nullptr && !by_number.emplace(hi, c.extra_label).second)
        fault(f, where + "the extra label's value is in the option's list");
      const std::string def_name = opt->get_default_str();
      // Keys are unique, so the right count with the right first and last numbers proves that
      // there are no gaps: 1 to 3 needs three entries starting at 1 and ending at 3. While hi is
      // not below lo, the size test also keeps begin() from being read on an empty map.
      const bool covers = by_number.size() == static_cast<size_t>(hi - lo + 1) &&
                          by_number.begin()->first == lo && by_number.rbegin()->first == hi;
      if (!covers)
        fault(f, where + "range " + number(c.min) + ".." + number(c.max) +
                     " is not the numbers of " + c.option + "'s list");
      const int def = static_cast<int>(c.def);
      // A named option's default is a name, so the number is looked up first. count() comes before
      // the brackets, which would add an empty entry for an unknown number.
      if (by_number.count(def) == 0 || by_number[def] != def_name)
        fault(f, where + "default differs from " + c.option + "'s, " + def_name);
      port.labels.assign(by_number.begin(), by_number.end());
      // Taken from the option's list and not from by_number, so the extra label makes no preset:
      // the bass's "device" and the equalizer's "user" get none.
      if (c.presets)
        for (const auto &v : list->values) port.presets.emplace_back(v.number, v.name);
    } else {
      if (c.presets) fault(f, where + "presets come from an option's names");
      if (!c.labels.empty()) {
        // One label for each whole step, ends included: a range of 0 to 2 needs three. A real
        // control has values between the steps, so it may not have labels.
        if (c.real || c.labels.size() != static_cast<size_t>(c.max - c.min + 1))
          fault(f, where + "labels must name every whole value of the range");
        for (size_t k = 0; k < c.labels.size(); ++k)
          port.labels.emplace_back(static_cast<int>(c.min) + static_cast<int>(k), c.labels[k]);
      }
      // Probes the option by parsing: both ends must be taken, and one step beyond each must be
      // refused. For the bass gain, 0 and 1 must pass while -1 and 2 must fail. Values in between
      // are not tried.
      const bool range_ok = tool_takes(reg, f, c, c.min) && tool_takes(reg, f, c, c.max) &&
                            !tool_takes(reg, f, c, c.min - 1) && !tool_takes(reg, f, c, c.max + 1);
      if (!range_ok)
        fault(f, where + "ondrava-fx takes another range than " + number(c.min) + ".." +
                     number(c.max) + " for " + c.option);
      const std::string def = opt->get_default_str();
      // A real default is compared with a small tolerance, as its text may be rounded. The empty
      // test comes first because stod() throws on empty text.
      const bool def_ok =
          c.real ? !def.empty() && std::abs(std::stod(def) - c.def) < 1e-6 : def == number(c.def);
      // The default of a shared option is the text of the whole list, which cannot be compared
      // with one control's value, so the check is for options with a single port.
      if (count == 1 && !def_ok)
        fault(f, where + "default " + number(c.def) + ", " + c.option + "'s is " + def);
    }
    ports.push_back(port);
  }
  return ports;
}

// Gives the plugin's URI in angle brackets, ready for Turtle; part, such as "#in", is added inside
// them.
std::string uri(const Family &f, const std::string &part = "") {
  return std::string("<") + ondrava::plugin::kUriBase + f.name + part + ">";
}

// Kept as text because the command line's words go into the Turtle unchanged.
struct Versions {
  std::string minor, micro, licence;
};

void write_plugin(std::ostream &o, const Family &f, const fx::Registration &reg,
                  const std::vector<Port> &ports, const Versions &v) {
  const int pairs = f.frame / 2;
  const auto latency = ondrava::plugin::latency_of(f);
  // An LV2 host connects ports by index, and a port's index is the number of blocks before it. The
  // order of the calls below is thus the plugin's port order: audio 0 to 3, controls from 4, then
  // enabled, the meters and latency.
  std::vector<std::string> blocks;  // one per port, in index order
  // Starts a block and leaves its last statement open, so what callers append begins with " ;".
  // The pointer must be used before the next call, because push_back() may move the strings.
  const auto port = [&](const char *kind, const char *symbol, const std::string &name) {
    std::ostringstream b;
    b << "        a " << kind << " ;\n        lv2:index " << blocks.size() << " ;\n"
      << "        lv2:symbol \"" << symbol << "\" ;\n        lv2:name " << quoted(name);
    blocks.push_back(b.str());
    return &blocks.back();
  };
  // Adds the stereo group and the side to an audio port, so that a host can pair left with right.
  const auto audio = [&](const char *kind, const char *symbol, const char *name, const char *group,
                         const char *side) {
    *port(kind, symbol, name) += std::string(" ;\n        pg:group ") + uri(f, group) +
                                 " ;\n        lv2:designation pg:" + side;
  };
  audio("lv2:AudioPort, lv2:InputPort", "in_l", "Left in", "#in", "left");
  audio("lv2:AudioPort, lv2:InputPort", "in_r", "Right in", "#in", "right");
  audio("lv2:AudioPort, lv2:OutputPort", "out_l", "Left out", "#out", "left");
  audio("lv2:AudioPort, lv2:OutputPort", "out_r", "Right out", "#out", "right");
  for (const Port &p : ports) {
    const Control &c = *p.control;
    std::ostringstream b;
    b << " ;\n        lv2:default " << number(c.def) << " ;\n        lv2:minimum " << number(c.min)
      << " ;\n        lv2:maximum " << number(c.max);
    // Without the integer property a host could offer fractions. A port with labels is an
    // enumeration as well, and its scale points follow below.
    if (!c.real)
      b << " ;\n        lv2:portProperty lv2:integer"
        << (p.labels.empty() ? "" : ", lv2:enumeration");
    if (c.unit != nullptr) b << " ;\n        units:unit units:" << c.unit;
    // The first label opens the lv2:scalePoint list and the later ones join it with commas.
    for (size_t k = 0; k < p.labels.size(); ++k)
      b << (k == 0 ? " ;\n        lv2:scalePoint " : " , ") << "[ rdfs:label "
        << quoted(p.labels[k].second) << " ; rdf:value " << p.labels[k].first << " ]";
    b << " ;\n        rdfs:comment " << quoted(p.comment);
    *port("lv2:ControlPort, lv2:InputPort", c.symbol, c.name) += b.str();
  }
  *port("lv2:ControlPort, lv2:InputPort", "enabled", "Enabled") +=
      // Not lv2:toggled: GStreamer's wrapper would make it a switch that starts off.
      " ;\n        lv2:designation lv2:enabled ;\n"
      "        lv2:portProperty lv2:integer, lv2:enumeration ;\n"
      "        lv2:default 1 ;\n        lv2:minimum 0 ;\n        lv2:maximum 1 ;\n"
      "        lv2:scalePoint [ rdfs:label \"off\" ; rdf:value 0 ] , "
      "[ rdfs:label \"on\" ; rdf:value 1 ] ;\n"
      "        rdfs:comment " +
      quoted(f.measure != nullptr
                 ? "off: the meters read 0"
                 : "off: the input, delayed by the latency like the effect, so that switching "
                   "keeps time (with a fade of " +
                       std::to_string(ondrava::plugin::kFadePairs) +
                       " sample pairs); the effect runs on meanwhile");
  // Meters are output ports, so they have a range but no default.
  for (const auto &m : f.meters)
    *port("lv2:ControlPort, lv2:OutputPort", m.symbol, m.name) +=
        " ;\n        lv2:minimum " + std::to_string(m.min) + " ;\n        lv2:maximum " +
        std::to_string(m.max) + " ;\n        lv2:portProperty lv2:integer";
  *port("lv2:ControlPort, lv2:OutputPort", "latency", "Latency") +=
      " ;\n        lv2:designation lv2:latency ;\n"
      "        lv2:portProperty lv2:reportsLatency, lv2:integer ;\n"
      "        lv2:minimum 0 ;\n        lv2:maximum " +
      std::to_string(latency) + " ;\n        units:unit units:frame";

  std::string classes = "lv2:Plugin, doap:Project";  // doap:maintainer's domain
  // lv2_class may hold several names parted by spaces, and each becomes a class of its own:
  // "FilterPlugin" adds ", lv2:FilterPlugin".
  std::istringstream words(f.lv2_class);
  for (std::string w; words >> w;) classes += ", lv2:" + w;
  // Without a description of its own, the plugin takes the effect's, with a capital first letter
  // and a full stop. That text must not be empty, as substr(1) would throw. The cast to unsigned
  // char is needed because toupper() is undefined for other negative values.
  const std::string what =
      f.description != nullptr
          ? f.description
          : std::string(1, static_cast<char>(
                               std::toupper(static_cast<unsigned char>(reg.description[0])))) +
                reg.description.substr(1) + ".";
  // The two port groups are described first, and the plugin then names them as its main input and
  // output. A meter's comment leaves out the sentence on matching output and delay, because its
  // audio passes at once.
  o << "\n"
    << uri(f, "#in") << "\n    a pg:StereoGroup, pg:InputGroup ;\n    lv2:symbol \"in\" ;\n"
    << "    rdfs:label \"Input\" .\n\n"
    << uri(f, "#out") << "\n    a pg:StereoGroup, pg:OutputGroup ;\n    lv2:symbol \"out\" ;\n"
    << "    rdfs:label \"Output\" ;\n    pg:source " << uri(f, "#in") << " .\n\n"
    << uri(f) << "\n    a " << classes << " ;\n"
    << "    doap:name " << quoted(f.title) << " ;\n"
    << "    doap:license <" << v.licence << "> ;\n"
    << "    doap:maintainer [ a foaf:Person ; foaf:name \"Ondrava maintainers\" ] ;\n"
    << "    lv2:minorVersion " << v.minor << " ;\n    lv2:microVersion " << v.micro << " ;\n"
    << "    rdfs:comment "
    << quoted(what + " " +
              (f.measure != nullptr
                   ? std::string()
                   : "Gives the output of ondrava-fx " + reg.name +
                         " with the same settings, bit for bit, " + std::to_string(pairs) +
                         " sample pairs later (one frame of the module)."))
    << " ;\n"
    << "    pg:mainInput " << uri(f, "#in") << " ;\n    pg:mainOutput " << uri(f, "#out") << " ;\n"
    << "    lv2:optionalFeature lv2:hardRTCapable, log:log, urid:map ;\n"
    << "    lv2:port [\n";
  // Closes one port and opens the next between blocks, so the first has nothing before it and the
  // last is closed after the loop.
  for (size_t k = 0; k < blocks.size(); ++k) o << (k ? "\n    ] , [\n" : "") << blocks[k];
  o << "\n    ] .\n";
}

// A preset's URI: the plugin's, #, and the name.
std::string preset_uri(const Family &f, const std::string &name) { return uri(f, "#" + name); }

// Each preset goes into two files under the same URI: a short entry in the manifest, from which a
// host finds it, and the label and value in presets.ttl. A preset sets just the port it came from
// and leaves the other settings alone.
void write_presets(std::ostream &manifest, std::ostream &presets, const Family &f,
                   const std::vector<Port> &ports) {
  for (const Port &p : ports)
    for (const auto &[value, name] : p.presets) {
      manifest << "\n"
               << preset_uri(f, name) << "\n    a pset:Preset ;\n    lv2:appliesTo " << uri(f)
               << " ;\n    rdfs:seeAlso <presets.ttl> .\n";
      presets << "\n"
              << preset_uri(f, name) << "\n    a pset:Preset ;\n    lv2:appliesTo " << uri(f)
              << " ;\n    rdfs:label " << quoted(name)
              << " ;\n    lv2:port [\n        lv2:symbol \"" << p.control->symbol
              << "\" ;\n        pset:value " << value << "\n    ] .\n";
    }
}

// A PipeWire filter-chain sink running the plugin over the LV2 host, at
// 48000 Hz (PipeWire resamples around it at other rates).
void write_pipewire(std::ostream &o, const Family &f) {
  // Used both as the sink's node.name and in the pw-cli line of the header, which must agree for
  // that command to find the node.
  const std::string node = std::string("ondrava-") + f.name;
  o << "# " << f.title
    << " as a PipeWire sink: copy this file to ~/.config/pipewire/pipewire.conf.d/\n"
    << "# (or /etc/pipewire/pipewire.conf.d/) and restart PipeWire; then choose \"" << f.title
    << "\"\n"
    << "# as the output. What is played there comes out, processed, on the default output.\n"
    << "# Settings live: pw-cli set-param " << node << " Props '{ params = [ \"" << f.name
    << ":SYMBOL\" VALUE ] }'\n"
    << "# (lv2info " << ondrava::plugin::kUriBase << f.name << " lists them).\n"
    << "context.modules = [\n"
    << "    { name = libpipewire-module-filter-chain\n"
    << "        flags = [ nofail ]\n"
    << "        args = {\n"
    << "            node.description = \"" << f.title << "\"\n"
    << "            media.name       = \"" << f.title << "\"\n"
    << "            audio.rate       = 48000\n"
    << "            audio.channels   = 2\n"
    << "            audio.position   = [ FL FR ]\n"
    << "            filter.graph = {\n"
    << "                nodes = [\n"
    << "                    {\n"
    << "                        type   = lv2\n"
    << "                        name   = " << f.name << "\n"
    << "                        plugin = \"" << ondrava::plugin::kUriBase << f.name << "\"\n"
    << "                        control = {";
  // Control ports are named by symbol, as in the bundle. For the 3D sound this writes "mode" = 1
  // "output" = 1.
  for (const Control &c : f.controls) o << " \"" << c.symbol << "\" = " << number(c.def);
  // The space before the brace is only for a filled list; a family without controls gets {}.
  o << (f.controls.empty() ? "" : " ") << "}\n"
    << "                    }\n"
    << "                ]\n"
    << "            }\n"
    << "            capture.props = {\n"
    << "                node.name   = \"" << node << "\"\n"
    << "                media.class = Audio/Sink\n"
    << "            }\n"
    << "            playback.props = {\n"
    << "                node.name    = \"" << node << ".output\"\n"
    << "                node.passive = true\n"
    << "            }\n"
    << "        }\n"
    << "    }\n"
    << "]\n";
}

// A prefix must be declared here before write_plugin() may use it, or a Turtle parser rejects the
// whole of ondrava.ttl.
const char *const kPrefixes =
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix log:   <http://lv2plug.in/ns/ext/log#> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n";
// Heads both manifest.ttl and presets.ttl, so it must cover the prefixes used in either.
const char *const kPresetPrefixes =
    "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";

}  // namespace

int main(int argc, char **argv) {
  // The program's name and six arguments make 7.
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: %s BUNDLE_DIR BINARY_FILE_NAME MINOR_VERSION MICRO_VERSION LICENCE_URI "
                 "PIPEWIRE_DIR\n",
                 argv[0]);
    return 2;
  }
  const std::string pipewire_dir = argv[6];
  // Texts wait here until every family has been checked, so a fault leaves the files of an earlier
  // run untouched.
  std::vector<std::pair<std::string, std::string>> files;  // path, text
  const std::string dir = argv[1], binary = argv[2];
  const Versions versions{argv[3], argv[4], argv[5]};
  const auto effects = fx::registered();
  std::ostringstream manifest, plugins, presets;
  manifest << kPresetPrefixes;
  plugins << kPrefixes;
  presets << kPresetPrefixes;
  std::set<unsigned long> ladspa_ids;
  size_t count = 0;
  // family() gives null after the last one, which ends the loop. count rises after a continue too,
  // so at the end it is the number of families, faulty ones included.
  for (const Family *f; (f = ondrava::plugin::family(count)) != nullptr; ++count) {
    const fx::Registration *reg = effect_named(effects, f->name);
    // Without an effect there is nothing to compare with or take help from, so the family is
    // skipped.
    if (reg == nullptr) {
      fault(*f, "ondrava-fx has no effect of this name");
      continue;
    }
    // The set spans the whole loop, so an id is compared with those of the families before it.
    if (!ladspa_ids.insert(f->ladspa_id).second) fault(*f, "LADSPA id used twice");
    const auto ports = describe(*f, *reg);
    manifest << "\n"
             << uri(*f) << "\n    a lv2:Plugin ;\n    lv2:binary <" << binary
             << "> ;\n    rdfs:seeAlso <ondrava.ttl> .\n";
    // Written even when describe() found faults; the text is then thrown away below.
    write_plugin(plugins, *f, *reg, ports, versions);
    write_presets(manifest, presets, *f, ports);
    std::ostringstream conf;
    write_pipewire(conf, *f);
    files.emplace_back(pipewire_dir + "/ondrava-" + f->name + ".conf", conf.str());
  }
  // An exactly full table is refused as well, so the build passes only while at least one place is
  // free.
  if (count >= ondrava::plugin::kMaxFamilies)
    g_faults.push_back("as many families as the adapter makes room for: raise kMaxFamilies");
  for (const auto &f : g_faults) std::fprintf(stderr, "ondrava-lv2-ttl: %s\n", f.c_str());
  if (!g_faults.empty()) return 1;
  // These three gather all the families, so they are added after the loop, while each PipeWire
  // file was added for its own family.
  files.emplace_back(dir + "/manifest.ttl", manifest.str());
  files.emplace_back(dir + "/ondrava.ttl", plugins.str());
  files.emplace_back(dir + "/presets.ttl", presets.str());
  for (const auto &[path, text] : files) {
    std::ofstream out(path);
    out << text;
    // One test covers a failed open as well as a failed write, since either leaves the stream in
    // error and flush() reports it. The directories must already exist, as ofstream does not
    // create them. Files written before the failure stay.
    if (!out.flush()) {
      std::fprintf(stderr, "ondrava-lv2-ttl: %s: cannot write\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
