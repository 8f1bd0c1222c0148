// tarvo-run: runs one command as the user sees it and keeps the picture it
// leaves as the next start's text screen.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "launcher/emulator.h"
#include "launcher/relay.h"
#include "launcher/screenfile.h"

namespace {

constexpr char kUsage[] =
    "Usage: tarvo-run [--screen FILE] [--] COMMAND [ARGUMENT...]\n"
    "Runs COMMAND in a pseudo-terminal (or with its output through pipes when\n"
    "standard input is no terminal) and writes the last 80 x 25 of its screen\n"
    "as code page 437 to FILE (default LASTSCRN.TXT). Exits with COMMAND's status,\n"
    "or by the signal that ended the run.\n";

int usage(const char* why) {
  std::fprintf(stderr, "tarvo-run: %s\n%s", why, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string screenFile = "LASTSCRN.TXT";
  int i = 1;
  // Stops at the first argument without a dash, so that the command's own options reach it
  // untouched: in "tarvo-run ls -l" the -l belongs to ls.
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // A --screen with no argument after it falls through to the unknown-option message.
    if (arg == "--screen" && i + 1 < argc) screenFile = argv[++i];
    else if (arg.starts_with("--screen=")) screenFile = arg.substr(9);
    else return usage(("unknown option '" + arg + "'").c_str());
  }
  if (i >= argc) return usage("no command given");
  // Catches "--screen=" with nothing behind it, as well as an empty separate argument.
  if (screenFile.empty()) return usage("--screen needs a file name");
  const std::vector<std::string> command(argv + i, argv + argc);

  using namespace tarvo::launcher;
  Emulator emulator;
  Outcome outcome = isatty(STDIN_FILENO) ? runInTerminal(command, emulator) : runWithPipes(command, emulator);

  std::string error;
  // picture() also ends the emulator's child, so it is called once, after the run. A failed write
  // is only reported: the exit status stays the command's.
  if (!writeScreenFile(screenFile, emulator.picture(), error))
    std::fprintf(stderr, "tarvo-run: cannot write %s: %s\n", screenFile.c_str(), error.c_str());
  // The handlers are still in place after the relay stops reading, so a signal that came while the
  // picture was being written is waiting in the pipe.
  if (!outcome.signal) outcome.signal = signalSinceTheRun();
  // Does not return: the caller sees a death by that signal, not an exit status.
  if (outcome.signal) endBySignal(outcome.signal);
  return outcome.status;
}
