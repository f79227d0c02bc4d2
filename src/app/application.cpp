// The program's spine: creation, destruction and dispatch over the modules.
#include "app/application.h"

#include <algorithm>

#include "app/program_modules.h"
#include "app/shell_module.h"
#include "i18n/localize.h"
#include "playlist/recent_files.h"
#include "speech/speech_output.h"
#include "support/log.h"

namespace harkwell {
namespace {

// Said when the decoding stack cannot be loaded: to the user it is the same
// as a sound output that cannot start.
constexpr char kEngineFailure[] = "Failed to initialize BASS audio library.";

}  // namespace

// Every listener added so far is handed over, because listeners_ keeps them all. JoinMediaStack
// attaches nullptr after a failed start, and later actions then find no player and do nothing.
void LatePlayerControl::Attach(PlayerControl* player) {
  player_ = player;
  if (player_ == nullptr) return;
  for (const auto& listener : listeners_) player_->AddChangeListener(listener);
}

void LatePlayerControl::SetVolume(double factor) {
  if (PlayerControl* player = Joined()) player->SetVolume(factor);
}

void LatePlayerControl::SetRate(double factor) {
  if (PlayerControl* player = Joined()) player->SetRate(factor);
}

// The copy stays in listeners_ for a later Attach; the original goes straight to a player that has
// already joined.
void LatePlayerControl::AddChangeListener(std::function<void(PlayerChange)> listener) {
  listeners_.push_back(listener);
  if (player_ != nullptr) player_->AddChangeListener(std::move(listener));
}

// join_ is JoinMediaStack, given by the Application constructor, so an action before the join
// blocks on the stack's load on the calling thread. After a failed join, player_ stays null and
// JoinMediaStack returns at once.
PlayerControl* LatePlayerControl::Joined() {
  if (player_ == nullptr) join_();
  return player_;
}

void LatePlayerControl::ReplaceQueue(std::vector<std::string> locations, int start) {
  if (PlayerControl* player = Joined()) player->ReplaceQueue(std::move(locations), start);
}

// With no player, the caller is still told the open failed, so it is not left waiting for an
// answer.
void LatePlayerControl::PlayAndReport(std::string location, std::function<void(bool opened)> finished) {
  if (PlayerControl* player = Joined()) {
    player->PlayAndReport(std::move(location), std::move(finished));
  } else if (finished) {
    finished(false);
  }
}

void LatePlayerControl::PlayEntry(int index, bool autoplay) {
  if (PlayerControl* player = Joined()) player->PlayEntry(index, autoplay);
}

void LatePlayerControl::SeekTo(double seconds) {
  if (PlayerControl* player = Joined()) player->SeekTo(seconds);
}

void LatePlayerControl::SetMuted(bool muted) {
  if (PlayerControl* player = Joined()) player->SetMuted(muted);
}

void LatePlayerControl::StartRecording() {
  if (PlayerControl* player = Joined()) player->StartRecording();
}

void LatePlayerControl::SetChaptersFor(std::string location, std::vector<ChapterMark> chapters) {
  if (PlayerControl* player = Joined()) player->SetChaptersFor(std::move(location), std::move(chapters));
}

Application::Application(UiPort& port, StartupState startup, std::unique_ptr<SpeechOutput> speechOutput,
                         std::unique_ptr<MediaStackSource> media)
    : port_(port),
      settingsStore_(std::move(startup.settingsStore)),
      queue_(std::move(startup.initialQueue)),
      media_(std::move(media)),
      player_([this] { JoinMediaStack(); }),
      services_{port, *settingsStore_, queue_, player_, modules_, std::move(startup.executableDirectory)} {
  // Routes are built here so commands can be dispatched before OnCreate. The decoding stack's
  // modules are added later by JoinMediaStack.
  CreateProgramModules(services_, std::move(speechOutput), settingsStore_->DataFolder(), modules_);
  RebuildRoutes();
}

// OnDestroy returns at once if the window's destruction already ran it. The weak_ptr held by
// AfterShown's load callback expires with this object.
Application::~Application() {
  OnDestroy();
  *alive_ = false;
  modules_.Clear();
}

// Routes are moved out of the modules and rebuilt from scratch after each join. Messages and
// timers are keyed by id, and emplace keeps the first, so an earlier module wins a duplicate id.
void Application::RebuildRoutes() {
  commands_.clear();
  messages_.clear();
  timers_.clear();
  for (const auto& module : modules_.All()) {
    for (CommandRoute& route : module->Commands()) commands_.push_back(std::move(route));
    for (MessageRoute& route : module->Messages()) messages_.emplace(route.message, std::move(route));
    for (TimerRoute& route : module->Timers()) timers_.emplace(route.timerId, std::move(route));
  }
}

// Only modules from firstModule on are asked, so a joining stack runs just its own steps. The
// stable sort orders by stage and keeps module order within a stage. For example, A:engine,
// A:playback, B:engine runs as A:engine, B:engine, A:playback. The first false stops the rest.
bool Application::RunStartSteps(std::size_t firstModule, StartStage first, StartStage last) {
  std::vector<StartStep> steps;
  const auto& all = modules_.All();
  for (std::size_t index = firstModule; index < all.size(); ++index) {
    for (StartStep& step : all[index]->StartSteps()) {
      if (step.stage >= first && step.stage <= last) steps.push_back(std::move(step));
    }
  }
  std::stable_sort(steps.begin(), steps.end(),
                   [](const StartStep& a, const StartStep& b) { return a.stage < b.stage; });
  for (StartStep& step : steps) {
    if (!step.run()) return false;
  }
  return true;
}

bool Application::OnCreate() {
  // A stack that is linked in joins before anything starts, so every step
  // runs in its stage's order; a loaded one joins after the window shows.
  if (media_->ReadyAtOnce() && !JoinMediaStack()) return false;
  created_ = true;
  // Set before the steps run, so a stack joined lazily by one of them runs its own steps up to
  // kInitialPlayback.
  reached_ = StartStage::kInitialPlayback;
  return RunStartSteps(0, StartStage::kAudioEngine, StartStage::kInitialPlayback);
}

void Application::AfterShown() {
  reached_ = StartStage::kAfterShown;
  RunStartSteps(0, StartStage::kAfterShown, StartStage::kAfterShown);
  // A stack that is already joined (linked in, or joined by an early command) needs no load.
  if (mediaJoined_) return;
  std::weak_ptr<bool> alive = alive_;
  media_->StartLoading([this, alive, &port = port_] {
    // The load may finish on another thread, so the join is posted to the UI thread. It is skipped
    // once the object is gone or shut down.
    port.CallOnUiThread([this, alive] {
      if (alive.lock() && !destroyed_) JoinMediaStack();
    });
  });
}

bool Application::JoinMediaStack() {
  if (mediaJoined_) return !mediaFailed_;
  // Set before Wait and the start steps, so a nested call from those steps does not join a second
  // time.
  mediaJoined_ = true;
  const CreateMediaStackFunction create = media_->Wait();
  if (create == nullptr) {
    mediaFailed_ = true;
    port_.ShowMessage(Localize(kEngineFailure), "Harkwell", MessageIcon::Error);
    // Before the window exists, the false from OnCreate fails window creation instead.
    if (created_) port_.EndAfterStartFailure();
    return false;
  }
  const std::size_t first = modules_.All().size();
  MediaStack stack = create(services_);
  for (auto& module : stack.modules) modules_.Add(std::move(module));
  player_.Attach(stack.player);
  RebuildRoutes();
  // The new modules catch up on every stage already passed. After AfterShown, that is kAudioEngine
  // through kAfterShown.
  if (created_ && !RunStartSteps(first, StartStage::kAudioEngine, reached_)) {
    mediaFailed_ = true;
    player_.Attach(nullptr);
    port_.EndAfterStartFailure();
    return false;
  }
  return true;
}

void Application::OnDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  // Timers stop first so no timer handler runs between stop steps. Every stop step runs, in stage
  // order, even if an earlier one fails.
  for (const auto& [id, route] : timers_) port_.StopTimer(id);
  std::vector<StopStep> steps;
  for (const auto& module : modules_.All()) {
    for (StopStep& step : module->StopSteps()) steps.push_back(std::move(step));
  }
  std::stable_sort(steps.begin(), steps.end(), [](const StopStep& a, const StopStep& b) { return a.stage < b.stage; });
  for (StopStep& step : steps) step.run();
}

