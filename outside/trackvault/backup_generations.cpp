#include "outside/trackvault/backup_generations.h"

#include <sys/stat.h>

#include <cstdio>

#include "outside/trackvault/atomic_file.h"

namespace trackvault {

namespace {

std::string Generation(const std::string& newest, int n) {
  return n == 0 ? newest : newest + "." + std::to_string(n);
}

bool IsRegular(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool BackupWithGenerations(const std::string& database, const std::string& newest) {
  for (int n = kBackupGenerations - 2; n >= 0; --n) {
    const std::string from = Generation(newest, n);
    if (IsRegular(from)) std::rename(from.c_str(), Generation(newest, n + 1).c_str());
  }
  return CopyFileReplacing(database, newest);
}

}  // namespace trackvault
