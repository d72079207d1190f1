// Reading and safe writing of audio files; see audio_io.h.
#include "audio_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

namespace fx::io {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string errno_text() { return std::strerror(errno); }

// ---- Signal cleanup: the temporary files being written, in storage that a
// signal handler may read.

constexpr int kSlots = 4;
struct Slot {
  volatile std::sig_atomic_t used;
  char path[PATH_MAX];
};
Slot g_slots[kSlots];

extern "C" void remove_temporaries_and_exit(int sig) {
  for (Slot &s : g_slots)
    if (s.used) unlink(s.path);
  _exit(128 + sig);
}

constexpr std::array<int, 4> kCleanupSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Holds the cleanup signals back while a temporary file is created and
// claimed, or renamed and released, so that none is left unclaimed.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kCleanupSignals) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld &) = delete;
  SignalsHeld &operator=(const SignalsHeld &) = delete;

 private:
  sigset_t old_;
};

int claim_slot(const std::string &path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_slots[i].used) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].used = 1;
    return i;
  }
  return -1;
}

void release_slot(int slot) {
  if (slot >= 0) g_slots[slot].used = 0;
}

// ---- Header lengths. libsndfile quietly shortens a WAV, W64 or AIFF whose
// header promises more than the file holds; the header itself tells.