const CommandRoute* Application::FindRoute(int command) const {
  // A linear search in which the first route in module order wins. The range is inclusive: a route
  // from 6000 to 6009 takes 6009.
  const auto found = std::find_if(commands_.begin(), commands_.end(), [command](const CommandRoute& route) {
    return command >= route.first && command <= route.last;
  });
  return found == commands_.end() ? nullptr : &*found;
}

void Application::HandleCommand(int command, std::intptr_t lParam) {
  if (destroyed_) return;
  const CommandRoute* route = FindRoute(command);
  // A command of the decoding stack that comes before it has joined waits
  // for it; numbers nobody owns are ignored.
  if (route == nullptr && !mediaJoined_ && JoinMediaStack()) route = FindRoute(command);
  if (route != nullptr) route->handle(command, lParam);
}

void Application::HandleMessage(int message, std::intptr_t wParam, std::intptr_t lParam) {
  if (destroyed_) return;
  if (const auto found = messages_.find(message); found != messages_.end()) found->second.handle(wParam, lParam);
}

void Application::HandleTimer(int timerId) {
  if (destroyed_) return;
  if (const auto found = timers_.find(timerId); found != timers_.end()) found->second.handle();
}

void Application::ReceiveHandover(int kind, const std::string& path) {
  if (auto* shell = modules_.Find<ShellModule>()) shell->ReceiveHandover(kind, path);
}

std::vector<std::string> Application::RecentMenuTexts() { return harkwell::RecentMenuTexts(CurrentSettings().recentFiles); }

}  // namespace harkwell
