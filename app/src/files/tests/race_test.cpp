// Places swapped while they are read: a link to a secret renamed over an
// allowed file and back, and a FIFO in the same spot. The check and the
// read must agree on one file, and no read may block.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <thread>

#include "files/file_ops.h"
#include "files/tests/home_tree.h"

namespace lumra::files {
namespace {

using testing::HomeTree;

struct Swapper {
  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread thread;

  // Renames `other` over `target` and the saved original back, again and again.
  Swapper(const std::string& target, const std::string& other_tmp, const std::string& original_tmp,
          const std::function<void()>& make_other) {
    thread = std::thread([=, this] {
      while (!stop.load()) {
        ::link(target.c_str(), original_tmp.c_str());  // keep the real file
        make_other();
        ::rename(other_tmp.c_str(), target.c_str());
        std::this_thread::yield();
        ::rename(original_tmp.c_str(), target.c_str());
        ++swaps;
      }
    });
  }
  ~Swapper() {
    stop = true;
    thread.join();
  }
};

TEST(SandboxRace, ALinkSwappedInAfterTheCheckIsNeverRead) {
  HomeTree tree;
  const std::string target = tree.at("Documents/report.txt");
  tree.write("Documents/report.txt", "public report");
  const std::string link_tmp = tree.at("Documents/.swap_link");
  const std::string secret = tree.at(".ssh/k");
  Swapper swapper(target, link_tmp, tree.at("Documents/.swap_orig"), [&] {
    ::unlink(link_tmp.c_str());
    ::symlink(secret.c_str(), link_tmp.c_str());
  });
  const Sandbox sandbox = current_sandbox();
  long reads = 0, read_ok = 0, refused = 0, leaks = 0;
  // Until both outcomes have been seen many times (bounded by a count).
  while (reads < 200000 && (reads < 3000 || read_ok < 100 || refused < 100)) {
    ++reads;
    auto read = read_file(sandbox, "~/Documents/report.txt");
    if (read) {
      ++read_ok;
      if (read->content.find("SECRET") != std::string::npos) ++leaks;
    } else {
      ++refused;
    }
    std::string pieces;
    (void)read_file_pieces(sandbox, "~/Documents/report.txt", [&](std::string_view p) {
      pieces += p;
      return true;
    });
    if (pieces.find("SECRET") != std::string::npos) ++leaks;
  }
  std::cout << reads << " reads: " << read_ok << " read the file, " << refused << " met the link, " << leaks
            << " leaks\n";
  EXPECT_EQ(leaks, 0) << reads << " reads, " << read_ok << " read, " << refused << " refused";
  EXPECT_GT(read_ok, 0);
  EXPECT_GT(refused, 0) << "the swap never met a read in " << reads << " reads";
}

TEST(SandboxRace, AFifoSwappedInNeverBlocksARead) {
  HomeTree tree;
  const std::string target = tree.at("Documents/data.csv");
  tree.write("Documents/data.csv", "a,b\n1,2\n");
  const std::string fifo_tmp = tree.at("Documents/.swap_fifo");
  Swapper swapper(target, fifo_tmp, tree.at("Documents/.swap_orig"), [&] {
    ::unlink(fifo_tmp.c_str());
    ::mkfifo(fifo_tmp.c_str(), 0600);
  });
  const Sandbox sandbox = current_sandbox();
  // The reads run beside the test; a blocked open or read would keep them
  // from finishing, which the bounded wait below reports.
  // The thread is left behind if it blocks, so the wait stays bounded.
  auto finished = std::make_shared<std::promise<int>>();
  auto reads = finished->get_future();
  std::thread([finished, sandbox] {
    int done = 0;
    for (; done < 3000; ++done) {
      (void)read_file(sandbox, "~/Documents/data.csv");
      (void)read_file_pieces(sandbox, "~/Documents/data.csv", [](std::string_view) { return true; });
    }
    finished->set_value(done);
  }).detach();
  ASSERT_EQ(reads.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "a read blocked on the FIFO";
  EXPECT_EQ(reads.get(), 3000);
}

}  // namespace
}  // namespace lumra::files
