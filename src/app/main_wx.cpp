// The program's entry, called by the launcher once no running copy took the
// files: the log, the catalogue and settings, then the wx application with
// the main window.
#include <wx/app.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <dlfcn.h>

#include <csignal>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <memory>

#include "app/application.h"
#include "app/main_window_wx.h"
#include "app/media_stack_source.h"
#include "app/startup.h"
#include "app/ui_port_wx.h"
#include "i18n/catalogue.h"
#include "i18n/localize.h"
#include "i18n/ui_language.h"
#include "app/program_entry.h"
#include "platform/executable_path.h"
#include "platform/file_type_registration.h"
#include "platform/secret_store_linux.h"
#include "platform/single_instance.h"
#include "platform/speech_output_factory.h"
#include "settings/data_folder.h"
#include "support/log.h"
#include "support/program_parts.h"

namespace harkwell {
namespace {

constexpr int kExitFailure = 1;

// What main() prepared before the toolkit starts.
struct Prepared {
  StartupState startup;
  std::unique_ptr<SingleInstanceChannel> channel;
};
Prepared* g_prepared = nullptr;
int g_exitCode = 0;

class HarkwellApp final : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;
  static gboolean OnTerminationSignal(gpointer);

 private:
  void StopOnCreationFailure();

  std::unique_ptr<WxUiPort> port_;
  std::unique_ptr<Application> application_;
};

bool HarkwellApp::OnInit() {
  // Orca reads a field's label when Tab enters it only while GTK leaves the
  // text unselected.
  g_object_set(gtk_settings_get_default(), "gtk-entry-select-on-focus", FALSE, nullptr);
  SetAppName("Harkwell");
  // Toolkit chatter (such as plain arrow keys not being menu accelerators in
  // GTK) is of no use to the user.
  wxLog::SetLogLevel(wxLOG_Info);
  // Ending the session or `kill` closes the window like Exit, so the state is saved.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, &HarkwellApp::OnTerminationSignal, nullptr);

  auto* window = new MainWindow;
  port_ = std::make_unique<WxUiPort>(*window);
  window->SetClosedHandler([this] { port_->ForgetWindow(); });
  port_->SetStartFailureHandler([] {
    wxMessageBox(wxString::FromUTF8(Localize("Failed to create window.")), "Harkwell", wxOK | wxICON_ERROR);
    g_exitCode = kExitFailure;
  });
  application_ = std::make_unique<Application>(*port_, std::move(g_prepared->startup), CreateProgramSpeechOutput(),
                                               ProgramMediaStackSource());
  if (!window->Attach(*application_)) {
    window->Destroy();
    StopOnCreationFailure();
    return false;
  }
  if (g_prepared->channel) {
    g_prepared->channel->Listen([this](int kind, std::string path) {
      CallAfter([this, kind, path = std::move(path)] {
        if (application_) application_->ReceiveHandover(kind, path);
      });
    });
  }
  window->TranslateMenuBar();
  window->Show();
  application_->AfterShown();
  return true;
}

gboolean HarkwellApp::OnTerminationSignal(gpointer) {
  // Runs from the main loop, not in signal context.
  if (wxWindow* window = wxTheApp->GetTopWindow()) window->Close(true);
  // The closed window is deleted in idle time; nothing else may wake the
  // loop to get there.
  wxWakeUpIdle();
  return G_SOURCE_CONTINUE;
}

void HarkwellApp::StopOnCreationFailure() {
  wxMessageBox(wxString::FromUTF8(Localize("Failed to create window.")), "Harkwell", wxOK | wxICON_ERROR);
  g_exitCode = kExitFailure;
}

int HarkwellApp::OnExit() {
  // The channel's thread may still post a hand-over: stop it before the
  // application it posts to goes away.
  if (g_prepared) g_prepared->channel.reset();
  application_.reset();
  port_.reset();
  return g_exitCode;
}

}  // namespace
}  // namespace harkwell

wxIMPLEMENT_APP_NO_MAIN(harkwell::HarkwellApp);

namespace {

// The folder this shared module was loaded from; its sibling modules live there.
std::filesystem::path ProgramModuleFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&harkwell_program_main), &info) == 0 || info.dli_fname == nullptr) return {};
  return std::filesystem::path(info.dli_fname).parent_path();
}

}  // namespace

extern "C" int harkwell_program_main(int argc, char** argv, int channelSocket) {
  using namespace harkwell;
  LogStart();
  SetProgramPartsFolder(ProgramModuleFolder());
  const std::filesystem::path executableDirectory = ExecutableDirectory();
  const EnvironmentLookup environment = ProcessEnvironment();
  const std::vector<std::string> files = FileArguments(argc, argv);

  Prepared prepared;
  prepared.channel = SingleInstanceChannel::Adopt(channelSocket);

  BuildCatalogue();
  const std::filesystem::path dataFolder = ResolveDataFolder(executableDirectory, environment);
  SettingsLoadContext context{executableDirectory, environment, std::string(DefaultUiLanguage())};
  prepared.startup.executableDirectory = executableDirectory;
  prepared.startup.settingsStore = std::make_unique<SettingsStore>(
      SettingsFilePath(dataFolder), std::make_unique<LinuxSecretStore>(dataFolder), std::move(context));
  prepared.startup.settingsStore->Load();
  // Writes nothing when all is in place; a copy that moved gets its entry's
  // Exec= rewritten, so the file manager does not silently skip it.
  if (prepared.startup.settingsStore->Values().registerFileTypes) RegisterAllFileTypes();
  prepared.startup.initialQueue = InitialQueue(files, PlaylistQueueHooks());

  g_prepared = &prepared;
  const int toolkitResult = wxEntry(argc, argv);
  g_prepared = nullptr;
  if (g_exitCode != 0) return g_exitCode;
  // The toolkit could not start (no display): the window cannot exist.
  return toolkitResult == 0 ? 0 : kExitFailure;
}
