/*
 * Runs a builder on a separate thread with a chosen stack size and waits for the outcome. A Job on
 * the caller's stack carries the builder in and the result or failure text out. That sharing
 * relies on the join: the thread has finished before the caller reads the Job or returns. Failures
 * end the process instead of being returned.
 */
#include "manifest/context_thread.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

namespace lumra::manifest {
namespace {

struct Job {
  const std::function<AppContext()>* builder;
  std::optional<AppContext> result;
  std::string failure;
  bool failed = false;
};

void* run_job(void* arg) {
  auto* job = static_cast<Job*>(arg);
  pthread_setname_np(pthread_self(), "app-context");
  // An exception leaving the thread's start routine would terminate the process before the caller
  // could print its line, so failures are recorded in the Job.
  try {
    job->result = (*job->builder)();
  } catch (const std::exception& e) {
    job->failed = true;
    job->failure = e.what();
  } catch (...) {
    job->failed = true;
  }
  return nullptr;
}

[[noreturn]] void panic(const char* message) {
  std::fprintf(stderr, "lumra-ai: %s\n", message);
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace

AppContext build_on_context_thread(const std::function<AppContext()>& builder) {
  Job job{&builder, std::nullopt, {}, false};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, run_job, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) panic("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (job.failed) {
    std::string line = "the generated application context panicked during creation";
    if (!job.failure.empty()) line += ": " + job.failure;
    std::fprintf(stderr, "%s\n", line.c_str());
    // _Exit runs no destructors or exit handlers, so output is flushed first.
    std::fflush(stderr);
    std::_Exit(101);
  }
  // Reached only when the builder returned normally, so result holds a value.
  return std::move(*job.result);
}

size_t current_thread_stack_size() {
  pthread_attr_t attr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
}

}  // namespace lumra::manifest
