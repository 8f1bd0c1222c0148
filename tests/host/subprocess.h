// Child processes for the host tests.
#pragma once

#include "common/childprocess.h"

namespace tarvo::host::test {

using tarvo::test::Finished;
using tarvo::test::runProgram;

}  // namespace tarvo::host::test
