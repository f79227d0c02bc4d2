// The libmpv player: options, observed values, the event drain on the UI
// thread and the life of one load.
#include "video/video_player.h"

#include <atomic>
#include <clocale>
#include <cstring>

#include "support/log.h"

namespace harkwell {
namespace {

// Prefix for every log line written from this file, including mpv's own warnings relayed by
// HandleLog.
constexpr const char* kLogTag = "MPV";

// The values mpv reports whenever they change; the reply number is the index.
constexpr struct {
  const char* name;
  mpv_format format;
} kObserved[] = {
    {"time-pos", MPV_FORMAT_DOUBLE}, {"duration", MPV_FORMAT_DOUBLE},   {"pause", MPV_FORMAT_FLAG},
    {"idle-active", MPV_FORMAT_FLAG}, {"eof-reached", MPV_FORMAT_FLAG},
};
// Names the positions in kObserved. Create passes each position as the reply number, so
// HandleProperty can switch on reply_userdata. The order must match the table: swapping two
// entries would send duration updates into positionSeconds_, for example.
enum ObservedIndex : std::uint64_t { kTimePos, kDuration, kPause, kIdle, kEofReached };

// A change without a double value (another format or no data) reads as 0.0, so Status then reports
// 0 seconds instead of keeping the previous number.
double DoubleOf(const mpv_event_property& property) {
  return property.format == MPV_FORMAT_DOUBLE && property.data != nullptr ? *static_cast<double*>(property.data) : 0.0;
}

// MPV_FORMAT_FLAG carries an int; anything but present, non-zero int data reads as false, so an
// unset pause or idle flag counts as off.
bool FlagOf(const mpv_event_property& property) {
  return property.format == MPV_FORMAT_FLAG && property.data != nullptr && *static_cast<int*>(property.data) != 0;
}

// mpv refuses to start unless numbers are read and written the C way.
void UseCNumbers() {
  // A null locale argument only queries the current setting. Only LC_NUMERIC is replaced, and only
  // when it differs, so other locale categories stay as they were.
  const char* current = std::setlocale(LC_NUMERIC, nullptr);
  if (current == nullptr || std::strcmp(current, "C") != 0) std::setlocale(LC_NUMERIC, "C");
}

// Passes all pairs as one MPV_FORMAT_NODE_MAP under "script-opts", with each value as its own
// string. An empty list sets nothing.
void SetScriptOptions(const MpvApi& api, mpv_handle* handle, const std::vector<MpvOption>& entries) {
  if (entries.empty()) return;
  // The node arrays point into the entries' own strings rather than copying them, so entries, keys
  // and values must all stay alive until set_option below returns.
  std::vector<mpv_node> values(entries.size());
  std::vector<char*> keys(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    keys[i] = const_cast<char*>(entries[i].first.c_str());
    values[i].format = MPV_FORMAT_STRING;
    values[i].u.string = const_cast<char*>(entries[i].second.c_str());
  }
  // keys[i] names values[i]; the count must equal both vectors' sizes.
  mpv_node_list list{static_cast<int>(entries.size()), values.data(), keys.data()};
  mpv_node map{};
  map.format = MPV_FORMAT_NODE_MAP;
  map.u.list = &list;
  // A refused map is only logged; the player is still created with its other options.
  if (const int error = api.set_option(handle, "script-opts", MPV_FORMAT_NODE, &map); error < 0) {
    LogFormat(kLogTag, "Script options refused: %s", api.error_string(error));
  }
}

}  // namespace

// Shared between mpv's wake-up calls (any thread) and the drains queued on
// the UI thread; `player` is only touched on the UI thread.
struct VideoPlayer::Wakeup {
  explicit Wakeup(UiPort& uiPort) : port(uiPort) {}
  UiPort& port;
  // True from the moment a drain is posted until that drain starts, so a burst of wake-ups posts a
  // single UI call.
  std::atomic<bool> queued{false};
  // A weak copy of the owning shared_ptr, captured by posted lambdas so that a drain arriving
  // after the player is gone locks nothing.
  std::weak_ptr<Wakeup> self;
  // Cleared by the destructor; DrainEvents also compares it with this to stop partway through its
  // loop.
  VideoPlayer* player = nullptr;
};

// Options and the window are set on the fresh handle before initialize; logging, observation and
// the wake-up callback come after it. A failure before the VideoPlayer exists returns null and
// destroys the handle if one was made.
std::unique_ptr<VideoPlayer> VideoPlayer::Create(const MpvApi& api, UiPort& port, const PlayerSetup& setup,
                                                 std::int64_t windowId, VideoPlayerEvents events) {
  // Runs on every Create, not once, so a numeric locale changed after an earlier player is reset
  // again.
  UseCNumbers();
  mpv_handle* handle = api.create();
  if (handle == nullptr) {
    LogLine(kLogTag, "mpv_create failed");
    return nullptr;
  }
  // A refused option is logged and skipped; only a failing initialize stops creation.
  for (const auto& [name, value] : setup.options) {
    if (const int error = api.set_option_string(handle, name.c_str(), value.c_str()); error < 0) {
      LogFormat(kLogTag, "Option %s=%s refused: %s", name.c_str(), value.c_str(), api.error_string(error));
    }
  }
  SetScriptOptions(api, handle, setup.scriptOptions);
  if (windowId != 0) {
    // set_option takes a pointer to the value, hence the local copy of the id.
    std::int64_t window = windowId;
    api.set_option(handle, "wid", MPV_FORMAT_INT64, &window);
  }
  if (const int error = api.initialize(handle); error < 0) {
    LogFormat(kLogTag, "mpv_initialize failed: %s", api.error_string(error));
    api.destroy(handle);
    return nullptr;
  }
  // Only warnings and worse arrive as MPV_EVENT_LOG_MESSAGE, which HandleLog writes to the program
  // log.
  api.request_log_messages(handle, "warn");
  for (std::uint64_t index = 0; index < std::size(kObserved); ++index) {
    api.observe_property(handle, index, kObserved[index].name, kObserved[index].format);
  }
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<VideoPlayer> player(new VideoPlayer(api, handle, std::move(events)));
  player->wakeup_ = std::make_shared<Wakeup>(port);
  // self lets OnWakeup, which only receives a raw pointer, hand a weak reference to the lambda it
  // posts.
  player->wakeup_->self = player->wakeup_;
  player->wakeup_->player = player.get();
  // mpv keeps only the raw Wakeup pointer; the player's wakeup_ keeps it alive until the
  // destructor has removed the callback.
  api.set_wakeup_callback(handle, &VideoPlayer::OnWakeup, player->wakeup_.get());
  // Events queued before the callback was in place need a drain too.
  OnWakeup(player->wakeup_.get());
  return player;
}

VideoPlayer::VideoPlayer(const MpvApi& api, mpv_handle* handle, VideoPlayerEvents events)
    : api_(api), handle_(handle), events_(std::move(events)) {}

// Order matters: unhooking first stops new OnWakeup calls, clearing player makes posted drains and
// a running DrainEvents loop stop, and only then is mpv ended.
VideoPlayer::~VideoPlayer() {
  // After this returns mpv calls no more; drains already queued find nobody.
  api_.set_wakeup_callback(handle_, nullptr, nullptr);
  wakeup_->player = nullptr;
  api_.terminate_destroy(handle_);
}

void VideoPlayer::OnWakeup(void* context) {
  auto* wakeup = static_cast<Wakeup*>(context);
  // exchange reads and sets the flag in one step, so of several threads only the one that turns
  // false into true posts a drain.
  if (wakeup->queued.exchange(true)) return;
  // The lambda captures the weak pointer rather than the player, because it may run after the
  // VideoPlayer and its Wakeup are destroyed.
  wakeup->port.CallOnUiThread([weak = wakeup->self] {
    std::shared_ptr<Wakeup> alive = weak.lock();
    if (alive && alive->player != nullptr) alive->player->DrainEvents();
  });
}

void VideoPlayer::DrainEvents() {
  // Keeps the Wakeup alive through the loop even if a handler destroys this player, so
  // alive->player can still be compared.
  std::shared_ptr<Wakeup> alive = wakeup_;
  // Cleared before reading, so a wake-up arriving during the loop posts another drain instead of
  // being lost.
  alive->queued = false;
  // A handler may load the next item or close the program; stop as soon as
  // this player is gone.
  while (alive->player == this) {
    // A zero timeout takes only events already queued and returns MPV_EVENT_NONE once empty, so
    // the UI thread never waits here.
    const mpv_event* event = api_.wait_event(handle_, 0);
    if (event == nullptr || event->event_id == MPV_EVENT_NONE) return;
    HandleEvent(*event);
  }
}

void VideoPlayer::HandleEvent(const mpv_event& event) {
  switch (event.event_id) {
    case MPV_EVENT_START_FILE:
      // Marks that mpv has begun the item Load asked for; a FILE_LOADED or END_FILE of an item it
      // replaced is then told apart by started still being false.
      if (pending_) pending_->started = true;
      return;
    case MPV_EVENT_FILE_LOADED:
      if (!pending_ || !pending_->started) return;
      loaded_ = true;
      endReported_ = false;
      // Read now rather than waiting for the observed values, so the done handler called by
      // FinishLoad already sees the item's duration and position.
      durationSeconds_ = DoubleProperty("duration");
      positionSeconds_ = DoubleProperty("time-pos");
      return FinishLoad(true);
    case MPV_EVENT_END_FILE:
      return HandleEndFile(*static_cast<const mpv_event_end_file*>(event.data));
    case MPV_EVENT_PROPERTY_CHANGE:
      return HandleProperty(event.reply_userdata, *static_cast<const mpv_event_property*>(event.data));
    case MPV_EVENT_LOG_MESSAGE:
      return HandleLog(*static_cast<const mpv_event_log_message*>(event.data));
    default:
      return;
  }
}

void VideoPlayer::HandleEndFile(const mpv_event_end_file& end) {
  // The end of an earlier item, before ours has begun, is not news.
  if (pending_ && !pending_->started) return;
  // An error with a load pending fails that load; an error after the item had loaded ends it once
  // through ReportEnd; with neither it is only logged.
  if (end.reason == MPV_END_FILE_REASON_ERROR) {
    LogFormat(kLogTag, "Playback failed: %s", api_.error_string(end.error));
    if (pending_) return FinishLoad(false);
    if (loaded_) {
      loaded_ = false;
      ReportEnd();
    }
    return;
  }
  // Other reasons, such as stop or a replacing loadfile, report nothing; an EOF on an item that
  // never loaded is ignored too.
  if (end.reason == MPV_END_FILE_REASON_EOF && loaded_) {
    loaded_ = false;
    ReportEnd();
  }
}

void VideoPlayer::HandleProperty(std::uint64_t observed, const mpv_event_property& property) {
  switch (observed) {
    case kTimePos: positionSeconds_ = DoubleOf(property); return;
    case kDuration: durationSeconds_ = DoubleOf(property); return;
    case kPause: paused_ = FlagOf(property); return;
    case kIdle: idle_ = FlagOf(property); return;
    case kEofReached:
      // With keep-open the last frame stays and only this flag tells the end.
      if (FlagOf(property) && loaded_ && !pending_) ReportEnd();
      return;
    default: return;
  }
}

void VideoPlayer::HandleLog(const mpv_event_log_message& message) {
  // A null text or prefix becomes empty; trailing CR and LF are stripped so each message stays a
  // single log line.
  std::string text = message.text != nullptr ? message.text : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  LogFormat(kLogTag, "[%s] %s", message.prefix != nullptr ? message.prefix : "", text.c_str());
}

void VideoPlayer::FinishLoad(bool loaded) {
  // The handler may start the next load: take this one out first.
  std::unique_ptr<PendingLoad> finished = std::move(pending_);
  // done may be empty; finished is destroyed only after the callback returns.
  if (finished && finished->done) finished->done(loaded);
}

void VideoPlayer::ReportEnd() {
  // At most one endReached per item: Load and FILE_LOADED clear endReported_, while both END_FILE
  // and eof-reached may signal the same end.
  if (endReported_) return;
  endReported_ = true;
  if (events_.endReached) events_.endReached();
}

bool VideoPlayer::Load(const std::string& location, LoadDone done) {
  // A load still pending hears false before it is replaced.
  if (pending_) FinishLoad(false);
  loaded_ = false;
  endReported_ = false;
  positionSeconds_ = 0.0;
  durationSeconds_ = 0.0;
  // If mpv refuses loadfile, no pending load is kept and done is never called; the caller learns
  // of it from the false return only.
  if (!Command({"loadfile", location})) return false;
  pending_ = std::make_unique<PendingLoad>(PendingLoad{std::move(done), false});
  return true;
}

void VideoPlayer::Stop() {
  // The command's result is ignored; the local state is reset whatever mpv answers.
  Command({"stop"});
  loaded_ = false;
  positionSeconds_ = 0.0;
  durationSeconds_ = 0.0;
  // Set now so Status reports neither playing nor paused before mpv's own idle-active change
  // arrives.
  idle_ = true;
  // Last, so a done handler that starts another Load sees the stopped state rather than having it
  // overwritten.
  if (pending_) FinishLoad(false);
}

bool VideoPlayer::Command(std::initializer_list<std::string_view> arguments) {
  // Copied into strings so every argument is null-terminated and outlives the call; {"loadfile",
  // location} becomes an argv of three pointers ending in null.
  std::vector<std::string> texts(arguments.begin(), arguments.end());
  std::vector<const char*> pointers;
  for (const std::string& text : texts) pointers.push_back(text.c_str());
  pointers.push_back(nullptr);
  const int error = api_.command(handle_, pointers.data());
  if (error < 0) LogFormat(kLogTag, "Command %s failed: %s", pointers[0], api_.error_string(error));
  return error >= 0;
}

bool VideoPlayer::SetFlag(const char* name, bool value) {
  int flag = value ? 1 : 0;
  return api_.set_property(handle_, name, MPV_FORMAT_FLAG, &flag) >= 0;
}

bool VideoPlayer::SetDouble(const char* name, double value) {
  return api_.set_property(handle_, name, MPV_FORMAT_DOUBLE, &value) >= 0;
}

bool VideoPlayer::SetText(const char* name, const std::string& value) {
  return api_.set_property_string(handle_, name, value.c_str()) >= 0;
}

std::optional<std::string> VideoPlayer::Text(const char* name) {
  // mpv allocates the returned string; it is copied and then released with api_.free, so the
  // caller owns only the std::string.
  char* value = api_.get_property_string(handle_, name);
  if (value == nullptr) return std::nullopt;
  std::string text(value);
  api_.free(value);
  return text;
}

double VideoPlayer::DoubleProperty(const char* name) {
  double value = 0.0;
  // A failed read gives 0.0, the same as a real zero.
  return api_.get_property(handle_, name, MPV_FORMAT_DOUBLE, &value) >= 0 ? value : 0.0;
}

VideoStatus VideoPlayer::Status() const {
  VideoStatus status;
  status.positionSeconds = positionSeconds_;
  status.durationSeconds = durationSeconds_;
  // Idle outranks pause: with paused_ and idle_ both true, playing and paused are both false.
  status.playing = !paused_ && !idle_;
  status.paused = paused_ && !idle_;
  return status;
}

}  // namespace harkwell
