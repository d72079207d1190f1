// ondrava-fx: runs the library's effects over audio files the way a host
// would, one Exe call per frame, to audition them.
//
//   ondrava-fx [-q] [-j N] EFFECT [options] IN OUT
//   ondrava-fx [-q] [-j N] EFFECT [options] IN... --output-dir DIR
//   ondrava-fx [-q] EFFECT [options] + EFFECT [options] ... IN OUT
//   ondrava-fx EFFECT --list | list | info FILE | demo [--out-dir DIR] ...
//
// The command line is read here; running chains over files is run.h's,
// reading and writing files audio_io.h's, and the effects are fx_*.cpp.
// Requested output (tables, lists, info) goes to standard output; the
// summary, progress, warnings and errors go to standard error, so that
// standard output can carry the audio ("-").
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_io.h"
#include "demo_signal.h"
#include "effect.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;
using fx::UsageError;

// Exit codes besides 0: processing covers failures while files are read or run and demos that
// failed to render, usage covers a command line that was refused. The catch clauses at the end of
// main decide which one applies.
constexpr int kExitProcessing = 1;
constexpr int kExitUsage = 2;
constexpr int kMaxJobs = 256;

// The gap goes in only once something has been written, so {"a", "b"} with ", " gives "a, b" and
// an empty list gives an empty string.
std::string join(const std::vector<std::string> &words, const std::string &gap = " ") {
  std::string s;
  for (const auto &w : words) s += (s.empty() ? "" : gap) + w;
  return s;
}

// A lone "-" (standard input or output), a lone "--" and negative numbers such as -6 are not
// options; -q and --rate are. The cast to unsigned char is needed because isalpha is undefined for
// negative char values.
bool is_option_word(const std::string &w) {
  if (w.size() < 2 || w[0] != '-') return false;
  return w[1] == '-' ? w.size() > 2 : std::isalpha(static_cast<unsigned char>(w[1])) != 0;
}

// True only if strtod consumes the whole word, so "12s" fails. It also lets through what else
// strtod reads, such as 1e3, inf and nan, so a caller that needs a range has to test for it.
bool is_number(const std::string &w) {
  char *end = nullptr;
  std::strtod(w.c_str(), &end);
  return !w.empty() && end == w.c_str() + w.size();
}

// strtol alone would skip leading blanks, and the character test refuses them: "+48" passes, " 48"
// and "48k" do not. A number too big for long comes back as LONG_MAX or LONG_MIN with a true
// result, and v may be written even when the result is false.
bool parse_whole(const std::string &s, long &v) {
  if (s.empty()) return false;
  char *end = nullptr;
  v = std::strtol(s.c_str(), &end, 10);
  return end == s.c_str() + s.size() && s.find_first_not_of("+-0123456789") == std::string::npos;
}

// CLI11 keeps the names without their dashes. They are put back because the mistyped word is
// compared as typed, dashes included.
std::vector<std::string> option_names(const CLI::App &cmd) {
  std::vector<std::string> names;
  for (const CLI::Option *o : cmd.get_options()) {
    for (const auto &n : o->get_lnames()) names.push_back("--" + n);
    for (const auto &n : o->get_snames()) names.push_back("-" + n);
  }
  return names;
}

// A help text's usage lines of our own.
class Usage : public CLI::Formatter {
 public:
  explicit Usage(std::string lines) : lines_(std::move(lines)) {}
  // Replaces the usage line CLI11 would build from the options; the rest of the help text stays
  // CLI11's.
  std::string make_usage(const CLI::App *, std::string) const override {
    return "Usage: " + lines_ + "\n";
  }

 private:
  // Only the first line gets "Usage: " in front, so any further lines must bring their own
  // indentation.
  std::string lines_;
};

// Checks a command's words before CLI11 sees them: an unknown option is
// refused with the nearest known one, and an option whose value may be left
// out takes the next word only if it is a number, so that `reverb --tail
// in.wav out.wav` keeps its files.
std::vector<std::string> prepare_args(const CLI::App &cmd, std::vector<std::string> words,
                                      const std::string &help_hint) {
  for (size_t k = 0; k < words.size(); ++k) {
    // Everything after "--" is a plain argument, so a file name that starts with a dash is left
    // alone from here on.
    if (words[k] == "--") break;
    if (!is_option_word(words[k])) continue;
    // For --tail=2 the name is --tail; without an equals sign find returns npos and substr keeps
    // the whole word.
    const std::string name = words[k].substr(0, words[k].find('='));
    const CLI::Option *opt = cmd.get_option_no_throw(name);
    if (opt == nullptr) {
      const std::string near = fx::nearest(name, option_names(cmd));
      throw UsageError("unknown option " + name +
                       (near.empty() ? "" : "; did you mean " + near + "?") + " (see " + help_hint +
                       ")");
    }
    // An empty text means the option has no value to fall back on, and the word stays as it is.
    const std::string implicit = fx::implicit_value(*opt);
    // The name equals the whole word only when no =value was attached. The value is then glued on
    // with an equals sign, so CLI11 cannot take the next word for it; --tail 2 in.wav stays as
    // typed. The size test comes first because the option may be the last word.
    if (!implicit.empty() && name == words[k] &&
        (k + 1 >= words.size() || !is_number(words[k + 1])))
      words[k] = name + "=" + implicit;
  }
  return words;
}

// Parses `words` (without the command's name) into `cmd`.
void parse_words(CLI::App &cmd, std::vector<std::string> words) {
  std::reverse(words.begin(), words.end());  // CLI11 parses a reversed list
  // CLI11 reports a request for help by throwing, just as it does errors. Nothing is caught here,
  // so each caller decides what help and errors mean to it.
  cmd.parse(words);
}

