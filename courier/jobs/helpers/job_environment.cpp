/*
 * Keeps one process-wide environment behind a mutex and hands it out by value, so a reader's
 * folders stay consistent while another thread sets new ones. The log writer takes its folder from
 * such a copy.
 */
#include "courier/jobs/helpers/job_environment.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/product_log.h"
#include "platform/text.h"
#include "ui/application.h"

namespace {

std::mutex g_lock;  // guards g_environment
JobEnvironment g_environment;

}  // namespace

void SetJobEnvironment(const JobEnvironment& environment) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_environment = environment;
}

JobEnvironment GetJobEnvironment() {
  JobEnvironment copy;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    copy = g_environment;
  }
  // Filled in the copy only: the stored title stays empty and the application's title is asked for
  // again on each call.
  if (copy.productTitle.empty()) copy.productTitle = ui::Application::Title().toStdU16String();
  return copy;
}

void WriteConversionLog(const std::string& text) {
  const std::u16string folder = GetJobEnvironment().WriteFolder();
  if (folder.empty()) return;
  const std::string path = platform::Utf16ToUtf8(folder + u"logs.log");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so a write error may show only here.
  if (out) out.close();
  if (!out)
    platform::ProductLog("the conversion log " + path + " could not be written: " + std::strerror(errno));
}
