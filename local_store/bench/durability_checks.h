#pragma once
// The kill loop's checks: after each kill the library is reopened and
// must be whole and hold every reported write.
//
// What a kill may leave: the writer sends "begin" before a call and "done"
// after it, one call at a time, so at most one write is in flight (begun,
// not reported). Every record must hold exactly its last reported value and
// stamp. The one record the write in flight touches may instead hold that
// write's value, whole (never some fields of it), with a newer stamp; a
// create in flight may leave that one unreported row, a delete in flight
// may have removed the row. Anything else is a lost write or a stray row.
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "durability_ops.h"

namespace lumra::store::durability {

// Counts over the whole run.
struct Totals {
  int trials = 0;
  long acked = 0;
  int in_flight = 0;          // kills that caught a write begun and not reported
  int in_flight_applied = 0;  // ... of which the store holds the write
  int lost = 0;               // reported writes not found as reported
  int stray = 0;              // rows no write accounts for
  int integrity = 0;
  int fts = 0;
  int chunks = 0;
  int writer = 0;  // the writer failed a call or ended before the kill
};

// Prints one fault of `trial` to stderr; after the first 40, counts only.
void problem(int trial, const std::string& what);

// Reopens and migrates the library at `path` and checks it: integrity and
// the full-text tables (before and after migrate), the chunks, and the
// records against `model` (the reported writes), `in_flight` (the write
// begun and not reported, if any) and `deleted` (every reported delete).
// Faults go to problem() and into `totals`; `model` becomes what the store
// holds, the next trial's starting point.
void check_after_kill(const std::filesystem::path& path, Model& model, const std::optional<Op>& in_flight,
                      const std::set<std::string>& deleted, int trial, Totals& totals);

// Prints the run's summary to stdout: the totals, the records `model`
// holds at the end and the time taken.
void print_totals(const Totals& t, const Model& model, double secs);

// Any lost write, stray row, damaged file or failed writer.
bool failed(const Totals& t);

}  // namespace lumra::store::durability
