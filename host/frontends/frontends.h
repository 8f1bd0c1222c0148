// The front-end table: every front end tarvo is built with.
#pragma once

#include "host/frontend.h"

namespace tarvo::host {

// The window first: it is the default.
FrontEndTable frontEnds();

}  // namespace tarvo::host