// Parses a command's words; false when they asked for its help, which is
// then printed.
bool parse_command(CLI::App &cmd, const std::vector<std::string> &words) {
  try {
    // The check runs before the parse, and its UsageError is not caught here: it passes on to
    // main, as do CLI11's parse errors. Only the request for help ends in this function.
    parse_words(cmd, prepare_args(cmd, words, cmd.get_name() + " --help"));
  } catch (const CLI::CallForHelp &) {
    std::fputs(cmd.help().c_str(), stdout);
    return false;
  }
  return true;
}

// ---- Effects and chains

// The options of a run as a whole, which a chain takes after its last effect.
const std::vector<std::string> kRunOptions = {"--start",      "--duration",   "--rate",
                                              "--input-gain", "--strict",     "--format",
                                              "--quality",    "--output-dir", "--overwrite-input"};

// What a step's command line gave besides the effect's own options.
struct StepWords {
  // The plain words in the order typed. Any number is accepted at this point; run_effects judges
  // the count, which depends on the effect and on --output-dir.
  std::vector<std::string> files;
  // The text as typed, empty when --frame was not given; check_frame turns it into a number.
  std::string frame;
  bool list = false;
};

// The wording has to match the tests in check_frame. With a multiple of 4 and a maximum of 4096 it
// reads "a multiple of 4 from 4 to 4096 values (both channels)".
std::string frame_rule(const fx::Effect &effect) {
  const int m = effect.frame_multiple();
  return "a multiple of " + std::to_string(m) + " from " + std::to_string(m) + " to " +
         std::to_string(effect.max_frame()) + " values (both channels)";
}

int check_frame(const fx::Effect &effect, const std::string &text) {
  // No --frame, or an effect that does not offer it, means the effect's own default, which is not
  // checked against the rule.
  if (text.empty()) return effect.default_frame();
  long frame = 0;
  const int m = effect.frame_multiple();
  // The range is tested on the long before it is narrowed to int. The lower bound is needed beside
  // the remainder test, since 0 and negative multiples also leave no remainder.
  if (!parse_whole(text, frame) || frame < m || frame > effect.max_frame() || frame % m != 0)
    throw UsageError("--frame " + text + ": must be " + frame_rule(effect));
  return static_cast<int>(frame);
}

// Ends an effect's help text: the rates it takes, then its note on what changes with the rate if
// it has one.
std::string rate_lines(const fx::Effect &effect) {
  std::string s =
      "Takes " + fx::rates_text(effect.rates()) + "; --rate converts a file at any other rate.";
  const std::string note = effect.rate_note();
  if (!note.empty()) s += "\n" + note;
  return s;
}

