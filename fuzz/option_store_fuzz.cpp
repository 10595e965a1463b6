// Opens an option file, reads it as the programs do, saves it and writes a key: a file that
// did not open is never replaced, a saved file opens again and prints the same, and a text
// that was written reads back unchanged.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "outside/optionxml/save_option_xml.h"
#include "platform/temp_folder.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::TempFolder folder("fuzzoption");
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string path = folder.path() + "config.xml";
  const std::u16string widePath = platform::Utf8ToUtf16(path);
  fuzz::WriteFile(path, input);

  SaveOptionXml store;
  if (!store.Open(widePath.c_str())) {
    const bool blank = input.find_first_not_of(" \t\r\n") == std::string::npos;
    store.SetText(u"product\\version", u"2");
    const bool saved = store.Save();
    fuzz::Check(saved == blank, "only an empty file is written over after a failed open");
    if (!saved) fuzz::Check(fuzz::ReadFile(path) == input, "a file that did not open is left as it was");
    return 0;
  }
  const std::u16string version = store.GetText(u"product\\version");
  std::int32_t number = 0;
  store.GetInt(u"product\\count", &number);
  for (bool more = store.FirstNode(u"Profile"); more; more = store.NextNode()) {
    store.GetText(u"ProfileName");
    store.GetIntValue(u"Disabled");
  }

  fuzz::Check(store.Save(), "an opened file saves");
  const std::string first = fuzz::ReadFile(path);
  SaveOptionXml again;
  fuzz::Check(again.Open(widePath.c_str()), "a saved file opens");
  fuzz::Check(std::u16string(again.GetText(u"product\\version")) == version, "a saved file keeps its texts");
  fuzz::Check(again.Save() && fuzz::ReadFile(path) == first, "printing is stable");

  // A text made of the input's first bytes, written where the programs write.
  const std::u16string text = platform::Utf8ToUtf16(input.substr(0, 40));
  if (again.SetText(u"product\\fuzz", text.c_str())) {
    fuzz::Check(again.Save(), "a written file saves");
    SaveOptionXml third;
    fuzz::Check(third.Open(widePath.c_str()), "a written file opens");
    const std::u16string back = third.GetText(u"product\\fuzz");
    const bool blank = text.find_first_not_of(u" \t\r\n") == std::u16string::npos;
    fuzz::Check(back == (blank ? u"" : text), "a written text reads back");
  }
  return 0;
}
