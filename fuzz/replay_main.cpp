// Runs the fuzz driver over the files or folders given, once each: the saved
// corpus becomes a regression test in builds without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

void run_file(const std::filesystem::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char **argv) {
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      for (const auto &e : std::filesystem::directory_iterator(p)) {
        if (e.is_regular_file()) {
          run_file(e.path());
          ++files;
        }
      }
    } else {
      run_file(p);
      ++files;
    }
  }
  // An empty input and a short one always run, so that no corpus is still a test.
  const uint8_t few[] = {1, 2, 3, 4, 5, 6, 7, 8};
  LLVMFuzzerTestOneInput(few, 0);
  LLVMFuzzerTestOneInput(few, sizeof few);
  std::printf("replayed %d inputs\n", files);
  return 0;
}
