// The library database: one SQLite connection per process holding resume
// positions, bookmarks, radio favourites, podcast subscriptions, scheduled
// events and song history. UI thread only; every operation is safe to call closed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harkwell {

inline constexpr int kDatabaseBusyTimeoutMs = 5000;
inline constexpr int kSongHistoryCapacity = 100;

struct BookmarkRow {
  int id = 0;
  std::string path;
  double position = 0.0;  // seconds
  std::string label;      // "<file name> @ m:ss" or "h:mm:ss"
  std::int64_t created = 0;
};

struct RadioFavoriteRow {
  int id = 0;
  std::string name;
  std::string url;
  std::int64_t created = 0;
  int sort_order = 0;
};

struct PodcastSubscriptionRow {
  int id = 0;
  std::string name;
  std::string feed_url;
  std::string image_url;
  std::int64_t last_updated = 0;
  int sort_order = 0;
};

struct ScheduledEventRow {
  int id = 0;
  std::string name;
  int action = 0;       // 0 play, 1 record, 2 both
  int source_type = 0;  // 0 file, 1 radio station
  std::string source_path;
  int radio_station_id = 0;
  std::int64_t scheduled_time = 0;
  int repeat_type = 0;  // 0 once, 1 daily, 2 weekly, 3 weekdays, 4 weekends, 5 monthly
  bool enabled = true;
  std::int64_t last_run = 0;
  int duration = 0;     // minutes, 0 for no limit
  int stop_action = 0;  // 0 both, 1 playback only, 2 recording only
  // The clock time chosen for the event (hour × 60 + minute), which
  // scheduled_time does not show on a day whose clocks skip it; -1 unknown.
  int clock_minute = -1;
  std::string list_text;
};

// The editable values of a scheduled event, in the order they are stored.
struct ScheduledEventFields {
  std::string name;
  int action = 0;
  int source_type = 0;
  std::string source_path;
  int radio_station_id = 0;
  std::int64_t scheduled_time = 0;
  int repeat_type = 0;
  bool enabled = true;
  int duration = 0;
  int stop_action = 0;
  int clock_minute = -1;
};

struct SongHistoryRow {
  int id = 0;
  std::string title;
  std::int64_t timestamp = 0;
};

// "Harkwell.db" in the data folder.
std::filesystem::path DatabaseFilePath(const std::filesystem::path& dataFolder);

// Opens (creating when missing) the database in `dataFolder` and brings its
// schema up to date. False leaves the connection closed; the program runs on.
// A file that is not a SQLite database is never opened, so never changed.
bool OpenDatabase(const std::filesystem::path& dataFolder,
                  int busyTimeoutMs = kDatabaseBusyTimeoutMs);
void CloseDatabase();
bool IsDatabaseOpen();

// Resume positions (seconds), keyed by the location byte for byte.
void SavePosition(std::string_view path, double seconds);
double LoadPosition(std::string_view path);

// Results: a new row's id or -1; updates and deletes true when the statement ran.
int AddBookmark(std::string_view path, double seconds);
bool DeleteBookmark(int id);
std::vector<BookmarkRow> ListBookmarks();  // newest first

int AddRadioFavorite(std::string_view name, std::string_view url);
// Adds each (name, url) in order as one transaction (an import of thousands
// costs one disk sync, not one each); the number added, 0 when none could be.
int AddRadioFavorites(const std::vector<std::pair<std::string, std::string>>& stations);
bool UpdateRadioFavorite(int id, std::string_view name, std::string_view url);
bool DeleteRadioFavorite(int id);
std::vector<RadioFavoriteRow> ListRadioFavorites();
bool SaveRadioFavoriteOrder(const std::vector<RadioFavoriteRow>& rows);
bool ResetRadioFavoriteOrder();

int AddPodcastSubscription(std::string_view name, std::string_view feedUrl,
                           std::string_view imageUrl);
// Many feeds at once (an OPML import) in one transaction: for each (name,
// feed URL) its new row id, or -1 (already subscribed, or the whole import
// failed and nothing was kept).
std::vector<int> AddPodcastSubscriptions(const std::vector<std::pair<std::string, std::string>>& feeds);
bool DeletePodcastSubscription(int id);
bool TouchPodcastSubscription(int id);
// The feed moved: false when no such row, or another subscription has that URL.
bool UpdatePodcastFeedUrl(int id, std::string_view feedUrl);
std::vector<PodcastSubscriptionRow> ListPodcastSubscriptions();
bool SavePodcastOrder(const std::vector<PodcastSubscriptionRow>& rows);
bool ResetPodcastOrder();

int AddScheduledEvent(const ScheduledEventFields& event);
bool UpdateScheduledEvent(int id, const ScheduledEventFields& event);
bool DeleteScheduledEvent(int id);
bool SetScheduledEventEnabled(int id, bool enabled);
bool SetScheduledEventLastRun(int id, std::int64_t time);
bool SetScheduledEventTime(int id, std::int64_t time);
std::vector<ScheduledEventRow> ListScheduledEvents();     // with list text
// Enabled events whose time has come (scheduled_time <= now) and that have
// not run for that time (last_run < scheduled_time), earliest first; list text empty.
std::vector<ScheduledEventRow> ListDueScheduledEvents(std::int64_t now);
std::vector<ScheduledEventRow> ListDueScheduledEvents();  // due now

void AddSongHistory(std::string_view title);
void ClearSongHistory();
std::vector<SongHistoryRow> ListSongHistory();  // newest first, at most 100

}  // namespace harkwell