uint32_t le32(const unsigned char *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t le64(const unsigned char *p) {
  return le32(p) | (static_cast<uint64_t>(le32(p + 4)) << 32);
}
uint32_t be32(const unsigned char *p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// A data size from here up is the placeholder a streaming writer leaves when
// it does not know the length (sox writes 0x7FFFF000 for WAV and 0x7F000000
// for AIFF, others 0xFFFFFFFF), not a length.
constexpr uint64_t kPlaceholderBytes = 0x7F000000u;

// Reads `n` bytes at offset `pos` of the header into `h`.
using ReadAt = std::function<bool(long long pos, unsigned char *h, size_t n)>;

// The WAV or W64 format tags whose data size divided by the block size is the
// number of sample pairs: PCM, IEEE float, A-law and mu-law. Compressed
// encodings (ADPCM, GSM 6.10, ...) pack many pairs into a block.
bool block_per_pair(const unsigned char *fmt, size_t size) {
  uint32_t tag = fmt[0] | (fmt[1] << 8);
  if (tag == 0xFFFE && size >= 26) tag = fmt[24] | (fmt[25] << 8);  // extensible: the subformat
  return tag == 1 || tag == 3 || tag == 6 || tag == 7;
}

// AIFF, and the AIFF-C compression types whose sample frames are plain samples.
bool plain_aifc(const unsigned char *type) {
  static const char *const kPlain[] = {"NONE", "sowt", "twos", "fl32", "FL32", "fl64",
                                       "FL64", "raw ", "alaw", "ALAW", "ulaw", "ULAW"};
  for (const char *k : kPlain)
    if (std::memcmp(type, k, 4) == 0) return true;
  return false;
}

// Sample pairs (frames) the header of a WAV, W64 or AIFF file promises; -1
// for other files, for compressed encodings (libsndfile counts those) and
// for headers that give no length.
long long header_frames(const ReadAt &read_at) {
  unsigned char h[40] = {};
  if (!read_at(0, h, 12)) return -1;
  if (std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0) {
    uint32_t align = 0;
    bool plain = false;
    for (long long pos = 12; read_at(pos, h, 8);) {
      const uint32_t size = le32(h + 4);
      if (std::memcmp(h, "fmt ", 4) == 0 && size >= 16 &&
          read_at(pos + 8, h, std::min<uint32_t>(size, 26))) {
        align = h[12] | (h[13] << 8);
        plain = block_per_pair(h, size);
      } else if (std::memcmp(h, "data", 4) == 0) {
        if (align == 0 || !plain || size == 0 || size >= kPlaceholderBytes) return -1;
        return size / align;
      }
      pos += 8 + static_cast<long long>(size) + (size & 1);
    }
  } else if (std::memcmp(h, "FORM", 4) == 0 &&
             (std::memcmp(h + 8, "AIFF", 4) == 0 || std::memcmp(h + 8, "AIFC", 4) == 0)) {
    const bool aifc = std::memcmp(h + 8, "AIFC", 4) == 0;
    for (long long pos = 12; read_at(pos, h, 8);) {
      const uint32_t size = be32(h + 4);
      if (std::memcmp(h, "COMM", 4) == 0 && size >= 18 && read_at(pos + 8, h, aifc ? 22 : 18)) {
        if (aifc && (size < 22 || !plain_aifc(h + 18))) return -1;
        const uint64_t channels = (h[0] << 8) | h[1], bits = (h[6] << 8) | h[7];
        const uint64_t frames = be32(h + 2);
        if (frames == 0 || frames * channels * ((bits + 7) / 8) >= kPlaceholderBytes) return -1;
        return static_cast<long long>(frames);
      }
      pos += 8 + static_cast<long long>(size) + (size & 1);
    }
  } else if (std::memcmp(h, "riff", 4) == 0 && read_at(24, h, 16) &&
             std::memcmp(h, "wave", 4) == 0) {
    // W64: 16-byte chunk identifiers (the first four bytes tell them apart)
    // and 64-bit sizes that count the 24-byte chunk header, 8-byte aligned.
    uint32_t align = 0;
    bool plain = false;
    for (long long pos = 40; read_at(pos, h, 24);) {
      const uint64_t size = le64(h + 16);
      if (size < 24) return -1;
      if (std::memcmp(h, "fmt ", 4) == 0 && size >= 40 &&
          read_at(pos + 24, h, static_cast<size_t>(std::min<uint64_t>(size - 24, 26)))) {
        align = h[12] | (h[13] << 8);
        plain = block_per_pair(h, static_cast<size_t>(size - 24));
      } else if (std::memcmp(h, "data", 4) == 0) {
        if (align == 0 || !plain) return -1;
        return static_cast<long long>((size - 24) / align);
      }
      pos += static_cast<long long>((size + 7) & ~uint64_t{7});
    }
  }
  return -1;
}

int bytes_per_sample(int subtype) {
  switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return 1;
    case SF_FORMAT_PCM_16:
      return 2;
    case SF_FORMAT_PCM_24:
      return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      return 4;
    case SF_FORMAT_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

std::string format_name(int format, int mask) {
  SF_FORMAT_INFO fi{};
  fi.format = format & mask;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &fi, sizeof fi) != 0 || fi.name == nullptr)
    return "format " + std::to_string(format & mask);
  return fi.name;
}

// 32-bit integer sample to 16 bits, rounded to nearest (halves upward).
int16_t round_to_16(int32_t x) {
  const int64_t r = (static_cast<int64_t>(x) + 0x8000) >> 16;
  return static_cast<int16_t>(std::min<int64_t>(r, 32767));
}

// Floating-point sample (1.0 = full scale) to 16 bits, rounded and clipped.
int16_t scale_to_16(double v) {
  if (std::isnan(v)) return 0;
  const double s = std::floor(v * 32768.0 + 0.5);
  return static_cast<int16_t>(std::clamp(s, -32768.0, 32767.0));
}

std::string seconds_text(long long pairs, int rate) {
  char s[32];
  std::snprintf(s, sizeof s, "%.2f s", rate > 0 ? static_cast<double>(pairs) / rate : 0.0);
  return s;
}

// Follows symbolic links from `path` to the name of what they end at (which
// need not exist yet).
std::string resolve_links(const std::string &path, const std::string &name) {
  fs::path p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p.string();
    std::error_code ec;
    const fs::path link = fs::read_symlink(p, ec);
    if (ec) throw std::runtime_error(name + ": cannot write: " + ec.message());
    p = link.is_absolute() ? link : p.parent_path() / link;
  }
  throw std::runtime_error(name + ": cannot write: too many levels of symbolic links");
}

void write_all(int fd, const unsigned char *p, size_t n, const std::string &name) {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) throw std::runtime_error(name + ": write failed: " + errno_text());
    p += k;
    n -= static_cast<size_t>(k);
  }
}

