#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/folder_search.h"
#include "platform/library_loader.h"
#include "platform/named_mapping.h"
#include "platform/product_log.h"
#include "platform/registry.h"
#include "platform/shell_open.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "tests/support/files.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(Text, RoundTripsAndReplacesInvalidInput) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"ascii", "abc", u"abc"},
      {"two and three bytes", "\xc3\xa9\xe4\xb8\xad", u"\u00e9\u4e2d"},
      {"surrogate pair", "\xf0\x9f\x8e\xb5", u"\U0001F3B5"},
      {"empty", "", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Utf8ToUtf16(c.utf8), c.utf16) << c.name;
    EXPECT_EQ(platform::Utf16ToUtf8(c.utf16), c.utf8) << c.name;
  }
  EXPECT_EQ(platform::Utf8ToUtf16("a\xff"
                                  "b"),
            u"a\uFFFDb");
  EXPECT_EQ(platform::Utf8ToUtf16("\xe4\xb8"), u"\uFFFD\uFFFD");  // truncated sequence
  EXPECT_EQ(platform::Utf8ToUtf16("\xc0\xaf"), u"\uFFFD\uFFFD");  // over-long form of "/"
  EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xef\xbf\xbd");
  EXPECT_EQ(platform::Utf16ToUtf8(static_cast<const char16_t*>(nullptr)), "");
}

TEST(Text, FixedFieldsAreBoundedAndRefuseWhatDoesNotFit) {
  char16_t wide[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_TRUE(platform::WriteFixed(wide, u"abc"));
  EXPECT_EQ(platform::ReadFixed(wide), u"abc");
  EXPECT_FALSE(platform::WriteFixed(wide, u"abcd"));
  EXPECT_EQ(platform::ReadFixed(wide), u"");
  char narrow[3] = {'a', 'b', 'c'};  // no terminator: the read stops at the bound
  EXPECT_EQ(platform::ReadFixed(narrow), "abc");
}

TEST(NamedMapping, IsSharedInProcessAndLivesWhileAHandleIsOpen) {
  platform::MappingHandle* first = platform::CreateFileMapping("test-mapping", 8);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(platform::CreateFileMapping("test-mapping", 8), nullptr);
  platform::MappingHandle* second = platform::OpenFileMapping("test-mapping");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(platform::MapViewOfFile(first), platform::MapViewOfFile(second));
  EXPECT_EQ(static_cast<unsigned char*>(platform::MapViewOfFile(first))[7], 0);
  platform::CloseMapping(first);
  EXPECT_NE(platform::MapViewOfFile(second), nullptr);
  platform::CloseMapping(second);
  EXPECT_EQ(platform::OpenFileMapping("test-mapping"), nullptr);
  EXPECT_EQ(platform::CreateFileMapping("empty", 0), nullptr);
}

TEST(FolderSearch, SortsAndMatchesWithoutRegardToCase) {
  platform::TempFolder temp("search");
  for (const char* name : {"b.so", "A.SO", "c.So", "d.txt"}) WriteFile(temp.path() + name, "");
  mkdir((temp.path() + "sub.so").c_str(), 0700);
  std::vector<std::string> names;
  for (const auto& found : platform::FindFiles(temp.path(), "*.so")) names.push_back(found.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A.SO", "b.so", "c.So", "sub.so"}));
  auto all = platform::FindFiles(temp.path(), "sub*");
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].attributes, platform::kAttributeDirectory);
  EXPECT_TRUE(platform::FindFiles(temp.path() + "missing/", "*").empty());
}

