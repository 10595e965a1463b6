#include "platform/helper_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Outcome = platform::HelperResult::Outcome;
using namespace std::chrono_literals;

TEST(HelperProcess, ReportsHowTheChildEnded) {
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    std::chrono::milliseconds deadline;
    Outcome outcome;
    int code;
    std::string output;
  };
  const Case cases[] = {
      {"answers",
       "/bin/sh",
       {"-c", "echo check one; echo ok"},
       5000ms,
       Outcome::kExited,
       0,
       "check one\nok\n"},
      {"fails", "/bin/sh", {"-c", "echo refused x; exit 3"}, 5000ms, Outcome::kExited, 3, "refused x\n"},
      {"crashes",
       "/bin/sh",
       {"-c", "echo check a; kill -SEGV $$"},
       5000ms,
       Outcome::kCrashed,
       11,
       "check a\n"},
      {"aborts", "/bin/sh", {"-c", "kill -ABRT $$"}, 5000ms, Outcome::kCrashed, 6, ""},
      {"hangs",
       "/bin/sh",
       {"-c", "echo check b; exec sleep 30"},
       200ms,
       Outcome::kTimedOut,
       200,
       "check b\n"},
      {"closes its output and hangs",
       "/bin/sh",
       {"-c", "exec >/dev/null; exec sleep 30"},
       200ms,
       Outcome::kTimedOut,
       200,
       ""},
      {"is missing", "/nonexistent/helper", {}, 5000ms, Outcome::kNotStarted, ENOENT, ""},
      // The argument list reaches the child as it is, never through a shell.
      {"takes its arguments literally",
       "/bin/echo",
       {"$HOME; rm -rf x"},
       5000ms,
       Outcome::kExited,
       0,
       "$HOME; rm -rf x\n"},
  };
  for (const Case& c : cases) {
    platform::HelperResult result = platform::RunHelper(c.program, c.arguments, c.deadline);
    EXPECT_EQ(result.outcome, c.outcome) << c.name << ": " << result.Describe();
    EXPECT_EQ(result.code, c.code) << c.name;
    EXPECT_EQ(result.output, c.output) << c.name;
    EXPECT_EQ(result.Succeeded(), c.outcome == Outcome::kExited && c.code == 0) << c.name;
  }
}

TEST(HelperProcess, ReadsTheLastLineOfAKind) {
  platform::HelperResult result;
  result.output = "check a\nchecked\ncheck b\nok";
  EXPECT_EQ(result.LastLine("check "), "b");
  EXPECT_EQ(result.LastLine("ok"), "");
  EXPECT_EQ(result.LastLine("refused "), "");
}

}  // namespace
