#include "tests/courier_shell/window_fixture.h"

#include <QLabel>

#include "courier/jobs/transfer/progress_form.h"
#include "courier/shell/chooser_form.h"
#include "courier/shell/device_node.h"
#include "courier/shell/track_rows.h"
#include "skin/ss_button.h"
#include "ui/action.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

void WindowFixture::TearDown() {
  form.reset();
  ui::SetFileDialogHook({});
  ui::SetMessageBoxHook({});
}

TTransferForm1& WindowFixture::Open(const std::vector<std::string>& folders) {
  IPodMedium* medium = &fixture.StartMedium(folders);
  form = std::make_unique<TTransferForm1>();
  form->SetMedium(medium);
  form->show();
  form->RunJob = [this](const TransferJob& job) {
    jobs.push_back(job);
    if (!runJobs) return jobResult;
    return RunTransferJob(form.get(), job, [](TProgressForm1& window) { new PressOkAtTheEnd(window); });
  };
  return *form;
}

ui::PVirtualNode WindowFixture::Device(const std::string& text) {
  for (ui::PVirtualNode n = Tree().GetFirst(); n; n = ui::TVirtualStringTree::GetNextSibling(n))
    if (NodeText(n) == text) return n;
  return nullptr;
}

ui::PVirtualNode WindowFixture::Child(const std::string& device, const std::string& text) {
  for (ui::PVirtualNode n = Tree().GetFirstChild(Device(device)); n;
       n = ui::TVirtualStringTree::GetNextSibling(n))
    if (NodeText(n) == text) return n;
  return nullptr;
}

std::vector<std::string> WindowFixture::ChildTexts(ui::PVirtualNode parent) {
  std::vector<std::string> texts;
  for (ui::PVirtualNode n = Tree().GetFirstChild(parent); n; n = ui::TVirtualStringTree::GetNextSibling(n))
    texts.push_back(NodeText(n));
  return texts;
}

void WindowFixture::Check(const std::vector<std::string>& titles) {
  for (ui::PVirtualNode row = List().GetFirst(); row; row = ui::TVirtualStringTree::GetNextSibling(row))
    for (const std::string& title : titles)
      if (U8(RowOf(row)->title) == title) List().SetCheckState(row, ui::csCheckedNormal);
}

bool WindowFixture::Enabled(const char* name) {
  form->UpdateActions();
  return form->action(name)->Enabled();
}

void WindowFixture::Execute(const char* name) { form->action(name)->Execute(); }

std::string WindowFixture::Status() const { return form->lblStatus->text().toStdString(); }

std::vector<std::string> ItemTexts(const ProgressTaskList& items) {
  std::vector<std::string> texts;
  for (const ProgressTask& item : items) texts.push_back(U8(item.text));
  return texts;
}

std::string NodeText(ui::PVirtualNode node) {
  DeviceNodeData* data = NodeData(node);
  return data ? U8(data->text) : std::string();
}

std::vector<std::string> Outline(ui::TVirtualStringTree& tree) {
  std::vector<std::string> texts;
  for (ui::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
    texts.push_back(std::string(tree.GetNodeLevel(n), '-') + NodeText(n));
  return texts;
}

int Choose(TChooserForm& chooser, const std::string& pick) {
  if (pick.empty()) return int(ui::mrCancel);
  for (ui::PVirtualNode n = chooser.Tree().GetFirst(); n; n = chooser.Tree().GetNext(n))
    if (NodeText(n) == pick) chooser.SelectNode(n);
  return int(ui::mrOk);
}
