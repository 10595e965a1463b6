#include "tone/app/quelmont_tone_forge.h"

#include <QIcon>
#include <exception>
#include <memory>

#include "platform/com.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "platform/user_data_folder.h"
#include "tone/app/app_environment.h"
#include "tone/app/ringtone_form.h"
#include "ui/application.h"
#include "ui/message_box.h"

namespace {

Plug::AutoReg registration(kQuelmontToneForgeName, &CreateQuelmontToneForge);

// Keeps the phone layer's tear-down in order also when a window throws: the watch thread
// and the phones must be gone before the libraries that serve them are unloaded.
class PhoneBaseSession {
 public:
  PhoneBaseSession(const HandsetBinding& binding) : binding_(binding) {
    platform::CoInitialize();
    binding_.initializeBase();
  }
  ~PhoneBaseSession() {
    binding_.uninitializeBase();
    platform::CoUninitialize();
  }
  PhoneBaseSession(const PhoneBaseSession&) = delete;
  PhoneBaseSession& operator=(const PhoneBaseSession&) = delete;

 private:
  const HandsetBinding& binding_;
};

// The environment is published only while it lives.
class PublishedEnvironment {
 public:
  explicit PublishedEnvironment(MuiContext* context) { ui::SetApplicationTag(context); }
  ~PublishedEnvironment() { ui::SetApplicationTag(nullptr); }
  PublishedEnvironment(const PublishedEnvironment&) = delete;
  PublishedEnvironment& operator=(const PublishedEnvironment&) = delete;
};

}  // namespace

I_Plug* CreateQuelmontToneForge() { return new QuelmontToneForge(); }

bool QuelmontToneForge::InitInstance() {
  binding_ = HandsetBinding{};
  return true;
}

bool QuelmontToneForge::Run(const AppIcon* icon, const char* productTitle) {
  const std::string appFolder = platform::ProgramFolder();
  if (!BindHandsetLibrary(appFolder)) return false;
  try {
    return RunBound(icon, appFolder, productTitle ? productTitle : "");
  } catch (const std::exception& error) {
    ui::MessageBox(QString::fromUtf8(error.what()), QString(), ui::MB_OK | ui::MB_ICONERROR);
  } catch (...) {
    ui::MessageBox(QString(), QString(), ui::MB_OK | ui::MB_ICONERROR);
  }
  return true;
}

bool QuelmontToneForge::RunBound(const AppIcon* icon, const std::string& appFolder,
                                 const char* productTitle) {
  const std::u16string title = platform::Utf8ToUtf16(productTitle);
  PhoneBaseSession phoneBase(binding_);
  IIPhoneMedium* medium = binding_.getMedium();

  ui::Application::Initialize();
  if (icon && icon->imagePath) ui::Application::SetIcon(QIcon(QString::fromUtf8(icon->imagePath)));

  MuiContext context = BuildMuiContext(platform::Utf8ToUtf16(appFolder), title);
  // The phone library's refusals and failed calls are kept in the product's log, in the
  // user's own folder.
  platform::UseProductUserFolder(platform::Utf16ToUtf8(context.userFolder));
  PublishedEnvironment published(&context);
  ReadEnvironmentOptions(context);
  ui::Application::SetTitle(QString::fromStdU16String(title));

  auto form = std::make_unique<TRingtoneForm1>();
  ui::Application::SetMainForm(form.get());
  form->AttachMedium(medium);
  form->show();
  ui::Application::Run();
  form.reset();
  return true;
}