TEST(Registry, ReadsKeysWithoutRegardToCaseAndResolvesRelativeValues) {
  platform::TempFolder temp("registry");
  WriteFile(temp.path() + "registry.ini",
            "; comment\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Product]\nInstallDir = ./lib/\nName=plain\n"
            "[Other]\nName=other\n");
  platform::SetRegistryFile(temp.path() + "registry.ini");
  EXPECT_EQ(platform::RegistryReadString("hkey_local_machine\\software\\vendor\\product", "installdir"),
            temp.path() + "lib/");
  EXPECT_EQ(platform::RegistryReadString("Other", "Name"), "other");
  EXPECT_EQ(platform::RegistryReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Product", "Name"), "plain");
  EXPECT_FALSE(platform::RegistryReadString("Other", "Missing").has_value());
  EXPECT_FALSE(platform::RegistryReadString("Nowhere", "Name").has_value());
  platform::SetRegistryFile(temp.path() + "none.ini");
  EXPECT_FALSE(platform::RegistryReadString("Other", "Name").has_value());
  platform::SetRegistryFile("");
}

TEST(TempFolder, IsPrivateAndRemovalFollowsNoLinks) {
  platform::TempFolder outside("outside");
  WriteFile(outside.path() + "keep.txt", "keep");
  std::string path;
  {
    platform::TempFolder temp("private");
    path = temp.path();
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    mkdir((path + "sub").c_str(), 0700);
    WriteFile(path + "sub/file", "x");
    ASSERT_EQ(symlink(outside.path().c_str(), (path + "link").c_str()), 0);
  }
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  EXPECT_EQ(access((outside.path() + "keep.txt").c_str(), F_OK), 0);
}

TEST(ShellOpen, AcceptsOnlyWebAddressesAndExistingLocalPaths) {
  platform::TempFolder temp("shell");
  WriteFile(temp.path() + "page.html", "");
  std::vector<std::vector<std::string>> calls;
  platform::SetShellOpener([&](const std::vector<std::string>& argv) {
    calls.push_back(argv);
    return true;
  });
  struct Case {
    std::string target;
    bool accepted;
  };
  const Case cases[] = {
      {"https://corvana.example/help", true},
      {"HTTP://corvana.example/", true},
      {temp.path() + "page.html", true},
      {temp.path(), true},
      {temp.path() + "missing.html", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"relative/page.html", false},
      {"https://x/\n--option", false},
      {"https://", false},
      {"", false},
  };
  for (const Case& c : cases) {
    calls.clear();
    EXPECT_EQ(platform::ShellOpen(c.target), c.accepted) << c.target;
    if (c.accepted) {
      ASSERT_EQ(calls.size(), 1u) << c.target;
      EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", c.target}));
    } else {
      EXPECT_TRUE(calls.empty()) << c.target;
    }
  }
  platform::SetShellOpener(nullptr);
}

TEST(ShellOpen, StartsTheOpenerWithoutWaitingForIt) {
  // An opener that stays in the foreground, as xdg-open running a browser without a desktop
  // does, until the test lets it go through a pipe.
  platform::TempFolder temp("shell-wait");
  const std::string gate = temp.path() + "gate";
  ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
  WriteFile(temp.path() + "xdg-open", "#!/bin/sh\necho \"$1\" > \"" + temp.path() + "args.tmp\"\nmv \"" +
                                          temp.path() + "args.tmp\" \"" + temp.path() +
                                          "args\"\nread line < \"" + gate + "\"\n");
  ASSERT_EQ(chmod((temp.path() + "xdg-open").c_str(), 0700), 0);
  const std::string path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (temp.path() + ":" + path).c_str(), 1);
  auto opened = std::async(std::launch::async, [&] { return platform::ShellOpen(temp.path()); });
  const bool returned = opened.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  EXPECT_TRUE(returned);
  // The opener ran with the target; then it is let go, so nothing is left running.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (access((temp.path() + "args").c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(ReadFile(temp.path() + "args"), temp.path() + "\n");
  int fd = -1;
  while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
    fd = open(gate.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) std::this_thread::yield();
  }
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "go\n", 3), 3);
  close(fd);
  EXPECT_TRUE(opened.get());
  setenv("PATH", path.c_str(), 1);
}

TEST(LibraryLoader, LoadsOnlyByFullPath) {
  EXPECT_EQ(platform::LoadLibrary("libplatform.so"), nullptr);
  EXPECT_EQ(platform::LoadLibrary("lib/libplatform.so"), nullptr);
  EXPECT_EQ(platform::LoadLibraryFrom(SUITE_BUNDLE_DIR "/lib", "../lib/libplatform.so"), nullptr);
  void* library = platform::LoadLibrary(SUITE_BUNDLE_DIR "/lib/libplatform.so");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(platform::GetProcAddress(library, "NoSuchSymbol"), nullptr);
  platform::FreeLibrary(library);
  EXPECT_EQ(platform::PlatformLibraryName("TrackVault.DLL"), "TrackVault.so");
  EXPECT_EQ(platform::PlatformLibraryName("x.so"), "x.so");
}

TEST(ProductLog, StampsLinesRotatesAndHoldsEarlyLines) {
  platform::TempFolder temp("logtest");
  const std::string file = temp.path() + "a.log";
  ASSERT_TRUE(platform::AppendLogLine(file, "first\nline", 64));
  std::ifstream in(file);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  // "YYYY-MM-DD HH:MM:SS " then the text, on one line.
  ASSERT_GT(line.size(), 20u);
  EXPECT_EQ(line[4], '-');
  EXPECT_EQ(line[13], ':');
  EXPECT_EQ(line.substr(20), "first line");
  EXPECT_FALSE(std::getline(in, line)) << "one entry is one line";
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(platform::AppendLogLine(file, "more text to fill", 64));
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_LE(info.st_size, 64 + 40) << "rotated at the size given";
  EXPECT_EQ(stat((file + ".1").c_str(), &info), 0) << "one older generation kept";
  EXPECT_FALSE(platform::AppendLogLine(temp.path(), "a folder is no log")) << "refused, not followed";

  platform::ProductLog("before the folder is known");
  platform::SetProductLogFolder(temp.path());
  EXPECT_EQ(platform::ProductLogFile(), temp.path() + "product.log");
  platform::ProductLog("after");
  std::ifstream product(platform::ProductLogFile());
  std::string all((std::istreambuf_iterator<char>(product)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("before the folder is known\n"), std::string::npos) << all;
  EXPECT_NE(all.find("after\n"), std::string::npos) << all;
  platform::SetProductLogFolder("");
}

}  // namespace
