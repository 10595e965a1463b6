#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace platform {

// What a short-lived helper program did.
struct HelperResult {
  enum class Outcome {
    kExited,      // ended by itself; `code` is its exit status
    kCrashed,     // ended by a signal (a fault, an abort); `code` is the signal
    kTimedOut,    // still running at the deadline, so it was killed
    kNotStarted,  // the program could not be started; `code` is the errno
  };
  Outcome outcome = Outcome::kNotStarted;
  int code = 0;
  std::string output;  // what it wrote on standard output, cut at a bound

  bool Succeeded() const { return outcome == Outcome::kExited && code == 0; }
  // "exit status 1", "signal 11 (Segmentation fault)", "no answer within 5000 ms", ...
  std::string Describe() const;
  // The rest of the last output line that starts with `prefix`; empty when none does.
  std::string LastLine(const std::string& prefix) const;

  // The bundle's checkers end with a line "ok" when the file passed; otherwise, when they could
  // tell, with "refused <reason>", and while at work they name each file in a line "check <file>".
  bool CheckerPassed() const { return Succeeded() && output.find("\nok") != std::string::npos; }
  // Why a checker did not pass: its own refusal, else the file it was at (`shown` when it named
  // none) and how the `kindOfCheck` check ended ("<file>: the disc check ended with signal 11 ...").
  std::string CheckerReason(const std::string& shown, const std::string& kindOfCheck) const;
};

// Runs `program` with `arguments` (argv[1]...) as a child process, through an argument list and
// never a shell, with standard input and error on /dev/null and standard output read back. A
// child still running after `deadline` is killed. Safe to call from several threads.
HelperResult RunHelper(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds deadline);

// The same for a helper program that lives in the program folder.
HelperResult RunBundledHelper(const std::string& name, const std::vector<std::string>& arguments,
                              std::chrono::milliseconds deadline);

}  // namespace platform
