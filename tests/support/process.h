#pragma once

#include <string>
#include <vector>

namespace testsupport {

// How to start a program: an argument list (never a shell), searched on PATH.
struct Command {
  std::vector<std::string> arguments;
  std::vector<std::string> environment;  // "NAME=value" entries; empty: this process's own
  std::string workFolder;                // empty: this process's own
  std::string input;                     // file for standard input; empty: inherited
  std::string output;                    // file for standard output; empty: discarded
  std::string errorLog;                  // file for standard error; empty: discarded
};

// What a finished program left.
struct Finished {
  bool started = false;
  int exitCode = -1;   // -1 when it did not end by itself
  std::string errors;  // what it wrote to its error log
};

// This process's environment with `entries` ("NAME=value") in place of the same names.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries);
// Runs the command to its end.
Finished RunCommand(const Command& command);
// Runs a program with its arguments; true when it exits with 0.
bool Run(const std::vector<std::string>& arguments);

}  // namespace testsupport
