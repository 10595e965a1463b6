#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The naming rules of the phone's ringtone list window.

// The nine characters a ringtone name may not hold.
inline constexpr char16_t kForbiddenRingtoneNameChars[] = u"\\/:*?\"<>|";
bool HasForbiddenNameChar(const std::u16string& name);
// "The file name can not contain the following characters:\n" and the characters with single
// spaces between them.
std::u16string ForbiddenNameMessage();

// A caption from the phone's list as one file name: separators and control characters become
// "_", an empty name, "." or ".." becomes "_", and the name is cut to kMaxCaptionUnits and to
// whole characters of at most kMaxCaptionBytes in UTF-8, which leaves room in one file name
// for a number, the extension and the temporary suffix of the copy.
inline constexpr std::size_t kMaxCaptionUnits = 200;
inline constexpr std::size_t kMaxCaptionBytes = 200;
std::u16string SafeFileCaption(const std::u16string& caption);

// The export target of a ringtone captioned `caption` in `folder` (ending with "/"):
// (the caption made safe first) folder + caption + ".m4r" unless that exists and the user keeps it; then the
// first free folder + caption + "_" + n + ".m4r" for n = 0, 1, ... `askReplace` is asked only when the plain
// name exists and answers whether to replace it.
std::u16string ExportTarget(const std::u16string& folder, const std::u16string& caption,
                            const std::function<bool(const std::u16string& path)>& exists,
                            const std::function<bool(const std::u16string& name)>& askReplace);