// The subcommand of one effect: its own options, the frame, and the options
// of the run (those of the input and the output), each in a group of its own.
std::unique_ptr<CLI::App> step_command(const fx::Registration &reg, fx::Effect &effect,
                                       StepWords &words, fx::run::Options &opt) {
  // The command keeps references to effect, words and opt, and parsing writes through them, so all
  // three must outlive every parse of the returned command.
  auto cmd = std::make_unique<CLI::App>(reg.description, "ondrava-fx " + reg.name);
  const bool writes = effect.writes_audio();
  const std::string name = "ondrava-fx " + reg.name;
  cmd->formatter(std::make_shared<Usage>(
      writes ? name + " [OPTIONS] IN OUT\n       " + name +
                   " [OPTIONS] IN... --output-dir DIR\n       " + name +
                   " [OPTIONS] + EFFECT [OPTIONS] ... IN OUT   (a chain)"
             : name + " [OPTIONS] IN\n       ondrava-fx EFFECT [OPTIONS] + ... + " + reg.name +
                   " [OPTIONS] IN   (after a chain)"));
  // CLI11 refuses a second option of the same name, so an effect that defines one of the names
  // added below would make this function throw.
  effect.add_options(*cmd);
  // opt starts as a copy of the tool's own options, and CLI11 writes the flag only when it
  // appears, so a -q given before the effect stays in force.
  cmd->add_flag("-q,--quiet", opt.quiet,
                "no summary line or progress bar (also before the effect)");
  // The flag exists only where there is something to list; for any other effect prepare_args
  // refuses --list as an unknown option.
  if (!effect.lists().empty() || !effect.rate_note().empty())
    cmd->add_flag("--list", words.list,
                  effect.lists().empty()
                      ? "say what changes with the rate"
                      : "list the named settings with their numbers, and what changes with the "
                        "rate");
  // Where the frame makes no difference the option is left out, words.frame stays empty and the
  // default frame is used.
  if (effect.frame_matters())
    cmd->add_option("--frame", words.frame,
                    "values per frame, both channels: a multiple of " +
                        std::to_string(effect.frame_multiple()) + " from " +
                        std::to_string(effect.frame_multiple()) + " to " +
                        std::to_string(effect.max_frame()) + " (default " +
                        std::to_string(effect.default_frame()) + ")")
        ->type_name("INT");

  const std::string in_group = "Input (after the last effect of a chain)";
  // A time (--start, from 0) or a length (--duration, above 0).
  const auto add_time = [&](const std::string &option, fx::run::Time &t, bool length,
                            const std::string &help) {
    // The callback runs during the parse, after add_time has returned, so it copies the option's
    // name and the length flag. The time is held by reference because it belongs to opt.
    cmd->add_option_function<std::string>(
           option,
           [option, &t, length](const std::string &s) {
             fx::run::Time parsed;
             // A negative pairs marks a time given in seconds; otherwise pairs holds the count.
             // The test for an empty length therefore looks at whichever field was filled, and
             // only for --duration: a start of 0 is fine.
             const bool ok =
                 fx::run::parse_time(s, parsed) &&
                 !(length && (parsed.pairs < 0 ? parsed.seconds <= 0 : parsed.pairs == 0));
             if (!ok)
               throw CLI::ValidationError(option + " " + s + ": " + (length ? "lengths" : "times") +
                                          " are seconds (12.5), m:ss.s (1:02.5), h:mm:ss.s or "
                                          "sample pairs (44100s), " +
                                          (length ? "above 0" : "from 0"));
             // Stored only after the checks, so a refused text leaves the option as it was.
             t = parsed;
           },
           help)
        ->type_name("TIME")
        ->group(in_group);
  };
  add_time("--start", opt.start, false,
           "start this far into the input: seconds (12.5), m:ss.s (1:02.5), h:mm:ss.s, or sample "
           "pairs (44100s), as sox's trim takes it");
  add_time("--duration", opt.duration, true,
           "take this much of the input from --start (as --start takes it); default: to the end");
  cmd->add_option_function<std::string>(
         "--rate",
         [&opt](const std::string &s) {
           long v = 0;
           // This only asks whether the tool knows the rate at all. Whether every effect of the
           // chain takes it can be told only once all steps are read, so run_effects checks that.
           if (!parse_whole(s, v) || fx::rate_code(static_cast<int>(v)) < 0)
             throw CLI::ValidationError("--rate " + s + ": rates are " +
                                        fx::rates_text({fx::kRatesHz.begin(), fx::kRatesHz.end()}));
           opt.rate_hz = static_cast<int>(v);
         },
         "convert the input to this rate with libsoxr (very high quality) before the effect, and "
         "write at it; without --rate a file at a rate the effect does not take is refused, "
         "never converted")
      ->type_name("HZ")
      ->group(in_group);
  cmd->add_option_function<std::string>(
         "--input-gain",
         [&opt](const std::string &s) {
           // Text that is no number becomes NAN. The range test below is written as a negated
           // "inside" test so that NAN, for which every comparison is false, is refused too.
           const double v = is_number(s) ? std::strtod(s.c_str(), nullptr) : NAN;
           // Steps of 0.1 are tested as whole tenths: 2.5 gives 25 and passes, 0.25 gives 2.5 and
           // fails. The small tolerance is there because most tenths have no exact binary form.
           const double tenths = v * 10;
           if (!(v >= -30 && v <= 30) || std::abs(tenths - std::round(tenths)) > 1e-6)
             throw CLI::ValidationError("--input-gain " + s +
                                        ": input gains are dB from -30 to 30 in steps of 0.1");
           // Rounding to the tenth removes what the tolerance let through. Adding 0.0 turns the
           // negative zero that "-0" yields into a plain 0.
           opt.input_gain_db = std::round(tenths) / 10 + 0.0;
         },
         "gain in dB on the input, -30 to 30 in steps of 0.1, rounded to 16 bits before the "
         "effect: headroom for loud material (0, the default, leaves the samples untouched)")
      ->type_name("DB")
      ->group(in_group);
  cmd->add_flag("--strict", opt.strict,
                "fail (exit 1, no output) when the input holds less than its header promises; a "
                "file is checked before anything is written, a stream (a pipe) only at its end, "
                "when standard output already has a header that promises the full length")
      ->group(in_group);
  // An effect that writes no audio gets none of the output options, so code that looks them up by
  // name must allow for their being absent.
  if (writes) {
    const std::string out_group = "Output (after the last effect of a chain)";
    cmd->add_option("--format", opt.format,
                    "output format: " + fx::io::container_words() +
                        " (default: from the output's extension, else wav; with --output-dir, "
                        "each input's own)")
        ->type_name("FORMAT")
        ->group(out_group);
    // The default text is blanked so that the help shows no number of ours: without --quality the
    // choice is left to libsndfile.
    fx::add_real(*cmd, "--quality", opt.quality, 0, 10, "qualities", "",
                 "quality of an ogg, opus or mp3 output, 0 (smallest) to 10 (best); default: "
                 "libsndfile's (Vorbis 4)")
        ->default_str("")
        ->type_name("Q")
        ->group(out_group);
    // A folder here changes what the plain words mean: run_effects then hands all of them to
    // run_many as inputs.
    cmd->add_option("--output-dir", opt.output_dir,
                    "write each input into this folder (made if missing) under its own name, "
                    "and with --format its extension; then every file named is an input")
        ->type_name("DIR")
        ->group(out_group);
    cmd->add_flag("--overwrite-input", opt.overwrite_input,
                  "allow the output to replace the input file")
        ->group(out_group);
    cmd->add_option("files", words.files,
                    "IN and OUT: the input, anything libsndfile reads (WAV, FLAC, AIFF, Ogg, MP3 "
                    "...) in any sample format, mono or stereo, - for standard input; the output, "
                    "16-bit stereo in the format its extension names, - for WAV on standard "
                    "output. With --output-dir, any number of inputs")
        ->type_name("FILE");
  } else {
    cmd->add_option("files", words.files,
                    "IN: the input, anything libsndfile reads (WAV, FLAC, AIFF, Ogg, MP3 ...) in "
                    "any sample format, mono or stereo; - reads standard input")
        ->type_name("FILE");
  }
  // add_options may have set a footer on the command. It is read back and the rate lines go after
  // it, since setting a footer replaces the old one.
  const std::string footer = cmd->get_footer();
  cmd->footer((footer.empty() ? "" : footer + "\n") + rate_lines(effect));
  return cmd;
}

