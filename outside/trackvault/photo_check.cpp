/*
 * Has a bundled helper process examine the photo database under a deadline, so that a crash or
 * hang there becomes a refusal with a reason.
 */
#include "outside/trackvault/photo_check.h"

#include <chrono>

#include "platform/helper_process.h"

namespace trackvault {
namespace {

constexpr const char* kCheckerName = "photodbcheck";
// A sound photo database of thousands of pictures parses well within this.
constexpr std::chrono::milliseconds kCheckDeadline{5000};

}  // namespace

bool PhotoDatabasePassesCheck(const std::string& root, std::string* reason) {
  platform::HelperResult result = platform::RunBundledHelper(kCheckerName, {root}, kCheckDeadline);
  // Success needs a line starting with "ok" after an earlier line; "ok" as the very first output
  // does not count.
  if (result.Succeeded() && result.output.find("\nok") != std::string::npos) return true;
  if (reason != nullptr) {
    const std::string refused = result.LastLine("refused ");
    if (result.outcome == platform::HelperResult::Outcome::kExited && !refused.empty()) {
      *reason = refused;
    } else {
      // Without a "check " line to name the file, the root stands in.
      std::string file = result.LastLine("check ");
      *reason = (file.empty() ? root : file) + ": the photo database check ended with " + result.Describe();
    }
  }
  return false;
}

}  // namespace trackvault
