/*
 * Feeds a script's input to the machine on a virtual clock and ends the run when the script fails
 * or runs out. nextEventTime says when deliver next has work, deliver hands over what is due, and
 * inputIdle ends an exhausted script's run early. They share ending_, which prevents a second exit
 * request.
 */
#include "host/headless.h"

#include "platform/machine.h"

namespace tarvo::host {

namespace {

std::unique_ptr<platform::HostLink> openHeadless(const FrontEndSetup& setup, std::string& error) {
  if (!setup.script) {
    error = "the headless front end needs a script";
    return nullptr;
  }
  return std::make_unique<HeadlessFrontEnd>(*setup.script, setup.input, setup.err);
}

}  // namespace

const FrontEnd kHeadlessFrontEnd{"headless", FrontEnd::Clock::Virtual, true,
                                 FrontEnd::Broadcasts::ScriptOnly, openHeadless};

void HeadlessFrontEnd::deliver(platform::Machine& machine) {
  // Before the next event nothing is due and the script has not run out.
  if (ending_ || machine.now() < runner_.nextTime()) return;
  std::string error;
  if (!runner_.deliverDue(machine, input_, error)) {
    err_ << error << '\n';
    ending_ = true;
    machine.requestExit(2);
    return;
  }
  // If endTime is 5,000,000, this fallback ends the run at 65,000,000, unless inputIdle has done
  // so before.
  if (runner_.ranOut(machine.now()) && machine.now() >= runner_.endTime() + kRunOutLimitUs)
    ranOut(machine);
}

uint64_t HeadlessFrontEnd::nextEventTime(const platform::Machine& machine) {
  if (ending_) return kNever;
  return runner_.ranOut(machine.now()) ? runner_.endTime() + kRunOutLimitUs : runner_.nextTime();
}

void HeadlessFrontEnd::inputIdle(platform::Machine& machine) {
  if (!ending_ && runner_.ranOut(machine.now())) ranOut(machine);
}

void HeadlessFrontEnd::ranOut(platform::Machine& machine) {
  err_ << "tarvo: the script ran out while the program was still running\n";
  ending_ = true;
  machine.requestExit(3);
}

}  // namespace tarvo::host
