// The main window: a small plain frame with the menu bar and the status bar.
// It turns keys, menu choices, timers and posted messages into calls of the
// Application; it decides nothing itself.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace harkwell {

class Application;

class MainWindow final : public wxFrame {
 public:
  MainWindow();
  // Connects the window to the program; the creation handler runs here.
  // False when a subsystem the window cannot live without failed to start.
  bool Attach(Application& application);
  // Runs once the destruction sequence is over, just before the window goes.
  void SetClosedHandler(std::function<void()> handler) { closedHandler_ = std::move(handler); }
  void TranslateMenuBar();
  void SetMenuCheck(int command, bool checked);
  void HandleMessage(int message, std::intptr_t wParam, std::intptr_t lParam);
  void HandleCommand(int command, std::intptr_t lParam);
  // The three status-bar parts; unchanged texts are not set again, so the
  // screen reader hears nothing four times a second.
  void SetStatusTexts(const std::array<std::string, 3>& texts);
  // One of the program's own dialogs, by its number; unknown numbers do nothing.
  void ShowProgramDialog(int dialogId);

 private:
  void OnMenu(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnClose(wxCloseEvent& event);

  void OnActivate(wxActivateEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void RebuildRecentMenu();

  // Holds the keyboard focus so that every key reaches the command table:
  // GTK gives a frame without a focusable child no key events of its own.
  wxWindow* keyboardSurface_ = nullptr;
  Application* application_ = nullptr;
  std::function<void()> closedHandler_;
  std::array<std::string, 3> statusTexts_;
};

}  // namespace harkwell
