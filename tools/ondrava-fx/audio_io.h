// Reading audio files as 16-bit stereo and writing them without harm to what
// is already there. Shared by ondrava-fx and by anything else that runs the
// effects over files; it knows nothing of the effects or the command line.
//
// Reading: anything libsndfile reads, mono or stereo, from a path or from
// standard input ("-"). Integer samples are rounded to 16 bits; floating-point
// samples are scaled so that 1.0 is full scale (a 16-bit value v read back
// from v / 32768 is v again) and clipped.
//
// A path that is not a regular file (a FIFO, /dev/stdin, a process
// substitution) is opened once and read as a stream, as standard input is: its
// header and its data come from the one open. A header that gives no length,
// or the placeholder length a streaming writer leaves (0, 0xFFFFFFFF, or any
// data size from 0x7F000000 bytes up), reads as "until the end".
//
// Writing: 16-bit stereo as WAV, FLAC, AIFF or W64 (PCM), or as Ogg Vorbis,
// Opus or MP3 (lossy, through libsndfile's encoders).
// - A regular file (or a name that does not exist yet) is written to a hidden
//   temporary file beside it, ".NAME.part-PID", and renamed into place by
//   commit(); a symbolic link is followed to the file it names, which keeps
//   its permission bits. Destruction without commit() removes the temporary
//   file, and so does SIGINT, SIGTERM, SIGHUP or SIGPIPE once
//   install_signal_cleanup() has run.
// - Anything else (a device, a pipe, standard output as "-") is written
//   through. A stream that cannot seek gets WAV whose header gives the length
//   expected up front, or no length (0xFFFFFFFF) when none is known.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fx {

// A failure the user caused on the command line (exit status 2), as opposed
// to one met while processing (std::runtime_error, exit status 1).
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace io {

enum class Container { wav, flac, aiff, w64, ogg, opus, mp3 };

// "wav", "flac", "aiff", "w64", "ogg", "opus" or "mp3".
const char *container_word(Container c);
// The file name extension that goes with a container (".wav", ".ogg", ...).
const char *container_extension(Container c);
// The container for an output: `format` if not empty (a container word),
// else the path's extension (.wav .wave .flac .aif .aiff .w64 .ogg .oga
// .opus .mp3), else WAV for a name without an extension or "-". Throws
// UsageError naming the unknown word.
Container container_for(const std::string &path, const std::string &format);
// The container named by a path's extension, if it names one.
bool container_of_extension(const std::string &path, Container &c);
// The words container_for takes, for messages: "wav, flac, aiff, w64, ogg, opus or mp3".
std::string container_words();
// True for the lossy containers, which take a quality.
bool is_lossy(Container c);
// The rates (of `rates_hz`) a container can be written at: Opus takes only
// 48000, 24000, 16000 and 8000 Hz (and 12000), the others every rate.
std::vector<int> writable_rates(Container c, const std::vector<int> &rates_hz);

// The name to use in messages: the path, or "standard input/output" for "-".
std::string display_name(const std::string &path, bool output);

// True when `input` and `output` are the same existing regular file, directly,
// through links or as the same inode ("-" stands for the standard stream).
bool same_file(const std::string &input, const std::string &output);

// Removes temporary outputs on SIGINT, SIGTERM, SIGHUP and SIGPIPE and exits
// with 128 + the signal number. Signals the process ignores stay ignored.
void install_signal_cleanup();

// Writes `bytes` (a picture, a report) to `target` as Writer writes audio:
// through a temporary file renamed into place for a regular file, written
// through to anything else, "-" for standard output.
void write_file(const std::string &target, const std::string &bytes);

struct InputInfo {
  int rate_hz = 0;
  int channels = 0;
  long long frames = -1;  // sample pairs the header promises; -1 when unknown
  long long held = -1;    // sample pairs a seekable file holds by its size; -1 if unknown
  bool seekable = false;  // read from a file that can seek (not a pipe or terminal)
  std::string format;     // for example "WAV (Microsoft), Signed 24 bit PCM"
};

class Reader {
 public:
  // Opens `path` ("-" is standard input). Throws std::runtime_error naming
  // the file when it cannot be opened or libsndfile cannot read it.
  explicit Reader(const std::string &path);
  ~Reader();
  Reader(const Reader &) = delete;
  Reader &operator=(const Reader &) = delete;

  const InputInfo &info() const { return info_; }
  const std::string &name() const { return name_; }
  // Reads up to `pairs` sample pairs into interleaved stereo (a mono file
  // gives identical left and right). Returns the pairs read; 0 at the end.
  long read_stereo(int16_t *dst, long pairs);
  long long pairs_read() const { return read_; }
  // Moves to sample pair `pair` (from the start): by seeking in a file, by
  // reading and dropping pairs from a stream. Returns false when the input
  // ends first.
  bool skip_to(long long pair);
  // True once a read has met the end of the input.
  bool at_end() const { return at_end_; }
  // After the end: what went wrong if the file held less than its header
  // promised or could not be decoded to its end; empty otherwise, and empty
  // while the input has not been read to its end.
  std::string shortfall() const;

 private:
  SNDFILE *file_ = nullptr;
  int fd_ = -1;  // the descriptor opened for a path
  InputInfo info_;
  std::string name_;
  long long position_ = 0;  // sample pair the next read starts at
  bool at_end_ = false;
  // How samples are read: as 16 bits where that is exact, as 32-bit
  // integers rounded to 16, or as floating point scaled to 16.
  enum class Path { shorts, ints, reals } path_ = Path::ints;
  long long read_ = 0;
  std::vector<int16_t> shorts_;
  std::vector<int32_t> ints_;
  std::vector<double> reals_;
};

class Writer {
 public:
  // Opens `target` ("-" is standard output) for 16-bit stereo at `rate_hz`.
  // `expected_pairs` is the length if known up front (-1 otherwise); it only
  // fills the header of a WAV stream that cannot seek. `quality`, from 0
  // (smallest) to 10 (best), sets a lossy encoder's quality; below 0 leaves
  // libsndfile's own. Throws UsageError for a container a pipe cannot take,
  // a rate the container cannot take or a directory, std::runtime_error when
  // the target cannot be written.
  Writer(const std::string &target, int rate_hz, Container container, long long expected_pairs,
         double quality = -1);
  ~Writer();
  Writer(const Writer &) = delete;
  Writer &operator=(const Writer &) = delete;

  void write(const int16_t *stereo, long pairs);
  // Finishes the file: a temporary file is renamed into place.
  void commit();
  // True when writing through to something other than a regular file.
  bool streaming() const { return temp_.empty(); }

 private:
  void open_temp(int rate_hz, Container container, double quality);
  // libsndfile on `fd`, or WAV written by hand when `fd` cannot seek.
  void open_fd(int fd, int rate_hz, Container container, long long expected_pairs, double quality);
  // Closes what is open and removes an uncommitted temporary file.
  void discard();

  std::string name_;   // for messages
  std::string final_;  // the regular file a temporary file is renamed to
  std::string temp_;   // empty when writing through
  int slot_ = -1;      // signal-cleanup slot of temp_
  SNDFILE *file_ = nullptr;
  int raw_fd_ = -1;  // WAV written by hand to a stream that cannot seek
  bool close_raw_ = false;
  bool committed_ = false;
  std::vector<unsigned char> bytes_;
};

}  // namespace io
}  // namespace fx
