// ondrava-fx: the registry of effects and the option helpers of effect.h.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "effect.h"

namespace fx {
namespace {

// The vector is built on the first call, so a Registrar constructed during the static
// initialization of any other source file finds it alive, whatever order the files are initialized
// in.
std::vector<Registration> &registry() {
  static std::vector<Registration> effects;
  return effects;
}

// What the helpers' options take, and the values of options that may be
// given alone, by option. An entry names its option as well, since the
// storage of an option of a command line parsed and gone may serve another.
struct Note {
  // `name` and `description` are copies to check the option against later, and `text` is what a
  // lookup returns.
  std::string name, description, text;
};
using Notes = std::map<const CLI::Option *, Note>;
// Kept apart from implicit_values() because one option can have an entry in both: an add_ helper
// notes what it takes, and value_optional() may then note its implicit value.
Notes &takes_texts() {
  static Notes notes;
  return notes;
}
Notes &implicit_values() {
  static Notes notes;
  return notes;
}

// Assigning through the key replaces any entry left by an earlier option at the same address.
void note(Notes &notes, const CLI::Option *opt, const std::string &text) {
  notes[opt] = Note{opt->get_name(), opt->get_description(), text};
}
std::string noted_text(const Notes &notes, const CLI::Option &opt) {
  // The address finds the entry, and name and description must then still match. Changing either
  // on an option after it was noted therefore loses its text, and the result is empty, as for an
  // option never noted.
  const auto it = notes.find(&opt);
  if (it == notes.end() || it->second.name != opt.get_name() ||
      it->second.description != opt.get_description())
    return "";
  return it->second.text;
}

CLI::Option *noted(CLI::Option *opt, const std::string &takes) {
  note(takes_texts(), opt, takes);
  return opt;
}

std::string lower(std::string s) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF, which plain char can produce for bytes above 127.
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool parse_whole(const std::string &s, int &v) {
  const char *b = s.data(), *e = s.data() + s.size();
  // std::from_chars takes a leading minus but no plus, so a plus is skipped here.
  if (b != e && *b == '+') ++b;
  const auto r = std::from_chars(b, e, v);
  // The whole string must be used up: "12x" stops before the end and fails, as do an empty string,
  // a lone "+" and a number too large for int. `v` may have been written even on failure, so
  // callers must look at the result first.
  return b != e && r.ec == std::errc() && r.ptr == e;
}

bool parse_real(const std::string &s, double &v) {
  if (s.empty()) return false;
  char *end = nullptr;
  v = std::strtod(s.c_str(), &end);
  // Trailing text leaves `end` short and fails. The self-comparison turns away NaN, which would
  // otherwise slip through the range test in add_real(), where both comparisons with it are false.
  return end == s.c_str() + s.size() && v == v;
}

std::string takes(const std::string &what, const std::string &unit, const std::string &range) {
  return what + " are " + (unit.empty() ? "numbers" : unit) + " from " + range;
}

std::string whole_range(const std::string &what, const std::string &unit, int lo, int hi) {
  return what + " are whole " + (unit.empty() ? "numbers" : unit) + " from " + std::to_string(lo) +
         " to " + std::to_string(hi);
}

std::string number_text(double v) {
  std::string s = std::to_string(v);
  // std::to_string writes six decimals, so 0.5 arrives as "0.500000" and leaves as "0.5". For 20
  // the zeros go up to the point, which protects those of the whole part, and the next line drops
  // the point. Anything smaller than the sixth decimal is lost.
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Edit distance (insertions, deletions and substitutions, each costing 1) in a single row: before
// pass i, row[j] is the distance from the first i - 1 characters of `a` to the first j of `b`.
size_t distance(const std::string &a, const std::string &b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, since the next column needs the previous pass's value as
      // its diagonal.
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

}  // namespace

Registrar::Registrar(Registration r) { registry().push_back(std::move(r)); }

std::vector<Registration> registered() {
  // Sorting a copy leaves the registry in registration order, which across source files is not
  // something to rely on. Sorting by name makes the result independent of it.
  auto effects = registry();
  std::sort(effects.begin(), effects.end(),
            [](const auto &a, const auto &b) { return a.name < b.name; });
  return effects;
}

// The code is the position in kRatesHz, so reordering that array changes the codes. A rate not
// listed gives -1.
int rate_code(int hz) {
  for (size_t i = 0; i < kRatesHz.size(); ++i)
    if (kRatesHz[i] == hz) return static_cast<int>(i);
  return -1;
}

std::string rates_text(const std::vector<int> &rates_hz) {
  std::string s;
  for (size_t i = 0; i < rates_hz.size(); ++i) {
    // The last separator is "or": 32000, 44100 and 48000 become "32000, 44100 or 48000 Hz".
    if (i > 0) s += i + 1 == rates_hz.size() ? " or " : ", ";
    s += std::to_string(rates_hz[i]);
  }
  return s + " Hz";
}

std::string nearest(const std::string &word, const std::vector<std::string> &candidates) {
  const std::string w = lower(word);
  std::string best;
  // Up to five letters allow one edit and longer words two. The extra 1 makes the limit itself
  // pass the strict comparison below.
  size_t best_d = std::max<size_t>(1, std::min<size_t>(2, w.size() / 3)) + 1;
  for (const auto &c : candidates) {
    const std::string lc = lower(c);
    // A unique beginning counts as close.
    const size_t d = (w.size() >= 3 && lc.rfind(w, 0) == 0) ? 1 : distance(w, lc);
    if (d < best_d) {
      best_d = d;
      best = c;
    } else if (d == best_d && lc != lower(best)) {
      // `best_d` stays, so a third equally close candidate cannot win either; only a strictly
      // closer one can. Candidates differing only in case do not count as a tie.
      best.clear();  // two equally close: suggest neither
    }
  }
  return best;
}

CLI::Option *add_whole(CLI::App &cmd, const std::string &name, int &value, int lo, int hi,
                       const std::string &what, const std::string &unit, const std::string &help) {
  // The option is read as a string so that parsing, range and message are decided here. `value` is
  // held by reference and must outlive the parsing of `cmd`; it also supplies the default text, so
  // it must be set before this call.
  auto *opt = cmd.add_option_function<std::string>(
                     name,
                     [&value, name, lo, hi, what, unit](const std::string &s) {
                       int v = 0;
                       if (!parse_whole(s, v) || v < lo || v > hi)
                         throw CLI::ValidationError(name + " " + s + ": " +
                                                    whole_range(what, unit, lo, hi));
                       value = v;
                     },
                     help)
                  ->type_name("INT")
                  ->default_str(std::to_string(value));
  return noted(opt, "whole " + (unit.empty() ? std::string() : unit + " ") + "from " +
                        std::to_string(lo) + " to " + std::to_string(hi));
}

CLI::Option *add_wholes(CLI::App &cmd, const std::string &name, std::vector<int> &values,
                        size_t count, int lo, int hi, const std::string &what,
                        const std::string &unit, const std::string &help) {
  auto *opt = cmd.add_option_function<std::string>(
                     name,
                     [&values, name, count, lo, hi, what, unit](const std::string &s) {
                       std::vector<int> got;
                       size_t start = 0;
                       for (;;) {
                         const size_t comma = s.find(',', start);
                         // For the last item `comma` is npos, and substr cuts the huge count at
                         // the end of the string. An empty item, as in "1,,2" or after a trailing
                         // comma, fails in parse_whole().
                         const std::string item = s.substr(start, comma - start);
                         int v = 0;
                         if (!parse_whole(item, v) || v < lo || v > hi)
                           throw CLI::ValidationError(name + " " + item + ": " +
                                                      whole_range(what, unit, lo, hi));
                         got.push_back(v);
                         if (comma == std::string::npos) break;
                         start = comma + 1;
                       }
                       if (got.size() != count)
                         throw CLI::ValidationError(
                             name + " " + s + ": takes " + std::to_string(count) + " " + what +
                             " separated by commas, not " + std::to_string(got.size()));
                       // Assigned only once every item and the count have passed, so a rejected
                       // list leaves the old values untouched.
                       values = got;
                     },
                     help)
                  ->type_name("V,...");
  return noted(opt, std::to_string(count) + " " + what + ", whole " +
                        (unit.empty() ? std::string() : unit + " ") + "from " + std::to_string(lo) +
                        " to " + std::to_string(hi) + ", separated by commas");
}

CLI::Option *add_real(CLI::App &cmd, const std::string &name, double &value, double lo, double hi,
                      const std::string &what, const std::string &unit, const std::string &help) {
  auto *opt = cmd.add_option_function<std::string>(
                     name,
                     [&value, name, lo, hi, what, unit](const std::string &s) {
                       double v = 0;
                       // An infinity gets through parse_real() but fails here against finite
                       // bounds.
                       if (!parse_real(s, v) || v < lo || v > hi)
                         throw CLI::ValidationError(
                             name + " " + s + ": " +
                             takes(what, unit, number_text(lo) + " to " + number_text(hi)));
                       value = v + 0.0;  // -0 is 0
                     },
                     help)
                  ->type_name("NUMBER")
                  ->default_str(number_text(value));
  return noted(opt, number_text(lo) + " to " + number_text(hi) + (unit.empty() ? "" : " " + unit));
}

// `list` is captured by reference, as is `value`, so both must outlive the parsing of `cmd`.
CLI::Option *add_named(CLI::App &cmd, const NamedList &list, int &value, const std::string &help) {
  std::string names, current, numbered;
  for (size_t i = 0; i < list.values.size(); ++i) {
    const auto &v = list.values[i];
    names += (names.empty() ? "" : ", ") + v.name;
    numbered += (i == 0                        ? ""
                 : i + 1 == list.values.size() ? " or "
                                               : ", ") +
                v.name + " (" + std::to_string(v.number) + ")";
    // If `value` matches no entry, `current` stays empty and so does the default text shown.
    if (v.number == value) current = v.name;
  }
  auto *opt =
      cmd.add_option_function<std::string>(
             list.option,
             [&value, &list](const std::string &s) {
               int number = 0;
               const bool numeric = parse_whole(s, number);
               std::vector<std::string> candidates;
               for (const auto &v : list.values) {
                 // Input that parses as a whole number is compared with the numbers alone, other
                 // input with the names regardless of case. "+2" thus selects the entry numbered
                 // 2.
                 if (numeric ? v.number == number : lower(v.name) == lower(s)) {
                   value = v.number;
                   return;
                 }
                 candidates.push_back(v.name);
               }
               // Only a mistyped name gets a suggestion; closeness of digits would say nothing
               // about the entries.
               const std::string near = numeric ? "" : nearest(s, candidates);
               throw CLI::ValidationError(list.option + " " + s + ": not one of the " + list.title +
                                          (near.empty() ? "" : "; did you mean " + near + "?") +
                                          " (--list shows them)");
             },
             help + " (" + names + ", or their numbers; --list shows them)")
          ->type_name("NAME")
          ->default_str(current);
  return noted(opt, numbered);
}

CLI::Option *add_rate(CLI::App &cmd, const std::string &name, int &hz,
                      const std::vector<int> &rates_hz, const std::string &help) {
  auto *opt =
      cmd.add_option_function<std::string>(
             name,
             [&hz, name, rates_hz](const std::string &s) {
               int v = 0;
               // The rates are captured by value, so the caller's vector may go away after this
               // call, unlike `hz`, which receives the rate in Hz and not its rate_code().
               if (!parse_whole(s, v) ||
                   std::find(rates_hz.begin(), rates_hz.end(), v) == rates_hz.end())
                 throw CLI::ValidationError(name + " " + s + ": rates are " + rates_text(rates_hz));
               hz = v;
             },
             help + " (" + rates_text(rates_hz) + ")")
          ->type_name("HZ")
          ->default_str(std::to_string(hz));
  return noted(opt, rates_text(rates_hz));
}

std::string takes_text(const CLI::Option &opt) { return noted_text(takes_texts(), opt); }

CLI::Option *value_optional(CLI::Option *opt, const std::string &implicit) {
  note(implicit_values(), opt, implicit);
  // Read before type_name() replaces it, so "INT" becomes "[INT]". Name and description are left
  // alone, which keeps the text noted by the add_ helper valid.
  const std::string type = opt->get_type_name();
  return opt->expected(0, 1)->type_name("[" + type + "]")->default_str("");
}

std::string implicit_value(const CLI::Option &opt) { return noted_text(implicit_values(), opt); }

}  // namespace fx