void print_lists(const fx::Effect &effect) {
  const auto lists = effect.lists();
  for (size_t k = 0; k < lists.size(); ++k) {
    const auto &list = lists[k];
    // The blank line goes in front of every list but the first, so none trails at the end.
    std::printf("%s%s (%s NAME or NUMBER):\n", k ? "\n" : "", list.title.c_str(),
                list.option.c_str());
    for (const auto &v : list.values)
      std::printf("  %3d  %-10s %s\n", v.number, v.name.c_str(), v.about.c_str());
  }
  // What changes with the rate, its lines flush left (the lines of the
  // lists above are the only indented ones, for whatever reads them).
  std::string note = effect.rate_note();
  if (note.empty()) return;
  // Separates the note from the lists, and is left out when the note is all there is.
  std::printf("%s", lists.empty() ? "" : "\n");
  // Walks the note line by line. On the last line find returns npos, substr takes what remains,
  // and the loop ends at the break below.
  for (size_t at = 0;;) {
    const size_t nl = note.find('\n', at);
    std::string line = note.substr(at, nl - at);
    // On a line of nothing but blanks the search returns npos, and the erase then empties the
    // line.
    line.erase(0, line.find_first_not_of(' '));
    std::printf("%s\n", line.c_str());
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
}

// `ondrava-fx list`: every effect, a line on what it is and its settings.
void print_effects() {
  std::printf("Effects (ondrava-fx EFFECT --help gives each one's options in full):\n");
  for (const auto &reg : fx::registered()) {
    // The effect is made only to be asked about itself. Its options go to a bare command that
    // never parses anything, from which names, defaults and descriptions are read back.
    auto effect = reg.make();
    CLI::App app;
    effect->add_options(app);
    std::printf("\n%-12s %s\n", reg.name.c_str(), reg.description.c_str());
    for (const CLI::Option *o : app.get_options()) {
      // Leaves out CLI11's own --help and anything without a long name, which also keeps front()
      // from being called on an empty list.
      if (o->get_lnames().empty() || o->get_lnames().front() == "help") continue;
      const std::string name = "--" + o->get_lnames().front();
      std::string takes = fx::takes_text(*o);
      // A type size of 0 is how CLI11 marks a flag. Any other option without a text for its range
      // falls back on its description.
      if (takes.empty()) takes = o->get_type_size() == 0 ? "on or off" : o->get_description();
      const std::string def = o->get_default_str();
      const std::string implicit = fx::implicit_value(*o);
      // "alone" is the value used when the option is given without one. With 5 for that and a
      // default of 2, the line ends "; alone 5; default 2".
      if (!implicit.empty()) takes += "; alone " + implicit;
      if (!def.empty()) takes += "; default " + def;
      std::printf("  %-17s %s\n", name.c_str(), takes.c_str());
    }
    // A new CLI::App already has its --help option, so a count of one means the effect added none.
    if (app.get_options().size() <= 1) std::printf("  %-17s %s\n", "(no settings)", "");
    std::printf("  %-17s %s\n", "rates", fx::rates_text(effect->rates()).c_str());
    std::string note = effect->rate_note();
    // The same walk as in print_lists, but each line keeps its indentation and only the first
    // carries the "by rate" label. An empty note skips the loop altogether.
    for (size_t at = 0; !note.empty();) {
      const size_t nl = note.find('\n', at);
      std::printf("  %-17s %s\n", at == 0 ? "by rate" : "", note.substr(at, nl - at).c_str());
      if (nl == std::string::npos) break;
      at = nl + 1;
    }
  }
}

// The pointer leads into the caller's vector and ends up in the steps, so that vector must stay
// alive and unchanged for the whole run. Names match exactly; null means there is no such effect.
const fx::Registration *find_effect(const std::vector<fx::Registration> &effects,
                                    const std::string &name) {
  for (const auto &r : effects)
    if (r.name == name) return &r;
  return nullptr;
}

// Reads the words after the tool's own options: one effect, or a chain of
// them separated by "+", and runs it.
int run_effects(const std::vector<fx::Registration> &effects, const std::vector<std::string> &words,
                fx::run::Options opt, const std::vector<std::string> &command_names) {
  // Starting with one empty segment makes a command without "+" a chain of one. A "+" at the
  // start, at the end or doubled leaves an empty segment, which is refused below by its step
  // number.
  std::vector<std::vector<std::string>> segments(1);
  for (const auto &w : words) {
    if (w == "+")
      segments.emplace_back();
    else
      segments.back().push_back(w);
  }
  const bool chain = segments.size() > 1;
  std::vector<fx::run::Step> steps;
  StepWords last_words;
  for (size_t k = 0; k < segments.size(); ++k) {
    const auto &seg = segments[k];
    const std::string step_name = "step " + std::to_string(k + 1);
    if (seg.empty())
      throw UsageError(chain ? step_name + ": no effect where one was expected after +"
                             : "an effect is required");
    const fx::Registration *reg = find_effect(effects, seg[0]);
    if (reg == nullptr) {
      std::vector<std::string> names;
      for (const auto &e : effects) names.push_back(e.name);
      // The first word of a single command could also have been meant as list, info or demo, so
      // those count as suggestions; within a chain only effects do.
      const std::string near = fx::nearest(seg[0], chain ? names : command_names);
      throw UsageError((chain ? step_name + ": " : std::string()) + seg[0] +
                       (chain ? ": no such effect" : ": no such effect or command") +
                       (near.empty() ? "" : "; did you mean " + near + "?") + " (" +
                       join(chain ? names : command_names, ", ") + ")");
    }
    // Put in front of a step's messages in a chain, to say which step is meant; empty for a single
    // effect.
    const std::string where = chain ? step_name + " (" + reg->name + "): " : "";
    // The frame of 0 only holds the place until check_frame has run below.
    fx::run::Step step{reg, reg->make(), 0};
    StepWords sw;
    // Each step parses into its own copy of the tool's options, and only the last step's copy is
    // taken back.
    fx::run::Options step_opt = opt;
    auto cmd = step_command(*reg, *step.effect, sw, step_opt);
    // The order of the handlers matters: CallForHelp and ValidationError both derive from
    // ParseError, so after it they would never be reached.
    try {
      parse_words(*cmd, prepare_args(*cmd, std::vector<std::string>(seg.begin() + 1, seg.end()),
                                     reg->name + " --help"));
    } catch (const CLI::CallForHelp &) {
      std::fputs(cmd->help().c_str(), stdout);
      // A negative result says that help was printed. Later steps are not read and nothing runs,
      // and main turns it into exit code 0.
      return -1;
    } catch (const CLI::ValidationError &e) {  // the option helpers' messages are whole
      throw UsageError(where + e.what());
    } catch (const CLI::ParseError &e) {
      throw UsageError(where + e.what() + " (see " + reg->name + " --help)");
    } catch (const UsageError &e) {
      throw UsageError(where + e.what());
    }
    const bool is_last = k + 1 == segments.size();
    if (!is_last) {
      if (!sw.files.empty())
        throw UsageError(where + sw.files.front() +
                         ": the files go after the last effect of the chain");
      // An option the effect does not have is passed over, because counting an unknown name would
      // throw. For the rest, count tells whether it was typed, even if with its default value.
      for (const auto &o : kRunOptions)
        if (cmd->get_option_no_throw(o) != nullptr && cmd->count(o) > 0)
          throw UsageError(where + o +
                           " is the chain's: give it after the last effect, with "
                           "the files");
      if (!step.effect->writes_audio())
        throw UsageError(where + reg->name + " writes no audio, so it can only end a chain");
    } else {
      // Only here do the run's options and files leave the loop. They come from the last step,
      // which is the one allowed to give them.
      opt = step_opt;
      last_words = sw;
    }
    // Answered before the frame and the files are looked at, so EFFECT --list works without naming
    // a file.
    if (sw.list) {
      if (chain)
        throw UsageError(where + "--list is for one effect (ondrava-fx " + reg->name + " --list)");
      print_lists(*step.effect);
      return 0;
    }
    try {
      // The limits are asked of the effect after its options have been parsed into it.
      step.frame = check_frame(*step.effect, sw.frame);
    } catch (const UsageError &e) {
      throw UsageError(where + e.what());
    }
    steps.push_back(std::move(step));
  }

  // There is at least one step: segments is never empty, and an empty segment has thrown above.
  const fx::Effect &last = *steps.back().effect;
  const std::string chain_name = fx::run::chain_name(steps);
  // The option itself accepted any rate the tool knows; here it must also be one that the chain as
  // a whole takes.
  if (opt.rate_hz > 0) {
    const auto rates = fx::run::chain_rates(steps);
    if (std::find(rates.begin(), rates.end(), opt.rate_hz) == rates.end())
      throw UsageError("--rate " + std::to_string(opt.rate_hz) + ": " + chain_name +
                       (chain ? " take " : " takes ") + fx::rates_text(rates));
  }
  auto &files = last_words.files;
  // With an output folder every file is an input, so the counts checked below do not apply. The
  // list is passed on even when it is empty.
  if (!opt.output_dir.empty()) return fx::run::run_many(steps, opt, files);

  if (files.empty()) {
    // Some effects can report without an input, and a true result means that this was all there
    // was to do. It is not tried for a chain.
    if (!chain && steps.back().effect->report_without_files(stdout, opt.rate_hz)) return 0;
    throw UsageError(chain_name +
                     (last.writes_audio() ? ": the input and output files are required"
                                          : ": the input file is required") +
                     " (see " + steps.back().reg->name + " --help)");
  }
  if (last.writes_audio()) {
    if (files.size() == 1)
      throw UsageError(chain_name + ": the output file is required (- for standard output)");
    if (files.size() > 2)
      throw UsageError(files[2] + ": " + chain_name +
                       " takes one input and one output (--output-dir DIR takes several inputs)");
  } else if (files.size() > 1) {
    throw UsageError(files[1] + ": " + steps.back().reg->name +
                     " takes one input and writes no audio");
  }
  // For an effect that writes no audio the output name is empty.
  fx::run::run_one(steps, opt, files[0], files.size() > 1 ? files[1] : "");
  return 0;
}

// ---- info

bool takes_rate(const fx::Effect &effect, int hz) {
  const auto rates = effect.rates();
  // Both must hold: the rate has a code, and the effect lists it.
  return fx::rate_code(hz) >= 0 && std::find(rates.begin(), rates.end(), hz) != rates.end();
}

int run_info(const std::string &path) {
  fx::io::Reader in(path);
  const auto &i = in.info();
  std::printf("%s\n  format:   %s\n  rate:     %d Hz\n  channels: %d%s\n", in.name().c_str(),
              i.format.c_str(), i.rate_hz, i.channels,
              i.channels == 1   ? " (mono)"
              : i.channels == 2 ? " (stereo)"
                                : "");
  const char *unit = i.channels == 1 ? "samples" : "sample pairs";
  const auto length = [&](long long pairs) {
    // Rounding once, to whole hundredths, keeps the parts consistent, so 59.999 s shows as 1:00.00
    // and not 0:60.00. At 48000 Hz, 3000000 pairs are 6250 hundredths and print as 1:02.50.
    // Minutes do not roll over into hours.
    const long long centis = std::llround(100.0 * static_cast<double>(pairs) / i.rate_hz);
    char s[80];
    std::snprintf(s, sizeof s, "%lld:%02lld.%02lld (%lld %s)", centis / 6000, centis / 100 % 60,
                  centis % 100, pairs, unit);
    return std::string(s);
  };
  // A negative frame count means the length is not known. held is the number of pairs found to be
  // there, negative when it could not be told, and matters only when it falls short of the
  // header's count.
  if (i.frames < 0)
    std::printf("  length:   unknown%s\n", i.seekable ? "" : " (a stream: read until its end)");
  else if (i.held >= 0 && i.held < i.frames)
    std::printf("  length:   %s by its header, truncated to %s\n", length(i.frames).c_str(),
                length(i.held).c_str());
  else
    std::printf("  length:   %s%s\n", length(i.frames).c_str(), i.seekable ? "" : " by its header");
  std::string takers;
  for (const auto &reg : fx::registered()) {
    // A fresh effect with default settings is asked each time.
    if (takes_rate(*reg.make(), i.rate_hz)) takers += (takers.empty() ? "" : ", ") + reg.name;
  }
  // The channel count overrules the list gathered above, since a file with more than two channels
  // suits no effect whatever its rate.
  if (i.channels != 1 && i.channels != 2)
    takers = "none (mono or stereo only)";
  else if (takers.empty())
    takers = "none at " + std::to_string(i.rate_hz) + " Hz (--rate converts)";
  std::printf("  effects:  %s\n", takers.c_str());
  return 0;
}

// ---- demo

// The demo signal (demo_signal.h), `seconds` long at `rate` Hz.
std::vector<int16_t> demo_signal(int rate, double seconds) {
  // The length is cut to whole sample pairs, and the buffer holds two values for each: 1.5 s at
  // 48000 Hz is 72000 pairs and 144000 values.
  const long n = static_cast<long>(seconds * rate);
  std::vector<int16_t> v(static_cast<size_t>(2 * n));
  ondrava_demo::Synth synth;
  // start has to come before render, which goes on from the state it sets up.
  ondrava_demo::start(synth, rate, n);
  ondrava_demo::render(synth, v.data(), n);
  return v;
}

// Makes an effect configured by option words, as if typed after its name.
std::unique_ptr<fx::Effect> configured(const fx::Registration &reg,
                                       const std::vector<std::string> &words) {
  auto effect = reg.make();
  CLI::App app(reg.description, reg.name);
  effect->add_options(app);
  // These words skip prepare_args, so CLI11 itself refuses a wrong one. What it throws is left to
  // the caller; run_demo counts it as a failure of that one demo.
  parse_words(app, words);
  return effect;
}

// A report kept in memory: a stream for an effect to print to, and its text.
class MemoryReport {
 public:
  // open_memstream keeps the addresses of text_ and size_ and updates them on a flush or close, so
  // the object must stay where it is while the stream is open.
  MemoryReport() : file_(open_memstream(&text_, &size_)) {
    if (file_ == nullptr) throw std::runtime_error("cannot keep a report in memory");
  }
  // The stream is closed first, because closing still writes to the buffer and may move it. The
  // buffer itself is malloc's and stays ours to free.
  ~MemoryReport() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(text_);
  }
  // A copy would close the same stream and free the same buffer a second time.
  MemoryReport(const MemoryReport &) = delete;
  MemoryReport &operator=(const MemoryReport &) = delete;
  std::FILE *file() { return file_; }
  std::string text() {
    // text_ and size_ are valid only after a flush, and only until the next write to the stream.
    std::fflush(file_);
    return std::string(text_, size_);
  }

 private:
  // These two must be declared before file_. Members are initialised in order of declaration, so
  // otherwise their initialisers would overwrite what open_memstream had already stored.
  char *text_ = nullptr;
  size_t size_ = 0;
  std::FILE *file_;
};

