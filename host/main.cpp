/*
 * Hands the command-line arguments, the standard streams and programMain's result, if it gives
 * one, to run.
 */
#include <iostream>
#include <string>
#include <vector>

#include "host/program.h"
#include "host/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  tarvo::host::Program program;
  if (auto main = tarvo::host::programMain()) program = main;
  return tarvo::host::run(args, program, std::cout, std::cerr);
}
