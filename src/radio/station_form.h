// The Add/Edit Station dialog's rules: what it starts with, what its OK
// checks, and what it says when something is missing or cannot be saved.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace harkwell {

// A name or URL longer than this is cut; the URL limit keeps the long query
// strings of some stream hosts whole.
inline constexpr std::size_t kStationNameMaxCharacters = 511;
inline constexpr std::size_t kStationUrlMaxCharacters = 4095;

struct StationForm {
  std::string name;
  std::string url;
};

struct StationEditRequest {
  bool editing = false;    // false: add a station, true: edit a favourite
  StationForm initial;     // the fields' starting texts
  // Stores the form (already trimmed and checked); false when it could not be.
  std::function<bool(const StationForm& form)> save;
};

// Opens the dialog for `request` and returns true when it was closed with OK
// after a successful save.
using StationEditor = std::function<bool(const StationEditRequest& request)>;

// The dialog's texts in the UI language.
struct StationDialogTexts {
  std::string title;        // "Add Radio Station" or "Edit Station"
  std::string nameLabel;    // "Station &name:"
  std::string urlLabel;     // "Stream &URL:"
  std::string hint;         // the example URL
  std::string messageCaption;  // "Add Station" or "Edit Station"
};
StationDialogTexts StationDialogTextsFor(bool editing);

enum class StationFormField { kNone, kName, kUrl };

// What OK does with the fields' texts: trims them, cuts them to their limits,
// and, when one is empty, names the field to focus and the warning to show.
struct StationFormCheck {
  StationForm form;
  StationFormField missing = StationFormField::kNone;
  std::string warning;  // "Please enter a station name." / "Please enter a stream URL."
};
StationFormCheck CheckStationForm(std::string_view name, std::string_view url);

// Shown (error icon, dialog left open) when an added station cannot be
// stored; an edit that cannot be stored closes the dialog silently.
std::string StationSaveFailureText(bool editing);

}  // namespace harkwell