// The defaults of the demo command; main binds its options to these fields and holds seconds to
// between 0.1 and 600.
struct DemoOptions {
  std::string out_dir = "ondrava-demo";
  int rate = 48000;
  double seconds = 6.0;
};

std::string dbfs(long peak) {
  // Silence has no logarithm to print, so it gets its own text.
  if (peak == 0) return "-inf dBFS";
  char s[32];
  const double db = 20.0 * std::log10(static_cast<double>(peak) / 32768.0);
  // A peak of 16384 is half of 32768 and prints as -6.0. One of 32767 lies a hair below 0 dB and
  // would print as "-0.0", so anything above -0.05 is shown as 0.0.
  std::snprintf(s, sizeof s, "%.1f dBFS", db > -0.05 ? 0.0 : db);
  return s;
}

// Renders each effect's demo settings at each rate it asks for. One that fails is reported and
// counted while the rest go on, and the table comes last, so progress and warnings do not break it
// up.
int run_demo(const DemoOptions &opt) {
  std::error_code ec;
  // A folder that already exists is no error here.
  fs::create_directories(opt.out_dir, ec);
  if (ec) throw std::runtime_error(opt.out_dir + ": cannot create: " + ec.message());

  // The demo signal at each rate rendered, written as input.wav at the
  // demo's own rate and as input-<rate>.wav at any other.
  std::map<int, std::vector<int16_t>> signals;
  const auto dry_name = [&](int rate) {
    const std::string name =
        rate == opt.rate ? "input.wav" : "input-" + std::to_string(rate) + ".wav";
    return (fs::path(opt.out_dir) / name).string();
  };
  // The first request for a rate renders the signal and writes its dry file; later ones get the
  // stored copy. The returned reference stays valid as more rates are added, because inserting
  // into a std::map does not move its elements.
  const auto signal_at = [&](int rate) -> const std::vector<int16_t> & {
    auto it = signals.find(rate);
    if (it != signals.end()) return it->second;
    it = signals.emplace(rate, demo_signal(rate, opt.seconds)).first;
    const long pairs = static_cast<long>(it->second.size() / 2);
    fx::io::Writer dry(dry_name(rate), rate, fx::io::Container::wav, pairs);
    dry.write(it->second.data(), pairs);
    dry.commit();
    return it->second;
  };
  // Called for its side effect, so that input.wav is written even if no effect ends up being
  // rendered at this rate.
  signal_at(opt.rate);

  // The table is printed at the end, its columns as wide as what they hold.
  std::vector<std::array<std::string, 6>> rows = {
      {"effect", "settings", "file", "peak", "full scale", "speed"}};
  int failures = 0;
  for (const auto &reg : fx::registered()) {
    const auto first = reg.make();
    const auto demos = first->demo_settings();
    // The demo's own rate comes first, and rates the effect asks for are added once each, so no
    // file is rendered twice.
    std::vector<int> rates = {opt.rate};
    for (int r : first->demo_rates()) {
      if (std::find(rates.begin(), rates.end(), r) == rates.end()) rates.push_back(r);
    }
    for (size_t k = 0; k < demos.size(); ++k) {
      for (const int rate : rates) {
        // Settings are numbered from 1: the second of reverb gives reverb-2.wav, and at another
        // rate, say 32000, reverb-2-32000.wav.
        const std::string stem = reg.name + "-" + std::to_string(k + 1);
        const fs::path target =
            fs::path(opt.out_dir) /
            (rate == opt.rate ? stem + ".wav" : stem + "-" + std::to_string(rate) + ".wav");
        try {
          // Each render gets a newly made effect, so no state carries over from one to the next.
          // The frame it runs with is set in info below.
          fx::run::Step step{&reg, configured(reg, demos[k]), 0};
          fx::Effect &effect = *step.effect;
          // Skipping is not a failure: it leaves no row in the table and does not change the exit
          // code.
          if (!takes_rate(effect, rate)) {
            std::fprintf(stderr, "ondrava-fx: demo %s %s: skipped: %s takes %s\n", reg.name.c_str(),
                         join(demos[k]).c_str(), reg.name.c_str(),
                         fx::rates_text(effect.rates()).c_str());
            continue;
          }
          const std::vector<int16_t> &signal = signal_at(rate);
          const long pairs = static_cast<long>(signal.size() / 2);
          const bool writes = effect.writes_audio();
          // What an effect that writes no audio reports goes to a text file of its own.
          std::optional<MemoryReport> report;
          // The report is opened before info is built, because info passes its stream to the
          // effect.
          if (!writes) report.emplace();
          const fs::path shown = writes ? target : fs::path(target).replace_extension(".txt");
          const fx::StreamInfo info{.rate_hz = rate,
                                    .rate_code = fx::rate_code(rate),
                                    .frame = effect.default_frame(),
                                    .report = report ? report->file() : stdout,
                                    .input_name = dry_name(rate),
                                    .input_pairs = pairs};
          std::optional<fx::io::Writer> writer;
          if (writes) writer.emplace(target.string(), rate, fx::io::Container::wav, -1);
          long peak = 0, full_scale = 0;
          // The sink is handed n sample pairs at a time, hence 2 * n values, and the result is the
          // time taken in seconds. Without a writer the samples are dropped.
          const double wall =
              fx::run::run_memory(step, info, signal.data(), pairs, [&](const int16_t *p, long n) {
                if (!writer) return;
                for (long i = 0; i < 2 * n; ++i) {
                  // The sample is widened to int first, because the magnitude of -32768 does not
                  // fit in 16 bits.
                  peak = std::max<long>(peak, std::abs(static_cast<int>(p[i])));
                  if (p[i] == 32767 || p[i] == -32768) ++full_scale;
                }
                writer->write(p, n);
              });
          // Reached only when the whole run went through; an exception on the way skips the
          // commit.
          if (writer) writer->commit();
          if (report) fx::io::write_file(shown.string(), report->text());
          char speed[32];
          // Seconds of audio per second of work: 6 s rendered in 0.05 s is 120x realtime. A time
          // of 0 gives 0, which avoids the division.
          std::snprintf(speed, sizeof speed, "%.0fx realtime",
                        wall > 0 ? static_cast<double>(pairs) / rate / wall : 0.0);
          rows.push_back({reg.name, effect.settings(), shown.string(), writes ? dbfs(peak) : "",
                          writes ? std::to_string(full_scale) : "", speed});
        } catch (const std::exception &e) {
          ++failures;
          std::fprintf(stderr, "ondrava-fx: demo %s %s: %s\n", reg.name.c_str(),
                       join(demos[k]).c_str(), e.what());
        }
      }
    }
  }
  // Widths need every row, the heading included, so the rows are gone through once to measure and
  // once to print.
  std::array<size_t, 6> width{};
  for (const auto &r : rows)
    for (size_t c = 0; c < r.size(); ++c) width[c] = std::max(width[c], r[c].size());
  for (const auto &r : rows) {
    std::string line;
    for (size_t c = 0; c < r.size(); ++c) {
      const std::string pad(width[c] - r[c].size(), ' ');
      // The first three columns are text and padded on the right; from "peak" on they hold figures
      // and are padded on the left, so that they line up at their ends.
      line += (c ? "  " : "") + (c >= 3 ? pad + r[c] : r[c] + (c + 1 < r.size() ? pad : ""));
    }
    std::printf("%s\n", line.c_str());
  }
  return failures ? kExitProcessing : 0;
}

}  // namespace

