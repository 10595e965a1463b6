#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/temp_folder.h"
#include "tests/jobs/fake_preview.h"
#include "tests/jobs/jobs_test_support.h"
#include "tone/medialist/virtual_string_tree_helper.h"
#include "ui/virtual_string_tree.h"

// The ringtone window's list: a tree of its four columns, output names in the last, made as
// .m4r files, over the fake preview.
class ToneListFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* column : {"Name", "Length", "Trimmed", "Output"}) tree_.AddColumn(column, 100);
    model_ = std::make_unique<tone::TVirtualStringTreeHelper>();
    model_->Attach(&tree_, 3);
    profile_.FormatExt = u".m4r";
  }
  // A file in the test's folder that the fake preview knows as 30 s of sound.
  std::u16string Media(const std::string& name) {
    const std::string path = temp_.path() + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, "media");
    FakePreview::Probes()[path] = AudioProbe(30);
    return U16(path);
  }
  // Replaces the listed disc as the loader does: the titles `build` makes go into the title
  // list and under a header row of `disc`.
  void ShowDisc(const std::u16string& disc, const std::function<std::vector<TitleData>()>& build) {
    model_->RemoveDiscItemsOf(model_->DiscName());
    model_->ClearTitles(model_->Titles());
    for (const TitleData& title : build()) model_->Titles().push_back(title);
    model_->SetDiscName(disc);
    model_->AddTitles(model_->Titles(), model_->AddDiscHeader(disc));
  }

  platform::TempFolder temp_{"tone-list"};
  FakePreviewRegistration fake_;
  ui::TVirtualStringTree tree_;
  std::unique_ptr<tone::TVirtualStringTreeHelper> model_;
  ProfileSetting profile_;
};
