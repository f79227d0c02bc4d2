// The progress of a long task (an update or an episode being downloaded): a
// text the screen reader reads, a bar, and Cancel (Escape too). Modeless
// over its parent, so the program keeps answering keys; its owner updates it
// on the UI thread and learns of Cancel through a callback.
#pragma once

#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <functional>
#include <string_view>

namespace harkwell {

class ProgressDialog final : public wxDialog {
 public:
  ProgressDialog(wxWindow* parent, int dialogId, std::string_view title, std::string_view text,
                 std::function<void()> onCancel);

  // `percent` 0..100, or below 0 when the size is unknown; the text shown,
  // which is also the bar's accessible description.
  void Update(int percent, std::string_view text);

 private:
  void Cancel();

  wxStaticText* text_ = nullptr;
  wxGauge* bar_ = nullptr;
  std::function<void()> onCancel_;
};

}  // namespace harkwell
