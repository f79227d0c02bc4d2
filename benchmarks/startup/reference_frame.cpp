// The reference for the start-up benchmark: the smallest wx program that
// shows a frame and answers H by writing to the speech transcript, as
// Harkwell does. Whatever it costs is the toolkit's share of the start.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdlib>
#include <fstream>

class ReferenceApp : public wxApp {
 public:
  bool OnInit() override {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Harkwell", wxDefaultPosition, wxSize(500, 150));
    auto* surface = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    frame->Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& event) {
      if (event.GetKeyCode() != 'H') return event.Skip();
      if (const char* log = std::getenv("HARKWELL_SPEECH_LOG")) std::ofstream(log, std::ios::app) << "!Shuffle on\n";
    });
    frame->Show();
    surface->SetFocus();
    return true;
  }
};

wxIMPLEMENT_APP(ReferenceApp);