// Creates the hidden temporary file ".NAME.part-PID" beside `final_path`,
// exclusively, and claims it for the signal cleanup; it takes the permission
// bits of the file it will replace. Returns its descriptor and sets `temp`
// and `slot`.
int create_temp(const std::string &final_path, const std::string &name, std::string &temp,
                int &slot) {
  const fs::path target = final_path;
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  struct stat old;
  const bool replacing = stat(final_path.c_str(), &old) == 0;
  if (replacing && access(final_path.c_str(), W_OK) != 0)
    throw std::runtime_error(name + ": cannot write: " + errno_text());
  int fd = -1;
  {
    SignalsHeld held;
    std::string stem = ".";  // built in steps: GCC 12 misreads "." + string as overlapping
    stem += target.filename().string();
    stem += ".part-" + std::to_string(static_cast<long>(getpid()));
    for (int k = 0; fd < 0 && k < 100; ++k) {
      temp = (dir / (k == 0 ? stem : stem + "-" + std::to_string(k))).string();
      fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      const std::string why = errno_text();
      temp.clear();
      throw std::runtime_error(name + ": cannot write: " + why);
    }
    slot = claim_slot(temp);
  }
  if (replacing) fchmod(fd, old.st_mode & 07777);
  return fd;
}

// Renames a finished temporary file into place and releases its slot.
void rename_temp(const std::string &temp, const std::string &final_path, int &slot,
                 const std::string &name) {
  SignalsHeld held;
  if (rename(temp.c_str(), final_path.c_str()) != 0)
    throw std::runtime_error(name + ": cannot write: " + errno_text());
  release_slot(slot);
  slot = -1;
}

// Removes an unfinished temporary file and releases its slot.
void remove_temp(const std::string &temp, int &slot) {
  SignalsHeld held;
  unlink(temp.c_str());
  release_slot(slot);
  slot = -1;
}

