#include "host/frontends/frontends.h"

#include "host/headless.h"
#include "host/vnc/vnc.h"
#include "host/window/window.h"

namespace tarvo::host {

namespace {

// Each front end defines its entry (name, clock, whether it needs a script,
// where its broadcasts come from, how to open it) beside the code that opens
// it; this is the one list of them. It lives in a library of its own above
// the host core and every front end's library: the core cannot link a front
// end that needs an outside library (the window needs SDL), and run() takes
// the table from main() instead. A new front end adds its entry here.
constexpr const FrontEnd* kFrontEnds[] = {&kWindowFrontEnd, &kHeadlessFrontEnd, &kVncFrontEnd};

}  // namespace

FrontEndTable frontEnds() { return kFrontEnds; }

}  // namespace tarvo::host
