#include "courier/shell/media_courier.h"

#include <QIcon>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "courier/jobs/helpers/job_environment.h"
#include "courier/jobs/profiles/converter_settings.h"
#include "courier/shell/mui_context.h"
#include "courier/shell/transfer_form.h"
#include "platform/com.h"
#include "platform/library_loader.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "platform/user_data_folder.h"
#include "plug/track_vault.h"
#include "ui/application.h"
#include "ui/main_thread.h"
#include "ui/message_box.h"

namespace {

constexpr const char* kLoadFailedText = "Fail to load transfer library";
constexpr const char16_t* kConfigFile = u"config.xml";

// TrackVault's events reach the window on the main thread: each is posted to its event loop.
void PostTrackVaultEvent(void*, TrackVaultRunFn run, void* arg) {
  ui::PostToMainThread([run, arg] { run(arg); });
}

// The bound library; tear-down runs in reverse order of set-up on every way out of Run, so
// that TrackVault never calls into a host that is gone.
class TrackVaultBinding {
 public:
  ~TrackVaultBinding() { Unload(); }

  bool Load(const std::string& folder) {
    library_ = platform::LoadLibrary(folder + platform::PlatformLibraryName(kTrackVaultLibrary));
    if (!library_) return false;
    initialize_ =
        reinterpret_cast<InitializeTrackVaultFn>(platform::GetProcAddress(library_, "Initialize_TrackVault"));
    uninitialize_ = reinterpret_cast<UninitializeTrackVaultFn>(
        platform::GetProcAddress(library_, "Uninitialize_TrackVault"));
    getMedium_ = reinterpret_cast<GetIPodMedium2Fn>(platform::GetProcAddress(library_, "GetIPodMedium2"));
    setDispatcher_ = reinterpret_cast<SetEventDispatcherTrackVaultFn>(
        platform::GetProcAddress(library_, "SetEventDispatcher_TrackVault"));
    takeMessage_ = reinterpret_cast<TakeDeviceMessageTrackVaultFn>(
        platform::GetProcAddress(library_, "TakeDeviceMessage_TrackVault"));
    if (!initialize_ || !uninitialize_ || !getMedium_) {
      platform::FreeLibrary(library_);
      library_ = nullptr;
      return false;
    }
    return true;
  }

  IPodMedium* Start() {
    if (setDispatcher_) setDispatcher_(&PostTrackVaultEvent, nullptr);
    initialize_();
    started_ = true;
    return getMedium_();
  }

  void Stop() {
    if (!started_) return;
    started_ = false;
    uninitialize_();
    if (setDispatcher_) setDispatcher_(nullptr, nullptr);
    // Deliveries still queued run while the library is loaded; after Uninitialize they do nothing.
    ui::Application::ProcessMessages();
  }

  std::u16string TakeMessage(IPodDevice* device) {
    if (!started_ || !takeMessage_) return {};
    std::vector<char16_t> buffer(kMessageCapacity, u'\0');
    if (!takeMessage_(device, buffer.data(), kMessageCapacity)) return {};
    return buffer.data();
  }

  void Unload() {
    Stop();
    if (library_) platform::FreeLibrary(library_);
    library_ = nullptr;
  }

 private:
  void* library_ = nullptr;
  InitializeTrackVaultFn initialize_ = nullptr;
  UninitializeTrackVaultFn uninitialize_ = nullptr;
  GetIPodMedium2Fn getMedium_ = nullptr;
  SetEventDispatcherTrackVaultFn setDispatcher_ = nullptr;
  TakeDeviceMessageTrackVaultFn takeMessage_ = nullptr;  // optional
  bool started_ = false;
  static constexpr std::uint32_t kMessageCapacity = 4096;
};

// Keeps the environment published exactly while it exists.
class PublishedEnvironment {
 public:
  explicit PublishedEnvironment(MuiContext context) : context_(std::move(context)) {
    ui::SetApplicationTag(&context_);
  }
  ~PublishedEnvironment() {
    if (ui::Application::Tag() == &context_) ui::SetApplicationTag(nullptr);
  }
  MuiContext& context() { return context_; }

 private:
  MuiContext context_;
};

// COM for the calling thread, for the span of the application.
struct ComScope {
  ComScope() { platform::CoInitialize(); }
  ~ComScope() { platform::CoUninitialize(); }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
};

void ShowException(const QString& message) {
  ui::MessageBox(message.isEmpty() ? QStringLiteral("Exception") : message, QString(),
                 ui::MB_OK | ui::MB_ICONERROR);
}

}  // namespace

I_Plug* CreateMediaCourier() { return new MediaCourier; }

bool MediaCourier::Run(const AppIcon* icon, const char* productTitle) {
  const std::string appFolder = platform::ProgramFolder();
  const std::u16string title = platform::Utf8ToUtf16(productTitle ? productTitle : "");
  try {
    TrackVaultBinding trackVault;
    if (!trackVault.Load(appFolder)) {
      // A message box needs the application object; nothing else has been set up.
      ui::Application::Initialize();
      ui::MessageBoxA(kLoadFailedText, productTitle ? productTitle : "", ui::MB_OK);
      return false;
    }
    ui::Application::Initialize();
    std::optional<PublishedEnvironment> environment;
    {
      ComScope com;
      if (icon && icon->imagePath) ui::Application::SetIcon(QIcon(QString::fromUtf8(icon->imagePath)));

      environment.emplace(MakeMuiContext(platform::Utf8ToUtf16(appFolder), title));
      MuiContext& context = environment->context();
      context.productVersion = ReadProductVersion(context.dataFolder + kConfigFile);
      // The conversion and wait dialogs read their part of it through the jobs layer.
      SetJobEnvironment({context.appFolder, context.dataFolder, context.companyName, context.productTitle,
                         context.userFolder});
      SetConverterSettingsFolder(context.dataFolder, context.userFolder);
      // Libraries' own reasons for failures go to the product's log in the user's folder.
      platform::UseProductUserFolder(platform::Utf16ToUtf8(context.userFolder));
      ui::Application::SetTitle(QString::fromStdU16String(title));
      // Started once the user's folder is known: the devices' first load reads what earlier runs
      // kept there and logs into it.
      IPodMedium* medium = trackVault.Start();

      {
        auto form = std::make_unique<TTransferForm1>();
        ui::Application::SetMainForm(form.get());
        form->TakeDeviceMessage = [&trackVault](IPodDevice* device) {
          return trackVault.TakeMessage(device);
        };
        form->SetMedium(medium);
        form->show();
        ui::Application::Run();
        ui::Application::SetMainForm(nullptr);
      }
      trackVault.Stop();
    }
    trackVault.Unload();
    SetJobEnvironment({});
    environment.reset();
    return true;
  } catch (const std::exception& error) {
    ShowException(QString::fromUtf8(error.what()));
  } catch (...) {
    ShowException(QString());
  }
  return true;
}
