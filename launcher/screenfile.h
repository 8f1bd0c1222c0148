// The picture file, written as the shell writes its own files: whole or not
// at all, through a link only when the link stays inside its folder, and
// never into a FIFO, a folder or a read-only file.
#pragma once

#include <string>

namespace tarvo::launcher {

// Replaces the file `path` with `content` by way of a temporary file beside
// it. False, with `error` saying why, when it cannot or must not.
bool writeScreenFile(const std::string& path, const std::string& content, std::string& error);

}  // namespace tarvo::launcher
