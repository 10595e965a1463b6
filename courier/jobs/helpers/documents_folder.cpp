#include "courier/jobs/helpers/documents_folder.h"

#include "platform/special_folders.h"
#include "platform/text.h"

bool GetMyDocumentsPath(std::u16string& path) {
  const std::string folder = platform::DocumentsFolder();
  if (folder.empty()) return false;
  path = platform::Utf8ToUtf16(folder);
  return true;
}
