// The headless front end: no window, a virtual clock, the input from a script.
#pragma once

#include <ostream>

#include "host/frontend.h"
#include "host/hostinput.h"
#include "host/scriptrunner.h"
#include "platform/hostlink.h"

namespace tarvo::host {

class HeadlessFrontEnd final : public platform::HostLink {
 public:
  // After the script has run out the run ends (exit status 3) at the first
  // poll for input that finds nothing, or this much later at the latest.
  static constexpr uint64_t kRunOutLimitUs = 60'000'000;

  HeadlessFrontEnd(ScriptRunner& runner, HostInput& input, std::ostream& err)
      : runner_(runner), input_(input), err_(err) {}

  void deliver(platform::Machine& machine) override;
  uint64_t nextEventTime(const platform::Machine& machine) override;
  void sleepUntil(platform::Machine&, uint64_t) override {}
  void inputIdle(platform::Machine& machine) override;

 private:
  void ranOut(platform::Machine& machine);

  ScriptRunner& runner_;
  HostInput& input_;
  std::ostream& err_;
  bool ending_ = false;
};

// The front-end table's entry: a virtual clock, a script needed, broadcasts
// from the script only.
extern const FrontEnd kHeadlessFrontEnd;

}  // namespace tarvo::host
