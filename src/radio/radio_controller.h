// Everything the Internet Radio dialog does, without a window: the favourites
// and their keys, searching the directories off the UI thread, getting a
// result's stream and playing, copying or keeping it, import and export, and
// the main window's "add the playing stream to the favourites". The dialog
// only moves these into controls.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/library_database.h"
#include "radio/directory_fetch.h"
#include "radio/service_addresses.h"
#include "radio/station_form.h"
#include "radio/station_result.h"
#include "radio/worker_threads.h"

namespace harkwell {

class PlayerControl;

inline constexpr const char* kAnyCountry = "(Any)";

// What the open dialog lends the controller.
struct RadioDialogView {
  // Refill the favourites list and select FavoriteSelection().
  std::function<void()> favoritesChanged;
  // Refill the result list and select ResultSelection(); with `focus`, move
  // the focus to it (results have just arrived).
  std::function<void(bool focus)> resultsChanged;
  // Refill the country box from CountryChoices(), keeping what it shows.
  std::function<void()> countriesChanged;
  // A menu of stream labels at the pointer: the chosen index, -1 when dismissed.
  std::function<int(const std::vector<std::string>& labels)> chooseStream;
  // Puts text on the clipboard; false when it cannot.
  std::function<bool(std::string_view text)> copyToClipboard;
  StationEditor editStation;
  // The Open and Save pickers of Import and Export; nothing when cancelled.
  std::function<std::optional<std::filesystem::path>()> askImportPath;
  std::function<std::optional<std::filesystem::path>()> askExportPath;
  // Network work started (true) or ended (false): a wait cursor, no more.
  std::function<void(bool)> busy;
};

struct RadioDependencies {
  PlayerControl& player;
  Fetcher fetch;
  WorkerThreads::PostToUi postToUi;
  // Read at each request, so a changed setting counts at once.
  std::function<RadioServices()> services;
  // Defaults to the program's Speak.
  std::function<void(std::string_view text, bool interrupt)> speak;
};

class RadioController {
 public:
  enum class FavoritesKey { kPlay, kEdit, kDelete, kMoveUp, kMoveDown, kCopy, kClose };
  enum class ResultsKey { kPlay, kCopy, kClose };
  enum class KeyResult { kHandled, kCloseDialog };

  // The dialog's texts in the UI language, read when it opens.
  struct Texts {
    std::string title, favoritesTab, searchTab;
    std::string favoritesLabel, favoritesHint, add, import, exportButton;
    std::string sourceLabel, searchLabel, searchButton, countryLabel, stationsLabel, resultsHint;
    std::string addToFavorites, close;
  };

  explicit RadioController(RadioDependencies dependencies);
  ~RadioController();
  RadioController(const RadioController&) = delete;
  RadioController& operator=(const RadioController&) = delete;

  static Texts DialogTexts();
  // "RadioBrowser", "TuneIn", "iHeartRadio": the Source choice, by StationSource.
  static std::vector<std::string> SourceNames();

  // The dialog opens: reads the favourites (first selected), empties the
  // result list and starts loading the country list unless it is loaded or
  // loading.
  void Open(RadioDialogView view);
  // The dialog closes: pending searches and lookups are abandoned and their
  // late results dropped.
  void Close();
  bool IsOpen() const { return open_; }

  // Favourites.
  const std::vector<RadioFavoriteRow>& Favorites() const { return favorites_; }
  std::vector<std::string> FavoriteLines() const;
  int FavoriteSelection() const { return favoriteSelection_; }
  void SelectFavorite(int line);
  KeyResult HandleFavoritesKey(FavoritesKey key);
  void AddStation();  // the "Add..." button
  void ImportFavorites();
  void ExportFavorites();

  // Searching.
  std::vector<std::string> CountryChoices() const;  // "(Any)", then the country list
  bool CountriesLoaded() const { return countriesState_ == LoadState::kLoaded; }
  bool CountriesLoading() const { return countriesState_ == LoadState::kLoading; }
  void Search(StationSource source, std::string_view term, std::string_view country);
  bool Searching() const { return searchCancel_ != nullptr; }
  const std::vector<StationResult>& Results() const { return results_; }
  std::vector<std::string> ResultLines() const;
  int ResultSelection() const { return resultSelection_; }
  void SelectResult(int line);
  KeyResult HandleResultsKey(ResultsKey key);
  void AddSelectedResultToFavorites();  // the "Add to Favorites" button
  bool LookingUp() const { return lookupCancel_ != nullptr; }

  // Command 113, from the main window: opens the station editor with the
  // playing stream's URL (and the station's own name, when it sent one).
  void AddStreamToFavorites(const StationEditor& editor);

  // Replaces the play queue with the one URL and plays it.
  void PlayStationUrl(const std::string& url);

 private:
  enum class LoadState { kNotLoaded, kLoading, kLoaded };
  enum class StreamUse { kPlay, kCopy, kKeep };
  struct Lookup {
    std::vector<StreamChoice> choices;
  };

  void ReloadFavorites(int selectLine);
  void MoveFavorite(int offset);
  void EditFavorite();
  void DeleteFavorite();
  void CopyFavorite();
  void StartCountryLoad();
  void FinishSearch(std::vector<StationResult> results);
  void LookUpStream(StreamUse use);
  void FinishLookup(Lookup lookup, StreamUse use, const std::string& name);
  void UseStream(StreamUse use, const std::string& url, const std::string& name);
  void SetBusy();
  void Announce(std::string_view text) const;

  RadioDependencies dependencies_;
  RadioDialogView view_;
  bool open_ = false;
  std::vector<RadioFavoriteRow> favorites_;
  int favoriteSelection_ = -1;
  std::vector<StationResult> results_;
  int resultSelection_ = -1;
  std::vector<std::string> countries_;
  LoadState countriesState_ = LoadState::kNotLoaded;
  // The current task of each kind; set when it is abandoned or superseded.
  std::shared_ptr<CancelFlag> searchCancel_;
  std::shared_ptr<CancelFlag> lookupCancel_;
  std::shared_ptr<CancelFlag> countriesCancel_;
  // Last: destroyed first, so no thread outlives what its result would touch.
  WorkerThreads workers_;
};

// `path` with ".m3u" added when it has no extension (the Save picker's default).
std::filesystem::path WithDefaultExtension(std::filesystem::path path, std::string_view extension);

}  // namespace harkwell
