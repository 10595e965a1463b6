// Loads the three profile files from one input (split at lines "%%"), reads every profile's
// choice lists as the settings dialog does, adds a user profile and loads the store again:
// the user profiles read back as they were written.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "courier/jobs/profiles/converter_settings.h"
#include "fuzz/fuzz_support.h"
#include "platform/temp_folder.h"
#include "platform/text.h"

namespace {

// The order matters: the input's parts are written to these files in turn, and index 2 is used
// below as the user file.
constexpr const char* kFiles[] = {"Profile/ProfileGroup.xml", "Profile/Profile.xml",
                                  "Profile/UserProfile.xml"};

// Lists are compared as well as single values. A field missing from this chain is not checked by
// the round trip, so a new stored field has to be added here.
bool SameProfile(const ProfileSetting& a, const ProfileSetting& b) {
  return a.ProfileId == b.ProfileId && a.groupIds == b.groupIds && a.ProfileName == b.ProfileName &&
         a.FormatExt == b.FormatExt && a.FormatName == b.FormatName && a.AudioFormat == b.AudioFormat &&
         a.VideoCodecName == b.VideoCodecName && a.Width == b.Width && a.Height == b.Height &&
         a.KeepOriFrameRate == b.KeepOriFrameRate && a.FrameRate == b.FrameRate &&
         a.VideoBitRate == b.VideoBitRate && a.AudioCodecName == b.AudioCodecName &&
         a.SampleRate == b.SampleRate && a.AudioBitRate == b.AudioBitRate && a.Channel == b.Channel &&
         a.ExtraParam == b.ExtraParam && a.Resolutions == b.Resolutions && a.FrameRates == b.FrameRates &&
         a.VideoCodecs == b.VideoCodecs && a.VideoBitRates == b.VideoBitRates &&
         a.SampleRates == b.SampleRates && a.Channels == b.Channels && a.AudioCodecs == b.AudioCodecs &&
         a.AudioBitRates == b.AudioBitRates;
}

void ReadChoices(const ProfileSetting& profile) {
  for (const std::u16string& size : SplitText(profile.Resolutions, u",")) {
    std::int32_t width = 0, height = 0;
    // A size that does not parse is passed over; one that does must be even and at least 64 both
    // ways, so 65 by 64 would stop the run.
    if (ParseResolution(size, width, height))
      fuzz::Check(width % 2 == 0 && height % 2 == 0 && width >= 64 && height >= 64,
                  "a read size is in range");
  }
  for (const std::u16string* list :
       {&profile.FrameRates, &profile.VideoCodecs, &profile.VideoBitRates, &profile.SampleRates,
        &profile.Channels, &profile.AudioCodecs, &profile.AudioBitRates}) {
    // Lists are split twice, at commas and then at dollar signs: "a$b,c" is checked as a, b and c.
    for (const std::u16string& element : SplitText(*list, u",")) {
      for (const std::u16string& part : SplitText(element, u"$"))
        fuzz::Check(!part.empty(), "pieces hold text");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Not static, so each input gets its own folder and a profile added for one input cannot turn up
  // in the next.
  platform::TempFolder folder("fuzzprofile");
  fuzz::Check(!folder.path().empty(), "a scratch folder");
  fuzz::Check(mkdir((folder.path() + "Profile").c_str(), 0700) == 0, "a profile folder");
  std::size_t start = 0;
  for (const char* file : kFiles) {
    // The separator is four characters with its newlines. For "a\n%%\nb" the first part ends at 1
    // and the next starts at 5, so the files hold "a", "b" and nothing. Once the input is used up,
    // start equals its size, which substr still accepts.
    std::size_t end = input.find("\n%%\n", start);
    if (end == std::string::npos) end = input.size();
    fuzz::WriteFile(folder.path() + file, input.substr(start, end - start));
    start = end == input.size() ? end : end + 4;
  }
  const std::u16string dataFolder = platform::Utf8ToUtf16(folder.path());

  ConverterSettings store(dataFolder);
  store.Load();
  for (int i = 0; i < store.GetProfileCount(); ++i) {
    const ProfileSetting* profile = store.GetProfile(i);
    ReadChoices(*profile);
    fuzz::Check(store.FindProfile(profile->ProfileId) != nullptr, "a listed id is found");
    store.IsEditableProfile(profile);
  }
  if (!store.UserGroup()) return 0;
  // A copy, so the new name does not touch the listed profile. An empty store gives a default
  // profile instead.
  ProfileSetting model = store.GetProfileCount() > 0 ? *store.GetProfile(0) : ProfileSetting{};
  // The double space and the one at the end test the round trip, since SameProfile compares names
  // exactly.
  model.ProfileName = u"Fuzz added  profile ";
  const std::string userFile = folder.path() + kFiles[2];
  const std::string userBefore = fuzz::ReadFile(userFile);
  if (!store.AddProfile(model)) return 0;  // a profile of that name was there
  // A user file that exists but cannot be read is never written over.
  if (fuzz::ReadFile(userFile) == userBefore) return 0;

  // The pointers are collected after AddProfile, and the store is not changed again while they are
  // in use.
  std::vector<const ProfileSetting*> written;
  for (int i = 0; i < store.GetProfileCount(); ++i) {
    if (store.IsEditableProfile(store.GetProfile(i))) written.push_back(store.GetProfile(i));
  }
  ConverterSettings reloaded(dataFolder);
  reloaded.Load();
  // This has to hold before the subtraction below, or the offset would be negative.
  fuzz::Check(reloaded.GetProfileCount() >= static_cast<int>(written.size()),
              "the user profiles are read back");
  // User profiles are expected last in the reloaded list: with 10 profiles reloaded and 3 written,
  // the offset is 7, and entries 7 to 9 are compared with 0 to 2 in order.
  const int offset = reloaded.GetProfileCount() - static_cast<int>(written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    fuzz::Check(SameProfile(*reloaded.GetProfile(offset + static_cast<int>(i)), *written[i]),
                "a user profile reads back as it was written");
  }
  return 0;
}
