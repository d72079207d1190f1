// A small LV2 host on lilv, as a desktop host runs plugins: every plugin
// instantiated on the main thread, then each run on a thread of its own, all
// at once, over the same input. Each writes what its plugin gave, as 16-bit
// values, from the first block on (the latency included).
//
//   lilv_host RATE BLOCK IN.raw OUT.raw=URI[,SYMBOL=VALUE...] ...
//
// IN.raw and OUT.raw hold interleaved stereo 16-bit little-endian values.
// Controls not given keep their defaults. Exit 1 with a message when a plugin
// is missing or refused, or an output is not a 16-bit value.
#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <barrier>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Ids begin at 1 because LV2 keeps 0 for a failed mapping. There is no lock, so calls must come
// from one thread at a time; plugins that map their URIs while being instantiated do so on the
// main thread here.
std::map<std::string, LV2_URID> g_urids;
LV2_URID map_uri(LV2_URID_Map_Handle, const char *uri) {
  // `emplace` leaves an existing entry alone, so a repeated URI gets its first id back: two new
  // URIs get 1 and 2, and asking for the first again still gives 1.
  const auto [at, added] = g_urids.emplace(uri, static_cast<LV2_URID>(g_urids.size() + 1));
  return at->second;
}

// One output file and the plugin that fills it. The main thread prepares it, then one worker alone
// writes `result` and `exact`, and the main thread reads them after the join, so no lock is
// needed.
struct Job {
  std::string out, uri;
  std::map<std::string, float> settings;
  LilvInstance *instance = nullptr;
  // The plugin keeps pointers to these elements, so the vector must not be resized once the ports
  // are connected.
  std::vector<float> controls;  // one per port
  int in_l = -1, in_r = -1, out_l = -1, out_r = -1;
  std::vector<int16_t> result;
  bool exact = true;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s RATE BLOCK IN.raw OUT.raw=URI[,SYMBOL=VALUE...] ...\n",
                 argv[0]);
    return 2;
  }
  const double rate = std::atof(argv[1]);
  const auto block = static_cast<uint32_t>(std::atoi(argv[2]));
  std::ifstream in_file(argv[3], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in_file)), {});
  // Halving drops an odd last byte, and `pairs` drops an unpaired last value: 10 bytes give 5
  // values and 2 pairs.
  std::vector<int16_t> input(bytes.size() / 2);
  std::memcpy(input.data(), bytes.data(), input.size() * 2);
  const size_t pairs = input.size() / 2;

  LilvWorld *world = lilv_world_new();
  lilv_world_load_all(world);
  const LilvPlugins *plugins = lilv_world_get_all_plugins(world);
  LilvNode *audio = lilv_new_uri(world, LV2_CORE__AudioPort);
  LilvNode *input_port = lilv_new_uri(world, LV2_CORE__InputPort);
  LV2_URID_Map map{nullptr, map_uri};
  const LV2_Feature map_feature{LV2_URID__map, &map};
  const LV2_Feature *features[] = {&map_feature, nullptr};

  std::vector<Job> jobs;
  for (int a = 4; a < argc; ++a) {
    Job job;
    const std::string job_arg = argv[a];
    // Only the first '=' ends the file name, so "a.raw=urn:x,gain=2" gives file "a.raw", URI
    // "urn:x" and the setting gain = 2.
    const auto eq = job_arg.find('=');
    job.out = job_arg.substr(0, eq);
    std::stringstream parts(job_arg.substr(eq + 1));
    std::getline(parts, job.uri, ',');
    for (std::string s; std::getline(parts, s, ',');) {
      const auto e = s.find('=');
      job.settings[s.substr(0, e)] = std::stof(s.substr(e + 1));
    }
    jobs.push_back(job);
  }
  // A separate pass, so that `jobs` no longer grows once ports and threads refer to its elements.
  for (Job &job : jobs) {
    LilvNode *uri = lilv_new_uri(world, job.uri.c_str());
    const LilvPlugin *plugin = lilv_plugins_get_by_uri(plugins, uri);
    lilv_node_free(uri);
    if (plugin == nullptr) {
      std::fprintf(stderr, "lilv_host: no plugin %s\n", job.uri.c_str());
      return 1;
    }
    job.instance = lilv_plugin_instantiate(plugin, rate, features);
    if (job.instance == nullptr) {
      std::fprintf(stderr, "lilv_host: %s refused at %g Hz\n", job.uri.c_str(), rate);
      return 1;
    }
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    job.controls.assign(ports, 0.0f);
    std::vector<float> defaults(ports);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    for (uint32_t p = 0; p < ports; ++p) {
      const LilvPort *port = lilv_plugin_get_port_by_index(plugin, p);
      const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
      if (lilv_port_is_a(plugin, port, audio)) {
        const bool is_in = lilv_port_is_a(plugin, port, input_port);
        // The side comes from the last letter of the port's symbol: 'l' is left, anything else is
        // right.
        const bool left = symbol.back() == 'l';
        (is_in ? (left ? job.in_l : job.in_r) : (left ? job.out_l : job.out_r)) =
            static_cast<int>(p);
        continue;
      }
      // lilv reports NaN for a port that declares no default; such a port starts at 0.
      job.controls[p] = std::isnan(defaults[p]) ? 0.0f : defaults[p];
      if (const auto s = job.settings.find(symbol); s != job.settings.end())
        job.controls[p] = s->second;
      // Control outputs are connected here too, which gives the plugin somewhere to write them.
      lilv_instance_connect_port(job.instance, p, &job.controls[p]);
    }
    lilv_instance_activate(job.instance);
  }

  // Holds each worker until all have connected their buffers, so that the runs overlap.
  std::barrier start(static_cast<std::ptrdiff_t>(jobs.size()));
  std::vector<std::thread> threads;
  for (Job &job : jobs)
    threads.emplace_back([&] {
      std::vector<float> l(block), r(block), ol(block), orr(block);
      lilv_instance_connect_port(job.instance, static_cast<uint32_t>(job.in_l), l.data());
      lilv_instance_connect_port(job.instance, static_cast<uint32_t>(job.in_r), r.data());
      lilv_instance_connect_port(job.instance, static_cast<uint32_t>(job.out_l), ol.data());
      lilv_instance_connect_port(job.instance, static_cast<uint32_t>(job.out_r), orr.data());
      // Room for the whole output, so that `push_back` does not reallocate between runs.
      job.result.reserve(input.size());
      start.arrive_and_wait();
      for (size_t at = 0; at < pairs; at += block) {
        // The last block may be short: 1000 pairs in blocks of 300 run as 300, 300, 300 and 100.
        const auto n = static_cast<uint32_t>(std::min<size_t>(block, pairs - at));
        for (uint32_t i = 0; i < n; ++i) {
          // Dividing by a power of two is exact in float, so a plugin that passes samples through
          // gives back the same 16-bit values.
          l[i] = static_cast<float>(input[2 * (at + i)]) / 32768.0f;
          r[i] = static_cast<float>(input[2 * (at + i) + 1]) / 32768.0f;
        }
        lilv_instance_run(job.instance, n);
        for (uint32_t i = 0; i < n; ++i)
          for (const float v : {ol[i] * 32768.0f, orr[i] * 32768.0f}) {
            // Once false it stays false. A fraction, a NaN or an output of 1.0, which scales to
            // 32768, all clear it.
            job.exact = job.exact && v == std::floor(v) && v >= -32768.0f && v <= 32767.0f;
            job.result.push_back(static_cast<int16_t>(v));
          }
      }
    });
  for (auto &t : threads) t.join();

  int status = 0;
  for (Job &job : jobs) {
    lilv_instance_deactivate(job.instance);
    lilv_instance_free(job.instance);
    // An inexact result is still written out, and the remaining jobs are still finished; only the
    // exit status records it.
    if (!job.exact) {
      std::fprintf(stderr, "lilv_host: %s gave a value that is not 16-bit\n", job.uri.c_str());
      status = 1;
    }
    std::ofstream out(job.out, std::ios::binary);
    out.write(reinterpret_cast<const char *>(job.result.data()),
              static_cast<std::streamsize>(job.result.size() * 2));
    // Flushing here brings out buffered write errors while they can still be reported; a file that
    // failed to open fails this test as well.
    if (!out.flush()) {
      std::fprintf(stderr, "lilv_host: cannot write %s\n", job.out.c_str());
      status = 1;
    }
  }
  // The world goes last, after the instances and nodes made from it.
  lilv_node_free(audio);
  lilv_node_free(input_port);
  lilv_world_free(world);
  return status;
}
