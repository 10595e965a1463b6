// Load plus Save of a ringtone list, against TinyXML's own file load and save of the same file.
// Usage: toneplist_bench [ringtones]
#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "platform/temp_folder.h"
#include "platform/text.h"
#include "tests/support/comparison.h"
#include "toneplist/ringtone_option.h"

namespace {

using Clock = std::chrono::steady_clock;

// A list as a phone keeps it, in TinyXML's printed form.
std::string MakeList(int ringtones) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n    <dict>\n        <key>Ringtones</key>\n        <dict>\n";
  for (int i = 0; i < ringtones; ++i) {
    char key[16], guid[32];
    // The index is written in base 26 with the lowest digit first, so 27 gives "BBAA.m4r". Keys
    // stay distinct below 26^4 = 456,976 entries; from there on they repeat.
    std::snprintf(key, sizeof key, "%c%c%c%c.m4r", 'A' + i % 26, 'A' + i / 26 % 26, 'A' + i / 676 % 26,
                  'A' + i / 17576 % 26);
    std::snprintf(guid, sizeof guid, "%016d", 1000 + i);
    text += std::string("            <key>") + key + "</key>\n            <dict>\n";
    text += "                <key>GUID</key>\n                <string>" + std::string(guid) + "</string>\n";
    // The escapes are the UTF-8 bytes of "été", so each name makes both sides carry non-ASCII text
    // through load and save.
    text += "                <key>Name</key>\n                <string>Ringtone " + std::to_string(i) +
            " \xC3\xA9t\xC3\xA9</string>\n";
    text += "                <key>Total Time</key>\n                <integer>30000</integer>\n";
    text += "                <key>Protected Content</key>\n                <false />\n";
    text += "            </dict>\n";
  }
  return text + "        </dict>\n    </dict>\n</plist>\n";
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and is raised to 1, so the list is never empty.
  const int ringtones = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
  platform::TempFolder folder("toneplist_bench");
  const std::string source = folder.path() + "Ringtones.plist";
  {
    // The inner scope closes the stream, which puts the whole list on disk before either side
    // opens it.
    std::ofstream out(source, std::ios::binary);
    out << MakeList(ringtones);
  }
  // Paths are converted here, outside the timed calls.
  const std::u16string sourceWide = platform::Utf8ToUtf16(source);
  const std::u16string oursOut = platform::Utf8ToUtf16(folder.path() + "ours.plist");
  const std::string referenceOut = folder.path() + "reference.plist";

  bool ok = true;
  auto ours = [&] {
    // A new object for every call, so building and destroying it count in the time, as they do for
    // the document below.
    RingtoneOption option;
    // `ok` stands last so that the work still runs after an earlier failure, while one failure
    // keeps it false for good. The count catches a load that lost entries.
    ok = option.Load(sourceWide.c_str()) && option.GetCount() == ringtones && option.Save(oursOut.c_str()) &&
         ok;
  };
  auto reference = [&] {
    TiXmlDocument document;
    ok = document.LoadFile(source.c_str(), TIXML_ENCODING_UTF8) && document.SaveFile(referenceOut.c_str()) &&
         ok;
  };
  // Lists under 1000 entries get a single round, too few for a steady figure.
  const int rounds = ringtones >= 1000 ? 15 : 1;
  double bestOurs = 1e30, bestReference = 1e30;
  // The sides alternate within each round, and the fastest time of each is kept.
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    ours();
    bestOurs = std::min(bestOurs, std::chrono::duration<double>(Clock::now() - start).count());
    start = Clock::now();
    reference();
    bestReference = std::min(bestReference, std::chrono::duration<double>(Clock::now() - start).count());
  }
  if (!ok) {
    std::fprintf(stderr, "toneplist_bench: a load or save failed\n");
    return 1;
  }
  testsupport::PrintComparison("toneplist_load_save", "ours", bestOurs, "tinyxml", bestReference,
                               std::to_string(ringtones) + " ringtones");
  return 0;
}
