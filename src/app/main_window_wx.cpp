// The main window: menu bar, status bar, keys, timers and close handling.
#include "app/main_window_wx.h"

#include <wx/menu.h>
#include <wx/panel.h>

#include <gtk/gtk.h>
#include <wx/statusbr.h>

#include "app/application.h"
#include "base/command_ids.h"
#include "base/command_table.h"
#include "app/key_translation_wx.h"
#include "app/menu_bar_wx.h"
#include "app/menu_ids.h"
#include "desktop/tray_icon_wx.h"
#include "desktop/tray_module.h"
#include "dialog_parts/dialog_registry_wx.h"
#include "i18n/translate_wx.h"
#include "platform/executable_path.h"
#include "video/video_host_wx.h"
#include "video/video_module.h"

namespace harkwell {
namespace {

constexpr int kWindowWidth = 500;
constexpr int kWindowHeight = 150;
constexpr int kStatusPartRightEdges[] = {200, 300};

}  // namespace

MainWindow::MainWindow()
    : wxFrame(nullptr, wxID_ANY, "Harkwell", wxDefaultPosition, wxSize(kWindowWidth, kWindowHeight)) {
  SetMenuBar(BuildMenuBar());
  keyboardSurface_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxTAB_TRAVERSAL);
  // The screen reader names the focused surface after the program rather
  // than announcing an anonymous panel.
  atk_object_set_name(gtk_widget_get_accessible(keyboardSurface_->GetHandle()), "Harkwell");
  wxStatusBar* statusBar = CreateStatusBar(3);
  const int widths[] = {kStatusPartRightEdges[0], kStatusPartRightEdges[1] - kStatusPartRightEdges[0], -1};
  statusBar->SetStatusWidths(3, widths);
  // wx draws the bar itself, so the screen reader sees a plain panel: the
  // status-bar role is what its read-status-bar command looks for.
  if (AtkObject* accessible = gtk_widget_get_accessible(statusBar->GetHandle())) {
    atk_object_set_role(accessible, ATK_ROLE_STATUSBAR);
  }

  Bind(wxEVT_MENU, &MainWindow::OnMenu, this);
  Bind(wxEVT_CHAR_HOOK, &MainWindow::OnCharHook, this);
  Bind(wxEVT_TIMER, &MainWindow::OnTimer, this);
  Bind(wxEVT_CLOSE_WINDOW, &MainWindow::OnClose, this);
  Bind(wxEVT_ACTIVATE, &MainWindow::OnActivate, this);
  Bind(wxEVT_MENU_OPEN, &MainWindow::OnMenuOpen, this);
  keyboardSurface_->SetFocus();
}

void MainWindow::OnActivate(wxActivateEvent& event) {
  if (event.GetActive() && keyboardSurface_ != nullptr) keyboardSurface_->SetFocus();
  event.Skip();
}

bool MainWindow::Attach(Application& application) {
  application_ = &application;
  // Before creation plays the command line: a video there needs its host.
  if (auto* video = application.Modules().Find<VideoModule>()) AttachVideoHost(*keyboardSurface_, *video);
  if (auto* tray = application.Modules().Find<TrayModule>()) AttachTrayHost(*this, *tray, ExecutableDirectory());
  if (!application.OnCreate()) {
    application_ = nullptr;
    return false;
  }
  TranslateMenuBar();
  return true;
}

void MainWindow::TranslateMenuBar() {
  wxMenuBar* menuBar = GetMenuBar();
  if (menuBar == nullptr) return;
  for (size_t index = 0; index < menuBar->GetMenuCount(); ++index) {
    TranslateMenuTitle(menuBar, index);
    TranslateMenu(menuBar->GetMenu(index));
  }
  LabelPlainKeyItems(menuBar);
  menuBar->Refresh();
}

void MainWindow::SetMenuCheck(int command, bool checked) {
  wxMenuBar* menuBar = GetMenuBar();
  if (menuBar == nullptr) return;
  if (wxMenuItem* item = menuBar->FindItem(MenuIdOfCommand(command)); item != nullptr && item->IsCheckable()) item->Check(checked);
}

void MainWindow::HandleMessage(int message, std::intptr_t wParam, std::intptr_t lParam) {
  if (application_ != nullptr) application_->HandleMessage(message, wParam, lParam);
}

void MainWindow::HandleCommand(int command, std::intptr_t lParam) {
  if (application_ != nullptr) application_->HandleCommand(command, lParam);
}

void MainWindow::SetStatusTexts(const std::array<std::string, 3>& texts) {
  if (texts == statusTexts_) return;
  statusTexts_ = texts;
  wxStatusBar* statusBar = GetStatusBar();
  if (statusBar == nullptr) return;
  for (int part = 0; part < 3; ++part) {
    statusBar->SetStatusText(wxString::FromUTF8(texts[static_cast<std::size_t>(part)]), part);
  }
  // wx draws the status bar itself, so AT-SPI cannot see its texts: they go
  // on the bar's accessible object as its name, where a read-status-bar
  // command finds them (a description as well would be read a second time).
  const std::string joined = texts[0] + ", " + texts[1] + ", " + texts[2];
  if (AtkObject* accessible = gtk_widget_get_accessible(statusBar->GetHandle())) {
    atk_object_set_name(accessible, joined.c_str());
  }
}

void MainWindow::ShowProgramDialog(int dialogId) {
  if (application_ != nullptr) ShowRegisteredDialog(dialogId, this, application_->Modules());
}

void MainWindow::OnMenuOpen(wxMenuEvent& event) {
  RebuildRecentMenu();
  event.Skip();
}

// The Recent Files submenu is the File menu's only submenu.
void MainWindow::RebuildRecentMenu() {
  wxMenuBar* menuBar = GetMenuBar();
  if (menuBar == nullptr || application_ == nullptr || menuBar->GetMenuCount() == 0) return;
  wxMenu* recent = nullptr;
  for (wxMenuItem* item : menuBar->GetMenu(0)->GetMenuItems()) {
    if (item->IsSubMenu()) recent = item->GetSubMenu();
  }
  if (recent == nullptr) return;
  while (recent->GetMenuItemCount() > 0) recent->Destroy(recent->FindItemByPosition(0));
  const std::vector<std::string> texts = application_->RecentMenuTexts();
  if (texts.empty()) recent->Append(wxID_ANY, "(Empty)")->Enable(false);
  for (std::size_t index = 0; index < texts.size(); ++index) {
    recent->Append(MenuIdOfCommand(command::kRecentFirst + static_cast<int>(index)), wxString::FromUTF8(texts[index]));
  }
}

void MainWindow::OnMenu(wxCommandEvent& event) {
  // A check item flips its own mark before the command arrives; the owner of
  // the command sets the mark that is true.
  if (wxMenuItem* item = GetMenuBar()->FindItem(event.GetId()); item != nullptr && item->IsCheckable()) {
    item->Check(!item->IsChecked());
  }
  HandleCommand(CommandOfMenuId(event.GetId()), 0);
}

void MainWindow::OnCharHook(wxKeyEvent& event) {
  const int command = CommandForKey(KeyModifiersOf(event), KeyOf(event));
  if (command == 0) {
    event.Skip();
    return;
  }
  HandleCommand(command, 0);
}

void MainWindow::OnTimer(wxTimerEvent& event) {
  if (application_ != nullptr) application_->HandleTimer(event.GetId());
}

void MainWindow::OnClose(wxCloseEvent&) {
  if (application_ != nullptr) {
    Application* application = application_;
    application_ = nullptr;
    application->OnDestroy();
  }
  if (closedHandler_) closedHandler_();
  Destroy();
}

}  // namespace harkwell
