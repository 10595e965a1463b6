/*
 * Picks the path a conversion writes to: it cleans the name, offers to replace an existing entry,
 * and otherwise counts up numbered names. An optional batch carries the paths given out and the
 * sources from call to call, so the tasks of one run must share one batch.
 */
#include "courier/jobs/helpers/output_path.h"

#include <QString>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/text.h"
#include "ui/application.h"
#include "ui/message_box.h"

namespace {

bool AgreeToReplace(const std::u16string& name) {
  const QString text = QString::fromStdU16String(name) + QStringLiteral(" exists, replace it?");
  return ui::MessageBox(text, QStringLiteral("Convert"), ui::MB_YESNO | ui::MB_ICONINFORMATION,
                        ui::Application::MainForm()) == ui::IDYES;
}

bool EntryExists(const std::u16string& path) {
  std::error_code error;
  // symlink_status does not follow links, so a link whose target is gone still counts as an
  // existing entry.
  return std::filesystem::exists(std::filesystem::symlink_status(platform::Utf16ToUtf8(path), error));
}

bool IsSourceOf(const OutputPathBatch& batch, const std::u16string& path) {
  if (batch.sources.count(path)) return true;
  // equivalent also finds a source reached by another spelling or through a link; a comparison
  // that fails counts as no match.
  const std::filesystem::path target(platform::Utf16ToUtf8(path));
  for (const std::u16string& source : batch.sources) {
    std::error_code error;
    if (std::filesystem::equivalent(target, std::filesystem::path(platform::Utf16ToUtf8(source)), error))
      return true;
  }
  return false;
}

}  // namespace

std::u16string ResolveOutputPath(const std::u16string& folder, const std::u16string& givenName,
                                 OutputPathBatch* batch) {
  // The name may carry an extension from an editable profile: it stays one entry of `folder`.
  std::u16string name = givenName;
  std::replace(name.begin(), name.end(), u'/', u'_');
  if (name.empty() || name == u"." || name == u"..") name = u"_";
  const auto taken = [&](const std::u16string& path) {
    return batch != nullptr && batch->given.count(path) != 0;
  };
  const auto finish = [&](std::u16string path) {
    if (batch) batch->given.insert(path);
    return path;
  };
  std::u16string path = folder + name;
  if (!taken(path)) {
    if (!EntryExists(path)) return finish(path);
    // Without a batch no sources are known, so an existing entry may be offered for replacing.
    const bool mayReplace = batch == nullptr || !IsSourceOf(*batch, path);
    if (mayReplace && AgreeToReplace(name)) return finish(path);
  }
  const std::size_t dot = name.rfind(u'.');
  // "film.mp4" splits into "film" and ".mp4" and yields film_0.mp4, then film_1.mp4; without a
  // dot, npos makes the whole name the stem.
  const std::u16string stem = name.substr(0, dot);
  const std::u16string extension = dot == std::u16string::npos ? std::u16string() : name.substr(dot);
  for (unsigned long long n = 0;; ++n) {
    path = folder + stem + u"_" + platform::Utf8ToUtf16(std::to_string(n)) + extension;
    if (!taken(path) && !EntryExists(path)) return finish(path);
  }
}
