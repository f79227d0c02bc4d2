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
#include "app/modal_windows_wx.h"
#include "app/dialog_manners_wx.h"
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
// How often an ending session looks again whether the modal window it asked
// to close has gone.
constexpr guint kEndingStepMs = 20;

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
  static gboolean OnTerminationSignal(gpointer app);

 private:
  void StopOnCreationFailure();
  // Ending the session or `kill`: the modal windows close from the top down,
  // then the main window closes like Exit, so the state is saved.
  void BeginEnding();
  static gboolean ContinueEnding(gpointer app);

  ModalWindows modalWindows_;
  std::unique_ptr<WxUiPort> port_;
  std::unique_ptr<Application> application_;
  // Set once the window is attached and shown, cleared when it closes.
  MainWindow* window_ = nullptr;
  bool ending_ = false;
  guint endingSource_ = 0;
};

bool HarkwellApp::OnInit() {
  // Orca reads a field's label when Tab enters it only while GTK leaves the
  // text unselected.
  g_object_set(gtk_settings_get_default(), "gtk-entry-select-on-focus", FALSE, nullptr);
  SetAppName("Harkwell");
  // Toolkit chatter (such as plain arrow keys not being menu accelerators in
  // GTK) is of no use to the user.
  wxLog::SetLogLevel(wxLOG_Info);
  InstallDialogManners(*this);
  // A signal during a start-up message box is kept: the box ends, later ones
  // are not shown, and the program ends as soon as it can.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, &HarkwellApp::OnTerminationSignal, this);

  auto* window = new MainWindow;
  port_ = std::make_unique<WxUiPort>(*window);
  window->SetClosedHandler([this] {
    window_ = nullptr;
    port_->ForgetWindow();
  });
  port_->SetStartFailureHandler([] {
    wxMessageBox(wxString::FromUTF8(Localize("Failed to create window.")), "Harkwell", wxOK | wxICON_ERROR);
    g_exitCode = kExitFailure;
  });
  application_ = std::make_unique<Application>(*port_, std::move(g_prepared->startup), CreateProgramSpeechOutput(),
                                               ProgramMediaStackSource());
  if (!window->Attach(*application_)) {
    window->Destroy();
    StopOnCreationFailure();
    if (endingSource_ != 0) g_source_remove(endingSource_);
    endingSource_ = 0;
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
  window_ = window;
  application_->AfterShown();
  return true;
}

gboolean HarkwellApp::OnTerminationSignal(gpointer app) {
  // Runs from the main loop (or a modal window's), not in signal context.
  static_cast<HarkwellApp*>(app)->BeginEnding();
  return G_SOURCE_CONTINUE;
}

void HarkwellApp::BeginEnding() {
  if (ending_) return;
  ending_ = true;
  // A modal loop returns only after this handler does: the rest happens in
  // steps, each after the loops above have unwound.
  endingSource_ = g_timeout_add(kEndingStepMs, &HarkwellApp::ContinueEnding, this);
  modalWindows_.EndTopmost();
}

gboolean HarkwellApp::ContinueEnding(gpointer data) {
  auto* app = static_cast<HarkwellApp*>(data);
  // A popup menu runs a loop of its own too.
  if (app->port_ && app->port_->EndPopupMenu()) return G_SOURCE_CONTINUE;
  if (app->modalWindows_.AnyOpen()) {
    app->modalWindows_.EndTopmost();
    return G_SOURCE_CONTINUE;
  }
  // Still starting: the window closes once it is up.
  if (app->window_ == nullptr) return G_SOURCE_CONTINUE;
  app->window_->Close(true);
  // The closed window is deleted in idle time; nothing else may wake the
  // loop to get there.
  wxWakeUpIdle();
  app->endingSource_ = 0;
  return G_SOURCE_REMOVE;
}

void HarkwellApp::StopOnCreationFailure() {
  wxMessageBox(wxString::FromUTF8(Localize("Failed to create window.")), "Harkwell", wxOK | wxICON_ERROR);
  g_exitCode = kExitFailure;
}

int HarkwellApp::OnExit() {
  if (endingSource_ != 0) g_source_remove(endingSource_);
  endingSource_ = 0;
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
