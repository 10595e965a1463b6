#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "courier/shell/transfer_form.h"
#include "tests/courier_shell/shell_fixture.h"
#include "tests/support/skin_clicks.h"
#include "ui/virtual_tree_view.h"

using testsupport::PressOkAtTheEnd;

// The main window over iPods made for the test. Jobs are recorded and, when `runJobs` is set,
// run for real under the progress window, which closes itself once the job has ended.
class WindowFixture : public ::testing::Test {
 protected:
  void TearDown() override;

  TTransferForm1& Open(const std::vector<std::string>& folders);
  ui::TVirtualStringTree& Tree() { return form->TntTreeDevice->Tree(); }
  ui::TVirtualStringTree& List() { return form->TntListDetail->Tree(); }
  // A root node by its text, and a child of it by its text.
  ui::PVirtualNode Device(const std::string& text);
  ui::PVirtualNode Child(const std::string& device, const std::string& text);
  std::vector<std::string> ChildTexts(ui::PVirtualNode parent);
  void Click(ui::PVirtualNode node) { Tree().ClickNode(node, 0, {}); }
  // Checks the rows with these titles.
  void Check(const std::vector<std::string>& titles);
  bool Enabled(const char* name);
  void Execute(const char* name);
  std::string Status() const;

  ShellFixture fixture;
  std::unique_ptr<TTransferForm1> form;
  std::vector<TransferJob> jobs;
  bool runJobs = false;
  std::int32_t jobResult = 0;  // what a recorded job that is not run answers
};

std::vector<std::string> ItemTexts(const ProgressTaskList& items);
std::string NodeText(ui::PVirtualNode node);
// Every node's text in tree order, after one '-' per level: "Pod", "-Playlist".
std::vector<std::string> Outline(ui::TVirtualStringTree& tree);
// A chooser's answer: cancelled when `pick` is empty, else OK on the node of that text.
int Choose(TChooserForm& chooser, const std::string& pick);