void put16(std::vector<unsigned char> &b, uint32_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(std::vector<unsigned char> &b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
void put_id(std::vector<unsigned char> &b, const char *id) { b.insert(b.end(), id, id + 4); }

int sf_format_of(Container c) {
  switch (c) {
    case Container::flac:
      return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case Container::aiff:
      return SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    case Container::w64:
      return SF_FORMAT_W64 | SF_FORMAT_PCM_16;
    case Container::ogg:
      return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case Container::opus:
      return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    case Container::mp3:
      return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    case Container::wav:
      break;
  }
  return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

struct ContainerWord {
  const char *word;
  Container container;
};
// The first word of each container is its own; the others are what
// extensions and users also call it.
constexpr ContainerWord kContainerWords[] = {
    {"wav", Container::wav},   {"wave", Container::wav}, {"flac", Container::flac},
    {"aiff", Container::aiff}, {"aif", Container::aiff}, {"w64", Container::w64},
    {"ogg", Container::ogg},   {"oga", Container::ogg},  {"vorbis", Container::ogg},
    {"opus", Container::opus}, {"mp3", Container::mp3},
};

const ContainerWord *find_container(const std::string &word) {
  for (const auto &w : kContainerWords)
    if (lower(word) == w.word) return &w;
  return nullptr;
}

// The rates Opus takes (libopus's; 12000 Hz is none of the library's).
constexpr int kOpusRates[] = {48000, 24000, 16000, 12000, 8000};

}  // namespace

const char *container_word(Container c) {
  for (const auto &w : kContainerWords)
    if (w.container == c) return w.word;
  return "wav";
}

const char *container_extension(Container c) {
  switch (c) {
    case Container::flac:
      return ".flac";
    case Container::aiff:
      return ".aiff";
    case Container::w64:
      return ".w64";
    case Container::ogg:
      return ".ogg";
    case Container::opus:
      return ".opus";
    case Container::mp3:
      return ".mp3";
    case Container::wav:
      break;
  }
  return ".wav";
}

std::string container_words() { return "wav, flac, aiff, w64, ogg (Vorbis), opus or mp3"; }

bool is_lossy(Container c) {
  return c == Container::ogg || c == Container::opus || c == Container::mp3;
}

std::vector<int> writable_rates(Container c, const std::vector<int> &rates_hz) {
  if (c != Container::opus) return rates_hz;
  std::vector<int> out;
  for (int r : rates_hz)
    if (std::find(std::begin(kOpusRates), std::end(kOpusRates), r) != std::end(kOpusRates))
      out.push_back(r);
  return out;
}

bool container_of_extension(const std::string &path, Container &c) {
  const std::string ext = fs::path(path).extension().string();
  if (ext.size() <= 1) return false;
  const auto *w = find_container(ext.substr(1));
  if (w == nullptr || lower(ext) == ".vorbis") return false;
  c = w->container;
  return true;
}

Container container_for(const std::string &path, const std::string &format) {
  if (!format.empty()) {
    if (const auto *w = find_container(format)) return w->container;
    throw UsageError("--format " + format + ": unknown format (" + container_words() + ")");
  }
  if (path == "-") return Container::wav;
  const std::string ext = fs::path(path).extension().string();
  if (ext.size() <= 1) return Container::wav;
  Container c;
  if (container_of_extension(path, c)) return c;
  throw UsageError(path + ": no output format for " + ext +
                   " (.wav, .flac, .aiff, .w64, .ogg, .opus or .mp3; --format chooses one)");
}

std::string display_name(const std::string &path, bool output) {
  if (path == "-") return output ? "standard output" : "standard input";
  return path;
}

bool same_file(const std::string &input, const std::string &output) {
  const auto identify = [](const std::string &path, int fd, struct stat &st) {
    return (path == "-" ? fstat(fd, &st) : stat(path.c_str(), &st)) == 0 && S_ISREG(st.st_mode);
  };
  struct stat a, b;
  return identify(input, STDIN_FILENO, a) && identify(output, STDOUT_FILENO, b) &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void install_signal_cleanup() {
  for (int sig : kCleanupSignals) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // nohup and friends keep their say
    struct sigaction sa {};
    sa.sa_handler = remove_temporaries_and_exit;
    sigemptyset(&sa.sa_mask);
    for (int s : kCleanupSignals) sigaddset(&sa.sa_mask, s);
    sigaction(sig, &sa, nullptr);
  }
}

// ---- Reader

Reader::Reader(const std::string &path) : name_(display_name(path, false)) {
  // One open for the header and the data: a second open of a pipe would
  // take the bytes the first one is to read.
  const bool own = path != "-";
  const int fd = own ? open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC) : STDIN_FILENO;
  if (fd < 0) throw std::runtime_error(name_ + ": cannot read: " + errno_text());
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    if (own) close(fd);
    throw std::runtime_error(name_ + ": cannot read: is a directory");
  }
  const off_t start = lseek(fd, 0, SEEK_CUR);
  info_.seekable = start >= 0;
  // A file's header is read where libsndfile will read it, without moving.
  const long long promised =
      !info_.seekable ? -1 : header_frames([&](long long pos, unsigned char *h, size_t n) {
        return pread(fd, h, n, start + pos) == static_cast<ssize_t>(n);
      });

  SF_INFO sf{};
  if (own) fd_ = fd;  // closed by the destructor, libsndfile leaves it open
  file_ = sf_open_fd(fd, SFM_READ, &sf, SF_FALSE);
  if (!file_) {
    std::string why = sf_strerror(nullptr);
    close(fd);
    fd_ = -1;
    while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
    if (why.rfind("Format not recognised", 0) == 0 || why.rfind("File contains data", 0) == 0)
      why = "not an audio file that libsndfile reads (" + why + ")";
    throw std::runtime_error(name_ + ": cannot read: " + why);
  }
  info_.rate_hz = sf.samplerate;
  info_.channels = sf.channels;
  info_.format =
      format_name(sf.format, SF_FORMAT_TYPEMASK) + ", " + format_name(sf.format, SF_FORMAT_SUBMASK);
  const int subtype = sf.format & SF_FORMAT_SUBMASK;
  switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
      path_ = Path::shorts;
      break;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
      path_ = Path::reals;
      break;
    default:
      path_ = Path::ints;
  }

  const bool counted = sf.frames >= 0 && sf.frames != SF_COUNT_MAX;
  if (info_.seekable && counted) info_.held = sf.frames;
  if (promised >= 0) {
    info_.frames = promised;
  } else if (counted) {
    // From a stream libsndfile reports what the header says, the placeholder
    // of a streaming writer as well.
    const int bytes = bytes_per_sample(subtype);
    const long long data = sf.frames * sf.channels * std::max(bytes, 1);
    if (info_.seekable || data < static_cast<long long>(kPlaceholderBytes))
      info_.frames = sf.frames;
  }
}

