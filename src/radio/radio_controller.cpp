// The Internet Radio dialog's state and actions. UI thread only; the network
// work goes to WorkerThreads and comes back here by the UI thread's queue.
#include "radio/radio_controller.h"

#include <algorithm>
#include <utility>

#include "base/player_control.h"
#include "i18n/localize.h"
#include "playlist/text_decoding.h"
#include "radio/directory_clients.h"
#include "radio/favorites_files.h"
#include "radio/stream_resolution.h"
#include "radio/url_text.h"
#include "speech/speak.h"

namespace harkwell {
namespace {

// The search text and the typed country are read up to this many characters.
constexpr std::size_t kSearchFieldMaxCharacters = 255;

// Invalid UTF-8 gives an empty field, which Search then treats like an unfilled one.
std::string FieldText(std::string_view text) {
  if (!IsValidUtf8(text)) return {};
  return std::string(KeepCharacters(text, kSearchFieldMaxCharacters));
}

// The localized text with its "%d" filled, without handing a translated text
// to printf as a format.
std::string FillNumber(std::string text, std::size_t number) {
  // Only the first "%d" is filled: "Found %d stations" with 12 gives "Found 12 stations". A
  // translation without "%d" is announced unchanged.
  const std::size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
  return text;
}

// This cancels the previous job's flag and installs a fresh one. The worker holds its own
// shared_ptr, so the flag lives on after the controller resets or replaces its handle.
std::shared_ptr<CancelFlag> Supersede(std::shared_ptr<CancelFlag>& current) {
  if (current) current->store(true);
  current = std::make_shared<CancelFlag>(false);
  return current;
}

// Setting the flag before dropping the handle lets the running job see the cancel. A null handle
// is simply skipped.
void Abandon(std::shared_ptr<CancelFlag>& current) {
  if (current) current->store(true);
  current.reset();
}

}  // namespace

// "stations" becomes "stations.m3u", "stations.txt" is unchanged, and an empty path stays empty.
std::filesystem::path WithDefaultExtension(std::filesystem::path path, std::string_view extension) {
  if (!path.empty() && !path.has_extension()) path += std::string(extension);
  return path;
}

RadioController::RadioController(RadioDependencies dependencies)
    : dependencies_(std::move(dependencies)), workers_(dependencies_.postToUi) {}

RadioController::~RadioController() {
  // Unlike Close, the destructor also abandons the country load.
  Abandon(searchCancel_);
  Abandon(lookupCancel_);
  Abandon(countriesCancel_);
}

RadioController::Texts RadioController::DialogTexts() {
  Texts texts;
  texts.title = Localize("Internet Radio");
  texts.favoritesTab = Localize("Favorites");
  texts.searchTab = Localize("Search");
  texts.favoritesLabel = Localize("Favorites");
  texts.favoritesHint = Localize("Enter = play, Delete = remove, Escape = close");
  texts.add = Localize("&Add...");
  texts.import = Localize("&Import...");
  texts.exportButton = Localize("&Export...");
  texts.sourceLabel = Localize("&Source:");
  texts.searchLabel = Localize("Search");
  texts.searchButton = Localize("&Search");
  texts.countryLabel = Localize("Co&untry:");
  texts.stationsLabel = Localize("S&tations:");
  texts.resultsHint = Localize("Enter = play, Escape = close");
  texts.addToFavorites = Localize("Add to &Favorites");
  texts.close = Localize("Close");
  return texts;
}

std::vector<std::string> RadioController::SourceNames() { return {"RadioBrowser", "TuneIn", "iHeartRadio"}; }

void RadioController::Open(RadioDialogView view) {
  view_ = std::move(view);
  open_ = true;
  // Each opening starts with no results and no selection.
  results_.clear();
  resultSelection_ = -1;
  ReloadFavorites(0);
  // A load that is running or finished is not restarted. A failed load returns to kNotLoaded, so
  // the next Open tries again.
  if (countriesState_ == LoadState::kNotLoaded) StartCountryLoad();
}

void RadioController::Close() {
  // The country load is left running; its completion checks open_ before touching the view.
  Abandon(searchCancel_);
  Abandon(lookupCancel_);
  // Clearing the view leaves empty callbacks, which later completions test before calling.
  view_ = {};
  open_ = false;
}

// ---- Favourites -------------------------------------------------------------

void RadioController::ReloadFavorites(int selectLine) {
  // The list is reread from the database on every reload.
  favorites_ = ListRadioFavorites();
  const int count = static_cast<int>(favorites_.size());
  favoriteSelection_ = count == 0 ? -1 : std::clamp(selectLine, 0, count - 1);
  if (view_.favoritesChanged) view_.favoritesChanged();
}

std::vector<std::string> RadioController::FavoriteLines() const {
  std::vector<std::string> lines;
  lines.reserve(favorites_.size());
  for (const RadioFavoriteRow& favorite : favorites_) lines.push_back(OneLine(favorite.name));
  return lines;
}

void RadioController::SelectFavorite(int line) {
  favoriteSelection_ = line >= 0 && line < static_cast<int>(favorites_.size()) ? line : -1;
}

RadioController::KeyResult RadioController::HandleFavoritesKey(FavoritesKey key) {
  if (key == FavoritesKey::kClose) return KeyResult::kCloseDialog;
  // Every other key is claimed even with nothing selected, so the list
  // neither beeps nor starts a type-ahead search.
  if (favoriteSelection_ < 0) return KeyResult::kHandled;
  switch (key) {
    // The selection was checked as non-negative above, and each handler below indexes favorites_
    // with it.
    case FavoritesKey::kPlay: PlayStationUrl(favorites_[static_cast<std::size_t>(favoriteSelection_)].url); break;
    case FavoritesKey::kEdit: EditFavorite(); break;
    case FavoritesKey::kDelete: DeleteFavorite(); break;
    case FavoritesKey::kMoveUp: MoveFavorite(-1); break;
    case FavoritesKey::kMoveDown: MoveFavorite(+1); break;
    case FavoritesKey::kCopy: CopyFavorite(); break;
    case FavoritesKey::kClose: break;
  }
  return KeyResult::kHandled;
}

void RadioController::EditFavorite() {
  if (!view_.editStation) return;
  // The row is copied because ReloadFavorites replaces favorites_.
  const RadioFavoriteRow favorite = favorites_[static_cast<std::size_t>(favoriteSelection_)];
  const int line = favoriteSelection_;
  // The save callback captures the row's id, not its line, so it updates the same row wherever it
  // ends up.
  StationEditRequest request{true, {favorite.name, favorite.url}, [id = favorite.id](const StationForm& form) {
                               return UpdateRadioFavorite(id, form.name, form.url);
                             }};
  // When editStation returns false, nothing is announced or reloaded.
  if (!view_.editStation(request)) return;
  Announce(Localize("Station updated"));
  ReloadFavorites(line);
}

void RadioController::DeleteFavorite() {
  const int line = favoriteSelection_;
  // A failed delete is silent and leaves the list as it is.
  if (!DeleteRadioFavorite(favorites_[static_cast<std::size_t>(line)].id)) return;
  Announce(Localize("Station removed"));
  // Reloading at the same line selects the station that took its place, or the new last one.
  ReloadFavorites(line);
}

void RadioController::MoveFavorite(int offset) {
  const int from = favoriteSelection_;
  const int to = from + offset;
  // Moving the top row up gives -1 and does nothing; the bottom row moving down does the same.
  if (to < 0 || to >= static_cast<int>(favorites_.size())) return;
  // The swap is made on a copy; favorites_ changes only through the reload after a successful
  // save.
  std::vector<RadioFavoriteRow> reordered = favorites_;
  std::swap(reordered[static_cast<std::size_t>(from)], reordered[static_cast<std::size_t>(to)]);
  if (!SaveRadioFavoriteOrder(reordered)) return;
  // The name is taken from `reordered` at `to`, which is the moved row.
  const std::string moved = OneLine(reordered[static_cast<std::size_t>(to)].name);
  ReloadFavorites(to);
  if (to == 0) {
    Announce(moved + Localize(" moved to top"));
  } else {
    Announce(moved + Localize(" moved below ") + OneLine(reordered[static_cast<std::size_t>(to - 1)].name));
  }
}

void RadioController::CopyFavorite() {
  const std::string& url = favorites_[static_cast<std::size_t>(favoriteSelection_)].url;
  if (view_.copyToClipboard && view_.copyToClipboard(url)) Announce(Localize("URL copied"));
}

void RadioController::AddStation() {
  if (!view_.editStation) return;
  // The URL is prefilled with whatever is playing, but only when it is a stream.
  const std::string playing = dependencies_.player.NowPlaying().location;
  int added = -1;
  StationEditRequest request{false, {{}, IsStreamLocation(playing) ? playing : std::string()},
                             [&added](const StationForm& form) {
                               added = AddRadioFavorite(form.name, form.url);
                               return added >= 0;
                             }};
  if (!view_.editStation(request)) return;
  // The list is reread to find where the new row landed.
  favorites_ = ListRadioFavorites();
  const auto found = std::find_if(favorites_.begin(), favorites_.end(),
                                  [&](const RadioFavoriteRow& row) { return row.id == added; });
  // If the id is not found, for example when it stays -1, the current selection is kept.
  ReloadFavorites(found != favorites_.end() ? static_cast<int>(found - favorites_.begin()) : favoriteSelection_);
  Announce(Localize("Station added"));
}

void RadioController::ImportFavorites() {
  if (!view_.askImportPath) return;
  const auto path = view_.askImportPath();
  if (!path) return;
  const auto entries = ReadFavoritesPlaylist(*path);
  // An unreadable file gives an empty list and is reported the same as a file with no stations.
  std::vector<std::pair<std::string, std::string>> stations;
  if (entries) {
    for (const FavoriteEntry& entry : *entries) stations.emplace_back(entry.name, entry.url);
  }
  // The announced count is what AddRadioFavorites reports, not the number of entries read.
  const auto imported = static_cast<std::size_t>(AddRadioFavorites(stations));
  if (imported == 0) {
    Announce(Localize("No stations found to import"));
    return;
  }
  ReloadFavorites(favoriteSelection_ < 0 ? 0 : favoriteSelection_);
  Announce(FillNumber(Localize("Imported %d stations"), imported));
}

void RadioController::ExportFavorites() {
  // The list is refreshed from the database so the export matches what is stored.
  favorites_ = ListRadioFavorites();
  if (favorites_.empty()) {
    Announce(Localize("No favorites to export"));
    return;
  }
  // The empty check runs first, so "No favorites to export" is announced even without a path
  // dialog.
  if (!view_.askExportPath) return;
  const auto path = view_.askExportPath();
  if (!path) return;
  // A chosen name without an extension gets ".m3u".
  if (!WriteFavoritesExport(WithDefaultExtension(*path, ".m3u"), favorites_)) {
    Announce(Localize("Failed to write file"));
    return;
  }
  Announce(FillNumber(Localize("Exported %d stations"), favorites_.size()));
}

// ---- Countries ---------------------------------------------------------------

std::vector<std::string> RadioController::CountryChoices() const {
  // kAnyCountry is listed first; Search maps it back to no country filter.
  std::vector<std::string> choices{kAnyCountry};
  choices.insert(choices.end(), countries_.begin(), countries_.end());
  return choices;
}

void RadioController::StartCountryLoad() {
  countriesState_ = LoadState::kLoading;
  auto cancel = Supersede(countriesCancel_);
  // Each load asks the servers in a fresh random order.
  const std::vector<std::string> servers = InRandomOrder(dependencies_.services().radioBrowserServers);
  // The work lambda copies fetch, cancel and servers, so it uses nothing of the controller while
  // running on a worker thread.
  workers_.Run<std::optional<std::vector<std::string>>>(
      cancel,
      [fetch = dependencies_.fetch, cancel, servers] { return LoadCountryNames({fetch, *cancel}, servers); },
      [this](std::optional<std::vector<std::string>> names) {
        // Resetting the handle marks the load as finished for the next Supersede.
        countriesCancel_.reset();
        // A failed load is tried again at the next opening.
        countriesState_ = names ? LoadState::kLoaded : LoadState::kNotLoaded;
        // On failure, countries_ keeps whatever an earlier load gave.
        if (!names) return;
        countries_ = std::move(*names);
        // The list is refreshed only while the dialog is open; otherwise the next opening reads
        // countries_ directly.
        if (open_ && view_.countriesChanged) view_.countriesChanged();
      });
}

// ---- Searching ---------------------------------------------------------------

void RadioController::Search(StationSource source, std::string_view term, std::string_view country) {
  const std::string searchText = FieldText(term);
  // Only Radio Browser uses a country; for the other sources the field is ignored.
  std::string countryText = source == StationSource::kRadioBrowser ? FieldText(country) : std::string();
  if (countryText == kAnyCountry) countryText.clear();
  // Radio Browser with an empty term and country "Germany" goes ahead, while TuneIn with an empty
  // term stops here.
  if (searchText.empty() && countryText.empty()) {
    Announce(Localize("Enter a search term"));
    return;
  }
  // The previous search is cancelled before its results are cleared.
  auto cancel = Supersede(searchCancel_);
  results_.clear();
  resultSelection_ = -1;
  if (view_.resultsChanged) view_.resultsChanged(false);
  Announce(Localize("Searching"));
  // searchCancel_ is now set, so the view is told it is busy.
  SetBusy();
  // The services are copied into the worker, so a later settings change does not affect this
  // search.
  const RadioServices services = dependencies_.services();
  workers_.Run<std::vector<StationResult>>(
      cancel,
      [fetch = dependencies_.fetch, cancel, services, source, searchText, countryText] {
        const FetchContext context{fetch, *cancel};
        switch (source) {
          case StationSource::kRadioBrowser:
            // The servers are shuffled again for every search.
            return SearchRadioBrowser(context, InRandomOrder(services.radioBrowserServers), searchText, countryText);
          case StationSource::kTuneIn: return SearchTuneIn(context, services.tuneInBase, searchText);
          case StationSource::kIHeart: return SearchIHeart(context, services.iHeartBase, searchText);
        }
        // This line is reached only for a value outside the three enum cases.
        return std::vector<StationResult>{};
      },
      [this](std::vector<StationResult> results) { FinishSearch(std::move(results)); });
}

void RadioController::FinishSearch(std::vector<StationResult> results) {
  // The handle is reset before SetBusy, so busy reflects only a lookup that may still be running.
  searchCancel_.reset();
  SetBusy();
  results_ = std::move(results);
  // When nothing is found, resultsChanged is not called and the selection stays -1 from Search.
  if (results_.empty()) {
    Announce(Localize("No stations found"));
    return;
  }
  resultSelection_ = 0;
  if (view_.resultsChanged) view_.resultsChanged(true);
  Announce(FillNumber(Localize("Found %d stations"), results_.size()));
}

std::vector<std::string> RadioController::ResultLines() const {
  std::vector<std::string> lines;
  lines.reserve(results_.size());
  for (const StationResult& result : results_) lines.push_back(ResultLabel(result));
  return lines;
}

void RadioController::SelectResult(int line) {
  resultSelection_ = line >= 0 && line < static_cast<int>(results_.size()) ? line : -1;
}

RadioController::KeyResult RadioController::HandleResultsKey(ResultsKey key) {
  switch (key) {
    case ResultsKey::kClose: return KeyResult::kCloseDialog;
    // Playing and copying both look the stream up first.
    case ResultsKey::kPlay: LookUpStream(StreamUse::kPlay); break;
    case ResultsKey::kCopy: LookUpStream(StreamUse::kCopy); break;
  }
  return KeyResult::kHandled;
}

void RadioController::AddSelectedResultToFavorites() {
  // This path announces a missing selection, while the keys just return through LookUpStream.
  if (resultSelection_ < 0) {
    Announce(Localize("Select a station first"));
    return;
  }
  LookUpStream(StreamUse::kKeep);
}

// ---- Streams of results ------------------------------------------------------

void RadioController::LookUpStream(StreamUse use) {
  if (resultSelection_ < 0) return;
  // The result is copied because a new search may replace results_ before the lookup ends.
  const StationResult result = results_[static_cast<std::size_t>(resultSelection_)];
  auto cancel = Supersede(lookupCancel_);
  SetBusy();
  const RadioServices services = dependencies_.services();
  workers_.Run<Lookup>(
      cancel,
      [fetch = dependencies_.fetch, cancel, services, result] {
        const FetchContext context{fetch, *cancel};
        Lookup lookup;
        // A Radio Browser result gives at most one choice, labelled with the station name; the
        // other sources can give several.
        if (result.source == StationSource::kRadioBrowser) {
          std::string url = ResolveStationUrl(context, result);
          if (!url.empty()) lookup.choices.push_back({std::move(url), result.name});
        } else {
          lookup.choices = StreamChoices(context, services, result);
        }
        return lookup;
      },
      [this, use, name = result.name](Lookup lookup) { FinishLookup(std::move(lookup), use, name); });
}

void RadioController::FinishLookup(Lookup lookup, StreamUse use, const std::string& name) {
  lookupCancel_.reset();
  SetBusy();
  if (lookup.choices.empty()) {
    Announce(Localize("Could not get stream URL"));
    return;
  }
  std::size_t chosen = 0;
  // A single choice is used without showing a menu.
  if (lookup.choices.size() > 1) {
    std::vector<std::string> labels;
    for (const StreamChoice& choice : lookup.choices) labels.push_back(OneLine(choice.label));
    const int answer = view_.chooseStream ? view_.chooseStream(labels) : -1;
    // Without a chooseStream callback, or with an out-of-range answer, the choice counts as
    // dismissed.
    if (answer < 0 || answer >= static_cast<int>(labels.size())) {
      // A dismissed menu is the user's "no": only copying reports it.
      if (use == StreamUse::kCopy) Announce(Localize("Could not get stream URL"));
      return;
    }
    chosen = static_cast<std::size_t>(answer);
  }
  UseStream(use, lookup.choices[chosen].url, name);
}

void RadioController::UseStream(StreamUse use, const std::string& url, const std::string& name) {
  switch (use) {
    // Playing replaces the queue; nothing is announced here.
    case StreamUse::kPlay: PlayStationUrl(url); return;
    case StreamUse::kCopy:
      if (view_.copyToClipboard && view_.copyToClipboard(url)) {
        Announce(Localize("URL copied"));
      } else {
        Announce(Localize("Could not get stream URL"));
      }
      return;
    case StreamUse::kKeep:
      // The favourite is named after the search result, not after the stream's label.
      if (AddRadioFavorite(name, url) < 0) {
        Announce(Localize("Failed to add station"));
        return;
      }
      ReloadFavorites(favoriteSelection_ < 0 ? 0 : favoriteSelection_);
      Announce(Localize("Added to favorites"));
      return;
  }
}

// The whole queue is replaced by this one URL, starting at index 0.
void RadioController::PlayStationUrl(const std::string& url) { dependencies_.player.ReplaceQueue({url}, 0); }

// ---- Command 113 -------------------------------------------------------------

void RadioController::AddStreamToFavorites(const StationEditor& editor) {
  const NowPlayingInfo playing = dependencies_.player.NowPlaying();
  // A missing location and a non-stream location get separate announcements.
  if (playing.location.empty()) {
    Announce(Localize("No stream playing"));
    return;
  }
  if (!IsStreamLocation(playing.location)) {
    Announce(Localize("Not a stream"));
    return;
  }
  const std::vector<RadioFavoriteRow> favorites = ListRadioFavorites();
  if (std::any_of(favorites.begin(), favorites.end(),
                  [&](const RadioFavoriteRow& row) { return EqualsIgnoringAsciiCase(row.url, playing.location); })) {
    Announce(Localize("Stream already in favorites"));
    return;
  }
  StationEditRequest request{false, {playing.stationName, playing.location}, [](const StationForm& form) {
                               return AddRadioFavorite(form.name, form.url) >= 0;
                             }};
  // The editor is passed in rather than taken from view_, so this works while the dialog is
  // closed.
  if (!editor || !editor(request)) return;
  // The list is reloaded only while the dialog is open; otherwise the next Open reloads it.
  if (open_) ReloadFavorites(favoriteSelection_ < 0 ? 0 : favoriteSelection_);
  Announce(Localize("Station added"));
}

// ---- Helpers -----------------------------------------------------------------

void RadioController::SetBusy() {
  // Busy means a search or a stream lookup is running; the country load does not count.
  if (view_.busy) view_.busy(searchCancel_ != nullptr || lookupCancel_ != nullptr);
}

void RadioController::Announce(std::string_view text) const {
  // An injected speak function takes precedence over the global Speak.
  if (dependencies_.speak) {
    dependencies_.speak(text, true);
  } else {
    Speak(text, true);
  }
}

}  // namespace harkwell
