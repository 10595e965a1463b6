/*
 * Gives a test its own folder and answers the message boxes and file dialogs that the program
 * opens. Hooks record each request first and then take the next scripted answer, so a test queues
 * answers before an action and inspects the requests after it.
 */
#pragma once

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "courier/jobs/helpers/job_environment.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "tests/support/files.h"
#include "tests/support/text.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

using testsupport::U16;
using testsupport::U8;

// A private data folder published as the job environment, and scripted answers to message
// boxes and file dialogs; everything is undone at the end.
class DialogSandbox {
 public:
  DialogSandbox() {
    folder = platform::MakePrivateTempFolder("convert-test");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    JobEnvironment environment;
    environment.appFolder = U16(folder + "/");
    environment.dataFolder = U16(folder + "/");
    environment.companyName = u"Corvana";
    environment.productTitle = u"Corvana ClipMorph";
    SetJobEnvironment(environment);
    ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& request) {
      boxes.push_back(request);
      // Questions without a scripted answer get IDOK, so a test that needs Yes or No has to queue
      // it.
      if (answers.empty()) return ui::IDOK;
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    });
    ui::SetFileDialogHook([this](const ui::FileDialogRequest& request) {
      dialogs.push_back(request);
      ui::FileDialogResult result;
      // A queued empty list comes back as not accepted, like a dialog the user dismissed.
      if (!dialogAnswers.empty()) {
        result.files = dialogAnswers.front();
        dialogAnswers.pop_front();
        result.accepted = !result.files.isEmpty();
      }
      return result;
    });
  }
  ~DialogSandbox() {
    // The hooks hold a pointer to this object and must be gone before it is.
    ui::SetMessageBoxHook({});
    ui::SetFileDialogHook({});
    SetJobEnvironment(JobEnvironment());
    if (!folder.empty()) platform::RemoveTree(folder);
  }
  // A copy would share the folder, and the first destructor to run would delete it for both.
  DialogSandbox(const DialogSandbox&) = delete;
  DialogSandbox& operator=(const DialogSandbox&) = delete;

  std::string Path(const std::string& name) const { return folder + "/" + name; }

  std::string folder;
  std::deque<int> answers;
  std::vector<ui::MessageBoxRequest> boxes;
  std::deque<QStringList> dialogAnswers;
  std::vector<ui::FileDialogRequest> dialogs;
};
