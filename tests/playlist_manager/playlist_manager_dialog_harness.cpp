// A small program around the Playlist Manager dialog for the desktop test: a
// four-entry queue, a fixed clipboard, and every host call printed on stdout.
#include <wx/app.h>
#include <wx/frame.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "i18n/catalogue.h"
#include "i18n/ui_language.h"
#include "playlist_manager/playlist_manager_controller.h"
#include "playlist_manager/playlist_manager_dialog.h"

namespace harkwell {
namespace {

// Flushed after every line so the reader of stdout gets it at once, not when the buffer fills.
void PrintLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

class HarnessApp : public wxApp {
 public:
  bool OnInit() override {
    BuildCatalogue();
    // HARKWELL_TEST_LANGUAGE picks the interface language, and English is the default.
    const char* language = std::getenv("HARKWELL_TEST_LANGUAGE");
    SetUiLanguage(language != nullptr ? language : "en");
    queue_.entries = {"/music/alpha.mp3", "/music/bravo.mp3", "/music/charlie.mp3", "/music/delta.mp3"};
    queue_.current = 1;

    PlaylistManagerHost host;
    // Moving current makes the CLOSED line show which entry was played last.
    host.playEntry = [this](int index, bool autoplay) {
      PrintLine("PLAY " + std::to_string(index) + (autoplay ? " autoplay" : ""));
      queue_.current = index;
    };
    // Every paste gets the same two URLs.
    host.readClipboard = [] {
      ClipboardContents clipboard;
      clipboard.text = "http://pasted.example/one\nhttp://pasted.example/two";
      return clipboard;
    };
    // "SPEAK!" marks speech that interrupts, "SPEAK" the rest.
    host.speak = [](std::string_view text, bool interrupt) {
      PrintLine(std::string(interrupt ? "SPEAK! " : "SPEAK ") + std::string(text));
    };
    controller_ = std::make_unique<PlaylistManagerController>(queue_, std::move(host));

    frame_ = new wxFrame(nullptr, wxID_ANY, "Harness", wxDefaultPosition, wxSize(500, 150));
    frame_->Show();
    // CallAfter runs the dialog once the event loop starts, so OnInit returns first and the frame
    // is already shown.
    CallAfter([this] { RunDialog(); });
    return true;
  }

 private:
  // The summary line follows the dialog's return. "open=" prints the bool as 1 or 0, and entries
  // are joined with ';'.
  void RunDialog() {
    ShowPlaylistManagerDialog(frame_, *controller_);
    std::string entries;
    for (const std::string& entry : queue_.entries) entries += entry + ";";
    PrintLine("CLOSED open=" + std::to_string(controller_->IsOpen()) + " current=" + std::to_string(queue_.current) +
              " entries=" + entries);
    // Closing the only frame ends the program.
    frame_->Close();
  }

  PlayQueue queue_;
  std::unique_ptr<PlaylistManagerController> controller_;
  wxFrame* frame_ = nullptr;
};

}  // namespace
}  // namespace harkwell

wxIMPLEMENT_APP(harkwell::HarnessApp);
