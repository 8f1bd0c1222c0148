// The hand-off to the outer batch file: HMTMP.BAT and the exit codes.
#pragma once

#include <string>

#include "shell/menufiles.h"

namespace tarvo::shell {

enum class FadeKind { Plain, Stretch };

void markOuterBatch();
// Creates HMTMP.BAT empty in its slot; one that cannot be created (read-only,
// a stale link) is removed and created again.
void openHandoffFile();
// Writes the hand-off at offset 0; false when it could not be written whole,
// and then the file is left empty.
bool writeHandoff(const std::string& text);
// Writes the hand-off, or tells the user that it cannot be written; false
// then, and the caller stays in its menu instead of leaving with 0.
bool handOver(const std::string& text);
// Closes HMTMP.BAT's slot; the file keeps what was written.
void closeHandoffFile();
std::string programHandoffText(const MenuEntry& entry);
std::string shellHandoffText();
[[noreturn]] void leaveShell(int exitCode, FadeKind fade);

}  // namespace tarvo::shell
