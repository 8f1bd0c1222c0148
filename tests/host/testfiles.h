// Temporary directories, files and PNG reading for the host tests.
#pragma once

#include "common/png.h"
#include "common/tempdir.h"

namespace tarvo::host::test {

using tarvo::test::Png;
using tarvo::test::readPng;
using tarvo::test::TempDir;

}  // namespace tarvo::host::test
