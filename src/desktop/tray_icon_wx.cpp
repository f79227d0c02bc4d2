// The tray icon and the main frame's visibility over wxWidgets.
#include "desktop/tray_icon_wx.h"

#include <wx/artprov.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/taskbar.h>

#include <memory>

#include "desktop/tray_module.h"
#include "platform/program_icons.h"

namespace harkwell {
namespace {

// The size panels ask of a tray icon; the theme's nearest larger PNG is scaled.
constexpr int kTrayIconPixels = 24;

wxMenu* MenuOf(const std::vector<PopupMenuEntry>& entries) {
  auto* menu = new wxMenu;
  for (const PopupMenuEntry& entry : entries) {
    if (entry.command == 0) {
      menu->AppendSeparator();
    } else {
      menu->Append(entry.command, wxString::FromUTF8(entry.text));
    }
  }
  return menu;
}

// wx delivers the icon's mouse and its menu's choices here; each goes to the
// module as a posted message or command, so the menu has closed by the time
// the choice runs.
class HarkwellTaskBarIcon final : public wxTaskBarIcon {
 public:
  explicit HarkwellTaskBarIcon(TrayModule& tray) : tray_(tray) {
    // On GTK a single click activates a status icon; wx reports it as a
    // double click when the single one is not handled.
    Bind(wxEVT_TASKBAR_LEFT_DCLICK, [this](wxTaskBarIconEvent&) { tray_.PostIconEvent(kTrayLeftDoubleClick); });
    // Handled here, wx's own handler (which would open CreatePopupMenu's menu
    // a second time) does not run: the module decides and calls ShowMenu.
    Bind(wxEVT_TASKBAR_CLICK, [this](wxTaskBarIconEvent&) { tray_.PostIconEvent(kTrayRightButtonUp); });
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { tray_.PostMenuChoice(event.GetId()); });
  }

 protected:
  wxMenu* CreatePopupMenu() override { return MenuOf(tray_.TrayMenu()); }

 private:
  TrayModule& tray_;
};

class WxTrayHost final : public TrayHost {
 public:
  WxTrayHost(wxFrame& frame, TrayModule& tray, std::filesystem::path executableDirectory)
      : frame_(frame), tray_(tray), executableDirectory_(std::move(executableDirectory)) {}
  ~WxTrayHost() override { RemoveIcon(); }
  WxTrayHost(const WxTrayHost&) = delete;
  WxTrayHost& operator=(const WxTrayHost&) = delete;

  bool TrayAvailable() override { return wxTaskBarIcon::IsAvailable(); }

  void ShowIcon() override {
    if (!icon_) icon_ = std::make_unique<HarkwellTaskBarIcon>(tray_);
    icon_->SetIcon(Picture(), "Harkwell");
  }

  void RemoveIcon() override {
    if (!icon_) return;
    icon_->RemoveIcon();
    // wx may still deliver an event queued for it: delete it once the
    // queue is done with it.
    icon_.release()->Destroy();
  }

  void ShowMenu(const std::vector<PopupMenuEntry>& entries) override {
    if (!icon_) return;
    std::unique_ptr<wxMenu> menu(MenuOf(entries));
    icon_->PopupMenu(menu.get());
  }

  bool WindowShown() override { return frame_.IsShown(); }
  bool WindowMinimized() override { return frame_.IsIconized(); }
  void HideWindow() override { frame_.Hide(); }
  void MinimizeWindow() override { frame_.Iconize(true); }

  void RestoreWindow() override {
    if (!frame_.IsShown()) frame_.Show();
    if (frame_.IsIconized()) frame_.Iconize(false);
    frame_.Raise();
    frame_.SetFocus();
  }

 private:
  wxBitmapBundle Picture() const {
    const std::filesystem::path file = ProgramIconFile(executableDirectory_, kTrayIconPixels);
    if (!file.empty()) {
      if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
      wxImage image;
      if (image.LoadFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG)) {
        if (image.GetWidth() != kTrayIconPixels) image.Rescale(kTrayIconPixels, kTrayIconPixels, wxIMAGE_QUALITY_HIGH);
        return wxBitmapBundle::FromBitmap(wxBitmap(image));
      }
    }
    return wxArtProvider::GetBitmapBundle(wxART_INFORMATION, wxART_OTHER, wxSize(kTrayIconPixels, kTrayIconPixels));
  }

  wxFrame& frame_;
  TrayModule& tray_;
  std::filesystem::path executableDirectory_;
  std::unique_ptr<HarkwellTaskBarIcon> icon_;
};

}  // namespace

void AttachTrayHost(wxFrame& frame, TrayModule& tray, const std::filesystem::path& executableDirectory) {
  auto* host = new WxTrayHost(frame, tray, executableDirectory);
  tray.AttachHost(host);
  frame.Bind(wxEVT_ICONIZE, [&tray](wxIconizeEvent& event) {
    if (event.IsIconized()) tray.OnMinimized();
    event.Skip();
  });
  frame.Bind(wxEVT_DESTROY, [&frame, &tray, host](wxWindowDestroyEvent& event) {
    if (event.GetWindow() == &frame) {
      tray.AttachHost(nullptr);
      delete host;
    }
    event.Skip();
  });
}

}  // namespace harkwell
