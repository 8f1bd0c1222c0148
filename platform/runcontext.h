// The record of one layer for the running program: a thread-local pointer
// that a scope guard sets for its lifetime and puts back after it, so runs
// on different threads, and nested runs, each see their own.
#pragma once

#include <cassert>

namespace tarvo::platform {

template <class Record>
class RunScope {
 public:
  explicit RunScope(Record& record) : previous_(current_) { current_ = &record; }
  ~RunScope() { current_ = previous_; }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

  static Record& current() {
    assert(current_ && "no run context");
    return *current_;
  }
  // The current record, or nullptr outside every scope.
  static Record* find() { return current_; }

 private:
  static constinit inline thread_local Record* current_ = nullptr;
  Record* previous_;
};

}  // namespace tarvo::platform
