// The hand-off to the outer batch file: HMTMP.BAT and the exit codes.
#pragma once

#include <string>

#include "shell/menufiles.h"

namespace tarvo::shell {

enum class FadeKind { Plain, Stretch };

void markOuterBatch();
void openHandoffFile();
void writeHandoff(const std::string& text);
// Closes HMTMP.BAT's slot; the file keeps what was written.
void closeHandoffFile();
std::string programHandoffText(const MenuEntry& entry);
std::string shellHandoffText();
[[noreturn]] void leaveShell(int exitCode, FadeKind fade);

}  // namespace tarvo::shell
