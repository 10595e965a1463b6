#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Runs `call` on a thread of its own and waits for it until `deadline`; false when it has not
// answered by then, as a call waiting on a FIFO does. Such a call is then freed by opening the
// other end of each FIFO in `fifos` until it returns, so that the test ends.
bool AnswersInTime(const std::function<void()>& call, std::chrono::seconds deadline,
                   const std::vector<std::string>& fifos);

}  // namespace testsupport
