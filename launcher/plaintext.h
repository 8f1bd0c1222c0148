// The picture for when the emulated screen is lost: the plain text of the
// last output, its control sequences left out, as a terminal 80 columns
// wide would have shown it line by line.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::launcher {

// 80 x 25 bytes of code page 437, as Screen::picture() lays them out: the
// row the output ended on at the bottom. Characters the code page lacks
// show as '?'.
std::string plainTextPicture(std::string_view output);

}  // namespace tarvo::launcher