Reader::~Reader() {
  if (file_) sf_close(file_);
  if (fd_ >= 0) close(fd_);
}

long Reader::read_stereo(int16_t *dst, long pairs) {
  const size_t n = static_cast<size_t>(pairs) * static_cast<size_t>(info_.channels);
  const bool mono = info_.channels == 1;
  long got = 0;
  const auto spread = [&](const auto &src, auto convert) {
    for (long i = 0; i < got; ++i) {
      const size_t k = static_cast<size_t>(i);
      dst[2 * k] = convert(src[mono ? k : 2 * k]);
      dst[2 * k + 1] = convert(src[mono ? k : 2 * k + 1]);
    }
  };
  switch (path_) {
    case Path::shorts:
      if (!mono) {  // already what the caller wants
        got = static_cast<long>(sf_readf_short(file_, dst, pairs));
        break;
      }
      shorts_.resize(n);
      got = static_cast<long>(sf_readf_short(file_, shorts_.data(), pairs));
      spread(shorts_, [](int16_t v) { return v; });
      break;
    case Path::ints:
      ints_.resize(n);
      got = static_cast<long>(sf_readf_int(file_, ints_.data(), pairs));
      spread(ints_, round_to_16);
      break;
    case Path::reals:
      reals_.resize(n);
      got = static_cast<long>(sf_readf_double(file_, reals_.data(), pairs));
      spread(reals_, scale_to_16);
      break;
  }
  read_ += got;
  position_ += got;
  if (got < pairs) at_end_ = true;
  return got;
}

bool Reader::skip_to(long long pair) {
  if (pair <= position_) return pair == position_;
  if (info_.seekable && sf_seek(file_, pair, SEEK_SET) == pair) {
    position_ = pair;
    return true;
  }
  std::vector<int16_t> drop(2 * 4096);
  while (position_ < pair) {
    const long want = static_cast<long>(std::min<long long>(4096, pair - position_));
    const long got = read_stereo(drop.data(), want);
    read_ -= got;  // dropped pairs are not what was read for the effect
    if (got < want) return false;
  }
  return true;
}

std::string Reader::shortfall() const {
  if (!at_end_) return "";
  const int rate = info_.rate_hz;
  const char *unit = info_.channels == 1 ? " samples" : " sample pairs";
  if (info_.frames >= 0 && position_ < info_.frames)
    return "truncated: the header promises " + std::to_string(info_.frames) + unit + " (" +
           seconds_text(info_.frames, rate) + "), the file holds " + std::to_string(position_) +
           " (" + seconds_text(position_, rate) + ")";
  if (sf_error(file_) != SF_ERR_NO_ERROR)
    return "damaged: decoding stopped after " + std::to_string(position_) + unit + " (" +
           seconds_text(position_, rate) + "): " + sf_strerror(file_);
  return "";
}

// ---- Writer

Writer::Writer(const std::string &target, int rate_hz, Container container,
               long long expected_pairs, double quality)
    : name_(display_name(target, true)) {
  if (writable_rates(container, {rate_hz}).empty())
    throw UsageError(name_ + ": Opus takes 48000, 24000, 16000 or 8000 Hz, not " +
                     std::to_string(rate_hz) + " (--rate converts)");
  try {
    struct stat st;
    if (target == "-") {
      open_fd(STDOUT_FILENO, rate_hz, container, expected_pairs, quality);
    } else if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      if (S_ISDIR(st.st_mode)) throw UsageError(name_ + ": is a directory");
      raw_fd_ = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (raw_fd_ < 0) throw std::runtime_error(name_ + ": cannot write: " + errno_text());
      close_raw_ = true;
      open_fd(raw_fd_, rate_hz, container, expected_pairs, quality);
    } else {
      final_ = resolve_links(target, name_);
      open_temp(rate_hz, container, quality);
    }
  } catch (...) {
    discard();
    throw;
  }
}

void Writer::open_temp(int rate_hz, Container container, double quality) {
  raw_fd_ = create_temp(final_, name_, temp_, slot_);
  close_raw_ = true;
  open_fd(raw_fd_, rate_hz, container, -1, quality);
}

