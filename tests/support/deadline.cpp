#include "tests/support/deadline.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <thread>

namespace testsupport {

bool AnswersInTime(const std::function<void()>& call, std::chrono::seconds deadline,
                   const std::vector<std::string>& fifos) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> answered = done->get_future();
  std::thread([done, call] {
    call();
    done->set_value();
  }).detach();
  if (answered.wait_for(deadline) == std::future_status::ready) return true;
  while (answered.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    for (const std::string& fifo : fifos) {
      // Straight to the kernel: a test program that wraps the C library's file calls may hold
      // its own lock while the call waits.
      for (int flags : {O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK}) {
        const long fd = syscall(SYS_openat, AT_FDCWD, fifo.c_str(), flags | O_CLOEXEC);
        if (fd >= 0) syscall(SYS_close, fd);
      }
    }
  }
  return false;
}

}  // namespace testsupport
