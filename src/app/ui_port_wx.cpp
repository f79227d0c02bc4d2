// The UI port over wxWidgets.
#include "app/ui_port_wx.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <chrono>
#include <system_error>

#include "app/main_window_wx.h"
#include "app/menu_ids.h"
#include "base/command_ids.h"
#include "net/url.h"
#include "dialog_parts/message_icon_wx.h"
#include "dialog_parts/picker_folder_wx.h"
#include "dialog_parts/text_prompt_dialog.h"
#include "i18n/localize.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

namespace harkwell {
namespace {

wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

WxUiPort::WxUiPort(MainWindow& window) : window_(&window) {}

WxUiPort::~WxUiPort() { ForgetWindow(); }

// The destructor also runs this, and a second run changes nothing more. The timers stop first, so
// none fires into a closing window, and the empty map makes a later StopTimer a no-op. The cleared
// flag drops every task still queued.
void WxUiPort::ForgetWindow() {
  for (auto& [id, timer] : timers_) timer->Stop();
  timers_.clear();
  windowAlive_->store(false);
  window_ = nullptr;
}

// The buttons in the program's language: GTK's stock ones follow the
// system's locale instead.
void WxUiPort::ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) {
  wxMessageDialog box(window_, FromUtf8(text), FromUtf8(caption), wxOK | MessageIconStyle(icon));
  box.SetOKLabel(FromUtf8(Localize("BTN_OK")));
  box.ShowModal();
}

bool WxUiPort::AskYesNo(std::string_view text, std::string_view caption) {
  wxMessageDialog box(window_, FromUtf8(text), FromUtf8(caption), wxYES_NO | wxICON_QUESTION);
  box.SetYesNoLabels(FromUtf8(Localize("BTN_YES")), FromUtf8(Localize("BTN_NO")));
  return box.ShowModal() == wxID_YES;
}

// Posts go through the application object, which outlives the main window,
// so a worker that posts during shut-down never touches a destroyed window.
void WxUiPort::PostMessage(int message, std::intptr_t wParam, std::intptr_t lParam) {
  // The lambda reads window_ only when it runs. CallOnUiThread's flag keeps it from running after
  // ForgetWindow has nulled the pointer.
  CallOnUiThread([this, message, wParam, lParam] { window_->HandleMessage(message, wParam, lParam); });
}

void WxUiPort::PostCommand(int command, std::intptr_t lParam) {
  CallOnUiThread([this, command, lParam] { window_->HandleCommand(command, lParam); });
}

void WxUiPort::CallOnUiThread(std::function<void()> task) {
  // The flag is checked twice. Here it drops tasks posted after the window went, and inside the
  // task it drops tasks that were queued before the window went. The task holds its own copy of
  // the shared flag, so it can still read the flag after the port is destroyed. With no wx app
  // there is no loop to queue on, and the task is dropped.
  if (wxTheApp == nullptr || !windowAlive_->load()) return;
  wxTheApp->CallAfter([alive = windowAlive_, task = std::move(task)] {
    if (alive->load()) task();
  });
}

void WxUiPort::StartTimer(int timerId, int periodMs, bool oneShot) {
  if (window_ == nullptr) return;
  // There is one timer per id, made on first use with the main window as its event owner. A later
  // start with the same id restarts that same timer with the new period and mode.
  auto& timer = timers_[timerId];
  if (!timer) timer = std::make_unique<wxTimer>(window_, timerId);
  // A zero period means "as soon as the queue is idle"; wx wants at least 1 ms.
  timer->Start(periodMs > 0 ? periodMs : 1, oneShot ? wxTIMER_ONE_SHOT : wxTIMER_CONTINUOUS);
}

void WxUiPort::StopTimer(int timerId) {
  if (const auto found = timers_.find(timerId); found != timers_.end()) found->second->Stop();
}

std::uint32_t WxUiPort::TickCountMs() {
  // Truncating to 32 bits wraps about every 49.7 days (2^32 ms). Compare ticks by their unsigned
  // difference, not by size.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Through GIO's default handler for the document's type: xdg-open reports
// success even when no program takes the file, and the user would hear nothing.
bool WxUiPort::OpenWithDesktop(const std::filesystem::path& document) {
  // Returns false for anything that is not an existing regular file, folders included, for a type
  // with no default handler, and when the launch itself fails.
  std::error_code error;
  if (!std::filesystem::is_regular_file(document, error)) return false;
  const std::string name = document.string();
  // The type is guessed from the file name alone, because no data is passed. A file with a missing
  // or misleading extension may therefore find no handler.
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
  GAppInfo* handler = type != nullptr ? g_app_info_get_default_for_type(type, FALSE) : nullptr;
  g_free(type);
  if (handler == nullptr) return false;
  GFile* file = g_file_new_for_path(name.c_str());
  GList* files = g_list_append(nullptr, file);
  const bool launched = g_app_info_launch(handler, files, nullptr, nullptr) != FALSE;
  g_list_free(files);
  g_object_unref(file);
  g_object_unref(handler);
  return launched;
}

bool WxUiPort::OpenUrl(std::string_view url) {
  if (!net::IsHttpUrl(url)) return false;
  return wxLaunchDefaultBrowser(wxString::FromUTF8(url.data(), url.size()));
}

void WxUiPort::BringMainWindowToFront() {
  if (window_ == nullptr) return;
  if (!window_->IsShown()) window_->Show();
  if (window_->IsIconized()) window_->Iconize(false);
  window_->Raise();
}

namespace {

// An entry with a submenu becomes a nested menu built by this same function, and a zero command
// becomes a separator. Other commands pass through MenuIdOfCommand, so device command 5001 is
// added as 25001 and gets no stock accelerator.
void FillPopupMenu(wxMenu& menu, const std::vector<PopupMenuEntry>& entries) {
  for (const PopupMenuEntry& entry : entries) {
    if (!entry.submenu.empty()) {
      auto* submenu = new wxMenu;
      FillPopupMenu(*submenu, entry.submenu);
      menu.AppendSubMenu(submenu, FromUtf8(entry.text));
      continue;
    }
    if (entry.command == 0) {
      menu.AppendSeparator();
      continue;
    }
    const int id = MenuIdOfCommand(entry.command);
    wxMenuItem* item = entry.checked ? menu.AppendCheckItem(id, FromUtf8(entry.text)) : menu.Append(id, FromUtf8(entry.text));
    if (entry.checked) item->Check(true);
    item->Enable(entry.enabled);
  }
}

// What a popup menu is for, told by the commands it holds: the screen reader
// says this name as the menu opens, not a bare "menu".
std::string PopupMenuName(const std::vector<PopupMenuEntry>& entries) {
  // Entries are searched in order, submenus included. The first command in a known range names the
  // menu. A menu with none of them gets an empty name, and no name is set on it.
  for (const PopupMenuEntry& entry : entries) {
    const int command = entry.command;
    if (command >= command::kDeviceFirst && command <= command::kDeviceLast) return Localize("Audio device");
    if (command >= command::kPresetLoadFirst && command <= command::kPresetSave) return Localize("Effect presets");
    if (command == command::kFullscreen) return Localize("Video");
    if (std::string name = PopupMenuName(entry.submenu); !name.empty()) return name;
  }
  return {};
}

}  // namespace

int WxUiPort::ShowPopupMenu(const std::vector<PopupMenuEntry>& entries) {
  if (window_ == nullptr || entries.empty()) return 0;
  wxMenu menu;
  FillPopupMenu(menu, entries);
  if (const std::string name = PopupMenuName(entries); !name.empty() && menu.m_menu != nullptr) {
    atk_object_set_name(gtk_widget_get_accessible(menu.m_menu), name.c_str());
  }
  // A hidden main window is shown for the time of the menu and hidden again afterwards. The
  // pointer is checked again because ForgetWindow may have run while the menu's loop was open.
  const bool wasHidden = !window_->IsShown();
  if (wasHidden) window_->Show();
  window_->Raise();
  // The menu is remembered only while its loop runs, so that EndPopupMenu can reach it. The menu
  // lives on this stack frame, and the pointer is cleared before the frame ends.
  openPopup_ = &menu;
  const int chosen = window_->GetPopupMenuSelectionFromUser(menu);
  openPopup_ = nullptr;
  if (wasHidden && window_ != nullptr) window_->Hide();
  // wxID_NONE means nothing was chosen and becomes 0. Any other id is mapped back, so 25001
  // returns as command 5001.
  return chosen == wxID_NONE ? 0 : CommandOfMenuId(chosen);
}

bool WxUiPort::EndPopupMenu() {
  if (openPopup_ == nullptr) return false;
  // Returns true even when wx has made no GTK menu yet to pop down.
  if (openPopup_->m_menu != nullptr) gtk_menu_popdown(GTK_MENU(openPopup_->m_menu));
  return true;
}

void WxUiPort::SetMenuCheck(int command, bool checked) {
  if (window_ != nullptr) window_->SetMenuCheck(command, checked);
}

void WxUiPort::CloseMainWindow() {
  if (window_ != nullptr) window_->Close();
}

void WxUiPort::EndAfterStartFailure() {
  // The handler runs before the close is asked for. The close happens even when no handler was
  // set.
  if (startFailure_) startFailure_();
  CloseMainWindow();
}

std::optional<std::string> WxUiPort::AskText(const TextPrompt& prompt) {
  if (window_ == nullptr) return std::nullopt;
  return RunTextPromptDialog(window_, prompt);
}

std::vector<std::string> WxUiPort::AskOpenFiles(const PickerRequest& request) {
  std::vector<std::string> paths;
  if (window_ == nullptr) return paths;
  // Files must exist, and several can be picked only when the request asks for it. An empty
  // wildcard becomes "*".
  long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
  if (request.multiple) style |= wxFD_MULTIPLE;
  // Untitled, GTK's dialog is read only as "Files".
  const std::string caption = request.caption.empty() ? Localize("Open") : request.caption;
  wxFileDialog dialog(window_, FromUtf8(caption), PickerStartFolder(), wxEmptyString,
                      request.wildcard.empty() ? wxString("*") : CaseBlindWildcard(FromUtf8(request.wildcard)), style);
  LabelPickerButtons(dialog, "Open");
  // Cancel returns the empty list and leaves the remembered start folder as it was. On OK the
  // folder is remembered for the next picker.
  if (dialog.ShowModal() != wxID_OK) return paths;
  RememberPickerFolder(dialog.GetDirectory());
  wxArrayString chosen;
  dialog.GetPaths(chosen);
  for (const wxString& path : chosen) paths.emplace_back(path.utf8_str());
  return paths;
}

std::optional<std::string> WxUiPort::AskFolder(const PickerRequest& request) {
  if (window_ == nullptr) return std::nullopt;
  wxDirDialog dialog(window_, FromUtf8(request.caption), PickerStartFolder(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  LabelPickerButtons(dialog, "Open");
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  RememberPickerFolder(dialog.GetPath());
  return std::string(dialog.GetPath().utf8_str());
}

void WxUiPort::ShowDialog(int dialogId) {
  if (window_ != nullptr) window_->ShowProgramDialog(dialogId);
}

std::optional<std::string> WxUiPort::ClipboardUriList() {
  wxClipboardLocker locker;
  if (!locker) return std::nullopt;
  // GTK offers a file manager's copied files as file names; they come back
  // here as the uri-list the clipboard rules read.
  if (!wxTheClipboard->IsSupported(wxDF_FILENAME)) return std::nullopt;
  wxFileDataObject files;
  if (!wxTheClipboard->GetData(files)) return std::nullopt;
  std::string uriList;
  for (const wxString& name : files.GetFilenames()) {
    // Each file becomes a file URL followed by CRLF, the line ending of the uri-list format. Two
    // files give two lines, each ending in "\r\n".
    uriList += std::string(wxFileSystem::FileNameToURL(wxFileName(name)).utf8_str()) + "\r\n";
  }
  return uriList;
}

std::optional<std::string> WxUiPort::ClipboardText() {
  wxClipboardLocker locker;
  if (!locker || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) return std::nullopt;
  wxTextDataObject text;
  if (!wxTheClipboard->GetData(text)) return std::nullopt;
  return std::string(text.GetText().utf8_str());
}

void WxUiPort::SetClipboardText(std::string_view text) {
  wxClipboardLocker locker;
  // Nothing is set when the clipboard cannot be opened.
  if (!!locker) wxTheClipboard->SetData(new wxTextDataObject(FromUtf8(text)));
}

void WxUiPort::SetStatusTexts(const std::array<std::string, 3>& texts) {
  if (window_ != nullptr) window_->SetStatusTexts(texts);
}

void WxUiPort::SetWindowTitle(std::string_view title) {
  if (window_ != nullptr) window_->SetTitle(FromUtf8(title));
}

}  // namespace harkwell
