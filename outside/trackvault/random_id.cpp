#include "outside/trackvault/random_id.h"

#include <mutex>
#include <random>

namespace trackvault {

// Not thread-local: TrackVault is unloaded at run time, and thread-local blocks of unloaded
// libraries trip leak checkers.
std::uint64_t RandomId() {
  static std::mutex generatorMutex;  // guards generator
  static std::mt19937_64 generator{std::random_device{}()};
  std::lock_guard lock(generatorMutex);
  return generator();
}

}  // namespace trackvault