int main(int argc, char **argv) {
  // Done before any file is opened, so the cleanup is in place for the whole run.
  fx::io::install_signal_cleanup();
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Kept for the whole of main, because the steps of a run point into it.
  const auto effects = fx::registered();

  // The tool's own options come before the command.
  CLI::App app("Runs the Ondrava sound effects over audio files, frame by frame as a host does.",
               "ondrava-fx");
  app.formatter(std::make_shared<Usage>(
      "ondrava-fx [OPTIONS] EFFECT [EFFECT OPTIONS] IN OUT\n"
      "       ondrava-fx [OPTIONS] EFFECT [EFFECT OPTIONS] IN... --output-dir DIR\n"
      "       ondrava-fx [OPTIONS] EFFECT [OPTIONS] + EFFECT [OPTIONS] ... IN OUT   (a chain)\n"
      "       ondrava-fx [OPTIONS] list | info FILE | demo [DEMO OPTIONS]"));
  app.set_version_flag("-V,--version", "ondrava-fx " ONDRAVA_VERSION);
  fx::run::Options opt;
  bool list = false;
  app.add_flag("-q,--quiet", opt.quiet,
               "no summary lines or progress bar (warnings and errors still show)");
  app.add_option_function<std::string>(
         "-j,--jobs",
         [&opt](const std::string &s) {
           long v = 0;
           // The range is tested before the value is narrowed to int.
           if (!parse_whole(s, v) || v < 1 || v > kMaxJobs)
             throw CLI::ValidationError("-j " + s + ": jobs are whole numbers from 1 to " +
                                        std::to_string(kMaxJobs));
           opt.jobs = static_cast<int>(v);
         },
         "with --output-dir, run this many files at once, each in a process of its own "
         "(default 1)")
      ->type_name("N");
  app.add_flag("--list", list, "list every effect with its settings (as the list command)");
  std::vector<std::string> command_names;
  for (const auto &reg : effects) {
    // These subcommands serve the tool's help text. Only the words before the command are parsed
    // by app; the command itself is read below by a CLI::App of its own.
    app.add_subcommand(reg.name, reg.description);
    command_names.push_back(reg.name);
  }
  app.add_subcommand("list", "list every effect with a line on what it does and its settings");
  app.add_subcommand("demo", "render a built-in demo signal through every effect");
  app.add_subcommand("info",
                     "show a file's rate, channels, length and format, and which effects take it");
  for (const char *c : {"list", "demo", "info"}) command_names.push_back(c);
  app.footer(
      "Effects separated by + run one after the other in one process, frame by frame, each as "
      "its own subcommand would; the files and the options of the input and output come after "
      "the last.\nEFFECT --help gives an effect's options; list gives them all.");

  // Finds the command as the first word that is neither an option nor the value of -j: in "-j 4
  // reverb" that is index 2. The form --jobs=4 is a single word and needs no extra step.
  size_t cmd_at = 0;
  while (cmd_at < args.size() && is_option_word(args[cmd_at])) {
    if (args[cmd_at] == "-j" || args[cmd_at] == "--jobs") ++cmd_at;
    ++cmd_at;
  }
  try {
    // With -j as the very last word cmd_at ends one past the size, so it is capped; CLI11 then
    // reports the missing value.
    const std::vector<std::string> own(
        args.begin(), args.begin() + static_cast<long>(std::min(cmd_at, args.size())));
    parse_words(app, prepare_args(app, own, "--help"));
    // --list needs no command, so it is answered before one is asked for.
    if (list) {
      print_effects();
      return 0;
    }
    if (cmd_at >= args.size())
      throw UsageError("a command is required: an effect, list, info or demo (see --help)");
    const std::string command = args[cmd_at];
    const std::vector<std::string> rest(args.begin() + static_cast<long>(cmd_at) + 1, args.end());
    if (command == "list") {
      CLI::App cmd("Lists every effect with a line on what it does and its settings.",
                   "ondrava-fx list");
      // False means that the help was asked for and has been printed, which counts as success.
      if (!parse_command(cmd, rest)) return 0;
      print_effects();
      return 0;
    }
    if (command == "info") {
      std::string path;
      CLI::App cmd("Shows a file's rate, channels, length and format, and which effects take it.",
                   "ondrava-fx info");
      cmd.add_option("file", path, "audio file (- reads standard input)")->required();
      if (!parse_command(cmd, rest)) return 0;
      return run_info(path);
    }
    if (command == "demo") {
      DemoOptions demo;
      CLI::App cmd("Renders a built-in demo signal through every effect.", "ondrava-fx demo");
      cmd.add_option("--out-dir", demo.out_dir, "folder for the rendered files")
          ->capture_default_str();
      fx::add_rate(cmd, "--rate", demo.rate, {fx::kRatesHz.begin(), fx::kRatesHz.end()},
                   "sampling rate of the demo signal");
      fx::add_real(cmd, "--seconds", demo.seconds, 0.1, 600, "demo lengths", "seconds",
                   "length of the demo signal");
      if (!parse_command(cmd, rest)) return 0;
      return run_demo(demo);
    }
    // Any other word comes here, known or not, and run_effects refuses an unknown one with a
    // suggestion. The words start at the command itself, since the effect's name is the first word
    // of its segment.
    const int rc = run_effects(
        effects, std::vector<std::string>(args.begin() + static_cast<long>(cmd_at), args.end()),
        opt, command_names);
    return rc < 0 ? 0 : rc;
  } catch (const CLI::CallForHelp &e) {
    // For help and version requests CLI11's exit prints the text and returns 0. These handlers
    // must come before the one for ParseError, from which their types derive.
    return app.exit(e);
  } catch (const CLI::CallForAllHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion &e) {
    return app.exit(e);
  } catch (const CLI::ValidationError &e) {
    // Messages of the options' own checks already say what is allowed, so they get no pointer to
    // --help, unlike CLI11's general parse errors below.
    std::fprintf(stderr, "ondrava-fx: %s\n", e.what());
    return kExitUsage;
  } catch (const CLI::ParseError &e) {
    std::fprintf(stderr, "ondrava-fx: %s (see --help)\n", e.what());
    return kExitUsage;
  } catch (const UsageError &e) {
    std::fprintf(stderr, "ondrava-fx: %s\n", e.what());
    return kExitUsage;
  } catch (const std::exception &e) {
    // What is left is not about the command line, such as a folder that cannot be made, so it gets
    // the processing exit code.
    std::fprintf(stderr, "ondrava-fx: %s\n", e.what());
    return kExitProcessing;
  }
}
