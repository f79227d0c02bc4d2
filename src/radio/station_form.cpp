// The Add/Edit Station dialog's checks and texts.
#include "radio/station_form.h"

#include "i18n/localize.h"
#include "playlist/text_decoding.h"
#include "radio/url_text.h"

namespace harkwell {
namespace {

// Trimming comes first, so the limit counts only kept text; the cut by KeepCharacters is applied
// only when the trimmed text is valid UTF-8.
std::string Limited(std::string_view text, std::size_t maxCharacters) {
  std::string trimmed = TrimmedText(text);
  if (!IsValidUtf8(trimmed)) return trimmed;
  return std::string(KeepCharacters(trimmed, maxCharacters));
}

}  // namespace

StationDialogTexts StationDialogTextsFor(bool editing) {
  return {editing ? Localize("Edit Station") : Localize("Add Radio Station"), Localize("Station &name:"),
          Localize("Stream &URL:"), Localize("(e.g., http://example.com:8000/radio.mp3)"),
          editing ? Localize("Edit Station") : Localize("Add Station")};
}

StationFormCheck CheckStationForm(std::string_view name, std::string_view url) {
  StationFormCheck check;
  // Both fields are trimmed and cut before the checks, so a name of spaces only counts as missing;
  // when both are empty, the name is reported and focused.
  check.form = {Limited(name, kStationNameMaxCharacters), Limited(url, kStationUrlMaxCharacters)};
  if (check.form.name.empty()) {
    check.missing = StationFormField::kName;
    check.warning = Localize("Please enter a station name.");
  } else if (check.form.url.empty()) {
    check.missing = StationFormField::kUrl;
    check.warning = Localize("Please enter a stream URL.");
  }
  return check;
}

// The empty text for an edit is what makes the dialog close with Cancel instead of showing a
// message.
std::string StationSaveFailureText(bool editing) {
  return editing ? std::string() : Localize("Failed to add station.");
}

}  // namespace harkwell
