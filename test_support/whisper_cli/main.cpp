// A stand-in for `whisper-cli`, started by the voice tests in its place.
//
// It accepts exactly the call the application makes:
//   whisper-cli -m MODEL -f WAV --no-timestamps -l en
// checks that MODEL exists and that WAV is a 16 kHz, mono, signed 16-bit
// little-endian PCM WAV file, and prints a transcript naming the number of
// samples it read:
//   " Clip of 16000 samples at 16 kHz.\n"
// A wrong call ends with status 2, a missing model with 3, a file that is
// not such a WAV with 4, each with the reason on standard error.
//
// LUMRA_WHISPER_STANDIN names a JSON file read at every run (so a test can
// change it between runs) with any of:
//   "stdout": "text"    printed instead of the transcript; "{samples}" is replaced
//   "stderr": "text"    printed on standard error
//   "status": N         the exit status (default 0)
//   "delay_ms": N       a pause before answering
//   "log": "FILE"       a JSON line per run is appended: {"args", "samples",
//                       "start_ns", "end_ns"} (monotonic clock), to see runs
//                       in order and whether any two overlapped
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;

int64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

uint32_t le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// The number of samples in a 16 kHz mono s16le PCM WAV file, or the reason
// it is not one.
bool wav_samples(const std::string& path, uint64_t& samples, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return why = "cannot open " + path, false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string b = buffer.str();
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
    return why = "no RIFF/WAVE header", false;
  bool format_seen = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const uint32_t size = le32(b, at + 4);
    const size_t body = at + 8;
    if (id == "fmt ") {
      if (size < 16 || body + 16 > b.size()) return why = "short fmt chunk", false;
      const uint16_t format = le16(b, body), channels = le16(b, body + 2), bits = le16(b, body + 14);
      const uint32_t rate = le32(b, body + 4);
      if (format != 1) return why = "format " + std::to_string(format) + " is not PCM", false;
      if (channels != 1) return why = std::to_string(channels) + " channels, not mono", false;
      if (rate != 16000) return why = "sample rate " + std::to_string(rate) + ", not 16000", false;
      if (bits != 16) return why = std::to_string(bits) + " bits per sample, not 16", false;
      format_seen = true;
    } else if (id == "data") {
      if (!format_seen) return why = "data before fmt", false;
      samples = std::min<uint64_t>(size, b.size() - body) / 2;
      return true;
    }
    at = body + size + (size & 1);
  }
  return why = "no data chunk", false;
}

json read_script() {
  const char* path = std::getenv("LUMRA_WHISPER_STANDIN");
  if (!path || !*path) return json::object();
  std::ifstream in(path);
  json script = json::parse(in, nullptr, false);
  return script.is_object() ? script : json::object();
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t start = monotonic_ns();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() != 7 || args[0] != "-m" || args[2] != "-f" || args[4] != "--no-timestamps" || args[5] != "-l" ||
      args[6] != "en") {
    std::cerr << "whisper-cli stand-in: unexpected arguments:";
    for (const auto& a : args) std::cerr << " [" << a << "]";
    std::cerr << "\n";
    return 2;
  }
  if (!std::filesystem::exists(args[1])) {
    std::cerr << "error: failed to open model '" << args[1] << "'\n";
    return 3;
  }
  uint64_t samples = 0;
  std::string why;
  if (!wav_samples(args[3], samples, why)) {
    std::cerr << "error: " << args[3] << ": " << why << "\n";
    return 4;
  }

  const json script = read_script();
  if (script.contains("delay_ms")) std::this_thread::sleep_for(std::chrono::milliseconds(script["delay_ms"].get<int>()));
  std::string out = script.value("stdout", std::string(" Clip of {samples} samples at 16 kHz.\n"));
  for (size_t at; (at = out.find("{samples}")) != std::string::npos;) out.replace(at, 9, std::to_string(samples));
  std::cout << out << std::flush;
  std::cerr << script.value("stderr", std::string()) << std::flush;

  if (script.contains("log")) {
    std::ofstream log(script["log"].get<std::string>(), std::ios::app);
    log << json{{"args", args}, {"samples", samples}, {"start_ns", start}, {"end_ns", monotonic_ns()}}.dump() << "\n";
  }
  return script.value("status", 0);
}
