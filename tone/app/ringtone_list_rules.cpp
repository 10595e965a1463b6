/*
 * Tests ringtone names for forbidden characters and turns captions into file names for export.
 * ExportTarget passes the caption through SafeFileCaption first, then tries the plain name and
 * after it numbered ones. Existence checks and the replace question come in as callbacks, so
 * nothing here touches the disk itself.
 */
#include "tone/app/ringtone_list_rules.h"

#include <string_view>

bool HasForbiddenNameChar(const std::u16string& name) {
  return name.find_first_of(kForbiddenRingtoneNameChars) != std::u16string::npos;
}

std::u16string ForbiddenNameMessage() {
  std::u16string list;
  // The view stops before the array's terminating null, so that null never joins the list.
  for (char16_t c : std::u16string_view(kForbiddenRingtoneNameChars)) {
    if (!list.empty()) list += u' ';
    list += c;
  }
  return u"The file name can not contain the following characters:\n" + list;
}

std::u16string SafeFileCaption(const std::u16string& caption) {
  std::u16string safe = caption.substr(0, kMaxCaptionUnits);
  // A cut between the halves of a surrogate pair would leave half a character.
  if (!safe.empty() && safe.back() >= 0xD800 && safe.back() <= 0xDBFF) safe.pop_back();
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < safe.size(); ++i) {
    const char16_t c = safe[i];
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < safe.size();
    const std::size_t size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    // With characters of 3 bytes, 66 take 198; the next would make 201, so the name is cut to 66
    // units.
    if (bytes + size > kMaxCaptionBytes) {
      safe.resize(i);
      break;
    }
    bytes += size;
    if (pair) ++i;
  }
  for (char16_t& c : safe)
    if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F) c = u'_';
  if (safe.empty() || safe == u"." || safe == u"..") safe = u"_";
  return safe;
}

std::u16string ExportTarget(const std::u16string& folder, const std::u16string& rawCaption,
                            const std::function<bool(const std::u16string& path)>& exists,
                            const std::function<bool(const std::u16string& name)>& askReplace) {
  const std::u16string caption = SafeFileCaption(rawCaption);
  const std::u16string name = caption + u".m4r";
  std::u16string target = folder + name;
  if (!exists(target) || askReplace(name)) return target;
  // Numbered names that are taken are skipped without a question, so the loop ends once exists
  // answers false.
  for (unsigned long long n = 0;; ++n) {
    const std::string digits = std::to_string(n);
    target = folder + caption + u"_" + std::u16string(digits.begin(), digits.end()) + u".m4r";
    if (!exists(target)) return target;
  }
}