void Writer::open_fd(int fd, int rate_hz, Container container, long long expected_pairs,
                     double quality) {
  if (lseek(fd, 0, SEEK_CUR) >= 0) {
    SF_INFO info{};
    info.samplerate = rate_hz;
    info.channels = 2;
    info.format = sf_format_of(container);
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!file_) throw std::runtime_error(name_ + ": cannot write: " + sf_strerror(nullptr));
    if (quality >= 0 && is_lossy(container)) {
      // libsndfile's compression level: 0 the best quality, 1 the smallest file.
      double level = 1.0 - std::clamp(quality, 0.0, 10.0) / 10.0;
      if (sf_command(file_, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level) != SF_TRUE)
        throw std::runtime_error(name_ + ": cannot set the quality: " + sf_strerror(file_));
    }
    return;
  }
  if (container != Container::wav)
    throw UsageError(name_ + ": a pipe or terminal takes WAV only, not " +
                     std::string(container_word(container)) + " (--format wav)");
  // The canonical 44-byte header libsndfile also writes for 16-bit stereo.
  raw_fd_ = fd;
  const long long data = expected_pairs >= 0 ? expected_pairs * 4 : -1;
  const bool known = data >= 0 && data <= 0xFFFFFFFFLL - 36;
  std::vector<unsigned char> h;
  put_id(h, "RIFF");
  put32(h, known ? static_cast<uint32_t>(36 + data) : 0xFFFFFFFFu);
  put_id(h, "WAVE");
  put_id(h, "fmt ");
  put32(h, 16);
  put16(h, 1);  // PCM
  put16(h, 2);  // channels
  put32(h, static_cast<uint32_t>(rate_hz));
  put32(h, static_cast<uint32_t>(rate_hz) * 4);
  put16(h, 4);   // bytes per sample pair
  put16(h, 16);  // bits per sample
  put_id(h, "data");
  put32(h, known ? static_cast<uint32_t>(data) : 0xFFFFFFFFu);
  write_all(fd, h.data(), h.size(), name_);
}

void Writer::write(const int16_t *stereo, long pairs) {
  if (file_) {
    if (sf_writef_short(file_, stereo, pairs) != pairs)
      throw std::runtime_error(name_ + ": write failed: " + sf_strerror(file_));
    return;
  }
  bytes_.clear();
  for (long i = 0; i < 2 * pairs; ++i) put16(bytes_, static_cast<uint16_t>(stereo[i]));
  write_all(raw_fd_, bytes_.data(), bytes_.size(), name_);
}

void Writer::commit() {
  if (file_) {
    const int rc = sf_close(file_);
    file_ = nullptr;
    if (rc != 0) throw std::runtime_error(name_ + ": write failed: " + sf_error_number(rc));
  }
  if (close_raw_ && raw_fd_ >= 0) {
    const int rc = close(raw_fd_);
    raw_fd_ = -1;
    if (rc != 0) throw std::runtime_error(name_ + ": write failed: " + errno_text());
  }
  if (!temp_.empty()) rename_temp(temp_, final_, slot_, name_);
  committed_ = true;
}

Writer::~Writer() { discard(); }

void Writer::discard() {
  if (file_) sf_close(file_);
  file_ = nullptr;
  if (close_raw_ && raw_fd_ >= 0) close(raw_fd_);
  raw_fd_ = -1;
  if (!committed_ && !temp_.empty()) remove_temp(temp_, slot_);
}

// ---- Other files

void write_file(const std::string &target, const std::string &bytes) {
  const std::string name = display_name(target, true);
  const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
  if (target == "-") {
    write_all(STDOUT_FILENO, data, bytes.size(), name);
    return;
  }
  std::string temp, final_path;
  int fd = -1, slot = -1;
  struct stat st;
  if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) throw UsageError(name + ": is a directory");
    fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(name + ": cannot write: " + errno_text());
  } else {
    final_path = resolve_links(target, name);
    fd = create_temp(final_path, name, temp, slot);
  }
  try {
    write_all(fd, data, bytes.size(), name);
    const int rc = close(fd);
    fd = -1;
    if (rc != 0) throw std::runtime_error(name + ": write failed: " + errno_text());
    if (!temp.empty()) rename_temp(temp, final_path, slot, name);
  } catch (...) {
    if (fd >= 0) close(fd);
    if (!temp.empty()) remove_temp(temp, slot);
    throw;
  }
}

}  // namespace fx::io
