// Kill loop for the store: a forked writer mixes the writes the pages make
// (notes, documents, spreadsheets whole and by cell patch, deletes) and
// reports each one done only after the store call returned; the parent
// SIGKILLs it after a random number of those reports and a random delay,
// reopens the library and checks that it is whole and holds every reported
// write. One library is carried through all trials, so each trial also
// starts from a file that was itself recovered after a kill.
//
//   durability_loop [trials] [seed]
//
// The writes are in durability_ops.h, the writer and its report lines in
// durability_writer.h, what a kill may leave and the checks of it in
// durability_checks.h.
#include <signal.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "durability_checks.h"
#include "durability_ops.h"
#include "durability_writer.h"
#include "store/local_store.h"

namespace lumra::store::durability {
namespace {

// The writer's report lines, as they arrive on the pipe.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  bool next(std::string& line) {
    while (true) {
      auto nl = buf_.find('\n');
      if (nl != std::string::npos) {
        line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return true;
      }
      char chunk[4096];
      ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buf_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buf_;
};

void run_trial(const std::filesystem::path& path, Model& model, std::set<std::string>& deleted, std::uint64_t seed,
               int trial, std::mt19937_64& rng, Totals& totals) {
  // Kill points from before the first write to a few hundred in, each
  // after a delay that lands it anywhere inside a write.
  int kill_after = rng() % 4 == 0 ? static_cast<int>(rng() % 6) : static_cast<int>(rng() % 250);
  auto delay = std::chrono::microseconds(rng() % 3000);
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(fds[0]);
    run_writer(path, model, seed, trial, fds[1]);
  }
  close(fds[1]);
  auto kill_writer = [&] {
    usleep(static_cast<useconds_t>(delay.count()));
    kill(child, SIGKILL);
  };
  if (kill_after == 0) kill_writer();
  LineReader reader(fds[0]);
  std::optional<Op> pending;
  std::string line, writer_error;
  int acks = 0;
  // Reports already in the pipe when the kill lands were also written
  // after their calls returned: read to the end.
  while (reader.next(line)) {
    if (line.starts_with("B ")) {
      pending = parse_begin(line);
    } else if (line.starts_with("A ") && pending) {
      auto [no, ack] = parse_ack(line);
      if (no != pending->no) throw std::runtime_error("report out of order: " + line);
      apply_ack(model, *pending, ack);
      if (is_delete(pending->type)) deleted.insert(pending->target);
      pending.reset();
      ++totals.acked;
      if (++acks == kill_after) kill_writer();
    } else if (line.starts_with("E ")) {
      writer_error = line.substr(2);
    }
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL || !writer_error.empty()) {
    ++totals.writer;
    problem(trial, "writer ended before the kill (status " + std::to_string(status) + "): " + writer_error);
  }
  check_after_kill(path, model, pending, deleted, trial, totals);
  ++totals.trials;
}

int run(int trials, std::uint64_t seed) {
  std::string pattern = (std::filesystem::temp_directory_path() / "lumra-durability-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  std::filesystem::path dir = pattern, path = dir / "lumra.db";
  {
    auto s = open_at(path);
    if (!s || !migrate(*s)) throw std::runtime_error("cannot create the library");
  }
  std::printf("durability_loop: %d trials, seed %llu, library %s\n", trials, static_cast<unsigned long long>(seed),
              path.c_str());
  std::fflush(stdout);  // not to be copied into each writer's buffer
  std::mt19937_64 rng(mix(seed));
  Model model;
  std::set<std::string> deleted;
  Totals t;
  auto start = std::chrono::steady_clock::now();
  for (int trial = 0; trial < trials; ++trial) {
    run_trial(path, model, deleted, seed, trial, rng, t);
    if ((trial + 1) % 50 == 0) std::printf("  %d trials, %ld writes reported\n", trial + 1, t.acked);
    std::fflush(stdout);
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  print_totals(t, model, secs);
  bool bad = failed(t);
  std::error_code ec;
  if (bad) std::printf("library kept for inspection: %s\n", dir.c_str());
  else std::filesystem::remove_all(dir, ec);
  return bad ? 1 : 0;
}

}  // namespace
}  // namespace lumra::store::durability

int main(int argc, char** argv) {
  int trials = argc > 1 ? std::atoi(argv[1]) : 300;
  auto now = std::chrono::system_clock::now().time_since_epoch().count();
  std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : static_cast<std::uint64_t>(now);
  if (trials <= 0) {
    std::fprintf(stderr, "usage: durability_loop [trials] [seed]\n");
    return 2;
  }
  spdlog::set_level(spdlog::level::warn);  // one "store opened" line per trial otherwise
  try {
    return lumra::store::durability::run(trials, seed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "durability_loop: %s\n", e.what());
    return 2;
  }
}
