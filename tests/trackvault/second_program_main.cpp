// A second program on an iPod, for the two-writer cases: it loads the device at argv[1] the way
// the transfer application does and tries one change, then prints what it saw on one line:
//   supported=<0|1> tracks=<n> result=<code> reason=<text>
//
//   vault_second_program <iPod folder> load
//   vault_second_program <iPod folder> add <song>
//   vault_second_program <iPod folder> playlist <name>
#include <cstdio>
#include <cstring>
#include <string>

#include "outside/trackvault/vault_device.h"
#include "platform/text.h"
#include "plug/track_vault.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vault_second_program IPOD load|add SONG|playlist NAME\n");
    return 2;
  }
  trackvault::VaultDevice device(argv[1], "");
  int result = -1;
  IPodContainer* music = device.GetContainer(kIPodKindMusic, 1);
  if (std::strcmp(argv[2], "add") == 0 && argc == 4 && music != nullptr)
    result = music->AddFile(platform::Utf8ToUtf16(argv[3]).c_str());
  else if (std::strcmp(argv[2], "playlist") == 0 && argc == 4)
    result = device.CreatePlaylist(platform::Utf8ToUtf16(argv[3]).c_str(), nullptr, 0);
  char16_t reason[kIPodTextCapacity] = {};
  device.GetInfo()->GetReadOnlyReason(reason, kIPodTextCapacity);
  std::printf("supported=%d tracks=%u result=%d reason=%s\n", device.GetInfo()->IsSupported(),
              music != nullptr ? music->GetTrackCount() : 0u, result, platform::Utf16ToUtf8(reason).c_str());
  return 0;
}
