// Opening and closing what plays.
#include "player/media_session.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "base/command_ids.h"
#include "audio/chain/effect_chain.h"
#include "audio/engine/audio_engine.h"
#include "audio/output/output_stream.h"
#include "audio/recording/recorder.h"
#include "audio/tempo/tempo_processor.h"
#include "i18n/localize.h"
#include "media/tag_lookup.h"
#include "player/heard_position.h"
#include "player/youtube_page.h"
#include "playlist/recent_files.h"
#include "support/file_name.h"

namespace harkwell {
namespace {

// Matched by exact string comparison against the lower-cased extension from LowerExtension, so
// each entry must stay lower case and begin with its dot.
constexpr std::array<std::string_view, 15> kVideoExtensions = {
    ".mkv", ".avi", ".mov", ".webm", ".flv", ".ts", ".m2ts", ".vob",
    ".ogv", ".3gp", ".mpg", ".mpeg", ".m4v", ".divx", ".rmvb"};
// A URL longer than this is cut to its first 100 characters plus "..." in the error box, so a
// 250-character URL shows as 103 characters.
constexpr std::size_t kShownUrlLimit = 100;
constexpr char kCaption[] = "Harkwell";

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The extension runs from the last '.' anywhere in the location to its end, dot included, so
// "Clip.MKV" gives ".mkv". A location without a dot gives an empty string, which matches no entry.
std::string LowerExtension(std::string_view location) {
  const std::size_t dot = location.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(location.substr(dot));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// Gives the untranslated message for a local file failure; the caller passes it through Localize.
// Any error without its own case falls to the generic text.
const char* FileErrorKey(audio::AudioError error) {
  switch (error) {
    case audio::AudioError::Memory: return "Out of memory.";
    case audio::AudioError::FileOpen: return "Could not open the file.";
    case audio::AudioError::Format: return "Unsupported sample format.";
    case audio::AudioError::FileForm: return "Unsupported file format.";
    case audio::AudioError::Codec: return "Required codec is not available.";
    default: return "Unknown error.";
  }
}

// The URL counterpart of FileErrorKey, with cases for network failures; errors not listed get the
// generic stream message.
const char* UrlErrorKey(audio::AudioError error) {
  switch (error) {
    case audio::AudioError::FileOpen: return "Could not connect to URL.";
    case audio::AudioError::Format: return "Unsupported sample format.";
    case audio::AudioError::Ssl: return "SSL/HTTPS not supported.";
    case audio::AudioError::NoInternet: return "No internet connection.";
    case audio::AudioError::Timeout: return "Connection timed out.";
    case audio::AudioError::FileForm: return "Unsupported stream format. Check bass_aac.dll is in lib folder.";
    case audio::AudioError::Codec: return "Required codec is not available.";
    default: return "Could not open stream.";
  }
}

}  // namespace

bool IsUrl(std::string_view location) {
  return StartsWithIgnoringCase(location, "http://") || StartsWithIgnoringCase(location, "https://") ||
         StartsWithIgnoringCase(location, "ftp://");
}

bool IsVideoPath(std::string_view location) {
  const std::string extension = LowerExtension(location);
  return std::find(kVideoExtensions.begin(), kVideoExtensions.end(), extension) != kVideoExtensions.end();
}

MediaSession::MediaSession(UiPort& port, Settings& settings, audio::AudioEngine& engine, audio::EffectChain& chain,
                           audio::Recorder& recorder, const PlayQueue& queue, MediaSessionHooks hooks)
    : port_(port), settings_(settings), engine_(engine), chain_(chain), recorder_(recorder), queue_(queue),
      hooks_(std::move(hooks)) {}

// Pending network and video callbacks hold weak pointers to alive_; they expire once the members
// are destroyed after this body, so late answers return early. Close runs here while the streams
// and hooks still exist.
MediaSession::~MediaSession() {
  *alive_ = false;
  Close();
}

// Files open synchronously and call done before returning; URLs and video finish later through
// their callbacks. The request counter is bumped first so a URL open still in flight drops its
// answer.
void MediaSession::OpenFile(const std::string& location, OpenDone done) {
  // Whatever was still opening is superseded by this request.
  ++openRequest_;
  // Clears a flag a superseded open may have left set; each branch below sets it again while it
  // works.
  loading_ = false;
  if (IsUrl(location)) {
    OpenUrl(location, false, std::move(done));
    return;
  }
  if (IsVideoPath(location)) {
    OpenVideoFile(location, std::move(done));
    return;
  }
  // An audio file that fails still calls done(false), so callers learn of failure the same way for
  // every branch.
  const bool opened = OpenFileNow(location);
  if (done) done(opened);
}

// The hook is optional: with no hook, or a hook that answers null, the program has no video player
// and video files are refused.
VideoBackend* MediaSession::VideoPlayer() const { return hooks_.video ? hooks_.video() : nullptr; }

// The player is reported only once a video has finished loading; while it loads, kind_ is None and
// this gives null.
VideoBackend* MediaSession::ActiveVideo() const { return kind_ == MediaKind::Video ? VideoPlayer() : nullptr; }

// With no player at all the warning carries no technical detail; with a player that is
// unavailable, its own detail is shown.
void MediaSession::OpenVideoFile(const std::string& location, OpenDone done) {
  VideoBackend* video = VideoPlayer();
  if (video == nullptr || !video->Available()) {
    ShowVideoUnavailable(location, video != nullptr ? video->UnavailableDetail() : std::string());
    if (done) done(false);
    return;
  }
  OpenVideo(*video, location, std::move(done));
}

// Only the audio side is closed here; a playing video is replaced by the backend's Open. The
// chapter hook gets null so the old item's chapters are dropped.
void MediaSession::OpenVideo(VideoBackend& video, const std::string& location, OpenDone done) {
  loading_ = true;
  live_ = false;
  CloseAudio();
  // A video that plays is replaced by the new load; until it has loaded
  // nothing is current.
  kind_ = MediaKind::None;
  if (hooks_.loadChapters) hooks_.loadChapters(nullptr);
  std::weak_ptr<bool> alive = alive_;
  // The callback may run after this session is gone, hence the weak pointer check. loading_ is
  // cleared on failure too, but kind_ and openSerial_ change only on success.
  video.Open(location, VideoStart{settings_.volume, chain_.Muted()}, [this, alive, done](bool opened) {
    if (alive.expired()) return;
    loading_ = false;
    if (opened) {
      kind_ = MediaKind::Video;
      ++openSerial_;
      if (hooks_.refreshDisplay) hooks_.refreshDisplay();
    }
    if (done) done(opened);
  });
}

// The order matters: the old stream is closed before the new one is decoded, and the chain, end
// sync, resume seek and chapters all need the new output, so Play comes after them.
bool MediaSession::OpenFileNow(const std::string& location) {
  loading_ = true;
  live_ = false;
  Close();
  audio::OpenOptions options = engine_.StreamOptions();
  options.midi.sincInterpolation = settings_.midiSincInterpolation;
  audio::OpenResult result = audio::OpenFileStream(location, options);
  if (!result) {
    loading_ = false;
    // The error box appears only when the queue holds zero or one entry; with two or more the
    // failure is silent and only the false result reports it.
    if (queue_.entries.size() < 2) ShowFileError(location, result.error);
    return false;
  }
  // Read before CreateOutput, because the stream's ownership moves into the processor there.
  TakeSourceFacts(*result.stream);
  if (!CreateOutput(std::move(result.stream), settings_.tempoAlgorithm, false)) {
    loading_ = false;
    if (queue_.entries.size() < 2) {
      port_.ShowMessage(Localize("Failed to create tempo stream."), kCaption, MessageIcon::Error);
    }
    return false;
  }
  // The playback rate is applied as an output frequency, for example 1.25 × 44100 Hz = 55125 Hz. A
  // rate of exactly 1.0 leaves the stream's own frequency.
  if (settings_.rate != 1.0) output_->SetFrequency(settings_.rate * sourceRateHz_);
  InstallOnOutput();
  // The resume seek runs before Play, so playback starts at the stored position. A hook result of
  // 0 or less means start at the beginning.
  if (hooks_.resumePosition) {
    const double resume = hooks_.resumePosition(location, LengthSeconds());
    if (resume > 0) SetPosition(resume);
  }
  output_->Play(false);
  if (hooks_.loadChapters) hooks_.loadChapters(tagStream_);
  kind_ = MediaKind::Audio;
  loading_ = false;
  if (hooks_.refreshDisplay) hooks_.refreshDisplay();
  return true;
}

// Bumped here as well as in OpenFile, so a direct call also supersedes earlier URL opens. Only
// http and https pass; an ftp location that IsUrl accepted is refused with a warning.
void MediaSession::OpenUrl(const std::string& url, bool quiet, OpenDone done) {
  ++openRequest_;
  if (!StartsWithIgnoringCase(url, "http://") && !StartsWithIgnoringCase(url, "https://")) {
    port_.ShowMessage(Localize("Only http:// and https:// URLs are supported."), kCaption, MessageIcon::Warning);
    if (done) done(false);
    return;
  }
  // Video pages go to the video player only when one exists and is available; otherwise the URL is
  // tried as an audio stream.
  if (VideoBackend* video = VideoPlayer();
      video != nullptr && IsYouTubePageUrl(url, settings_.youTubeWebBase, settings_.youTubeDomains) &&
      video->Available()) {
    OpenVideo(*video, url, std::move(done));
    return;
  }
  loading_ = true;
  // The current item is closed before the server answers, so nothing from the old item plays
  // meanwhile.
  Close();
  std::weak_ptr<bool> alive = alive_;
  const std::uint64_t request = openRequest_;
  // The result is moved into a shared_ptr so the UI-thread lambda can hold it. That lambda must be
  // copyable, which a plain move-only capture would not allow.
  audio::OpenUrlStreamAsync(url, engine_.StreamOptions(), [this, alive, request, url, quiet, done](audio::OpenResult result) {
    auto shared = std::make_shared<audio::OpenResult>(std::move(result));
    port_.CallOnUiThread([this, alive, request, url, quiet, done, shared] {
      // A newer open has been asked for meanwhile: this stream is not wanted.
      if (alive.expired() || request != openRequest_) return;
      FinishUrlOpen(url, quiet, std::move(*shared), done);
    });
  });
}

// The finish helper calls done once on every path. The early returns go through it so no path
// skips the callback.
void MediaSession::FinishUrlOpen(const std::string& url, bool quiet, audio::OpenResult result, const OpenDone& done) {
  const auto finish = [&done](bool opened) {
    if (done) done(opened);
  };
  if (!result) {
    loading_ = false;
    // The message text is always built, but the box is shown only when quiet is false.
    ShowUrlError(url, result.error, quiet);
    return finish(false);
  }
  TakeSourceFacts(*result.stream);
  // Read before the stream is moved into CreateOutput. Live streams skip tempo, rate and rewinding
  // in the methods below.
  live_ = result.stream->IsLive();
  // Network streams always go through the first algorithm, whatever the setting.
  if (!CreateOutput(std::move(result.stream), 0, true)) {
    loading_ = false;
    if (!quiet) port_.ShowMessage(Localize("Failed to create tempo stream for URL."), kCaption, MessageIcon::Error);
    return finish(false);
  }
  // As for files, the rate becomes a frequency, but live streams keep their native rate.
  if (settings_.rate != 1.0 && !live_) output_->SetFrequency(settings_.rate * sourceRateHz_);
  output_->SetBufferFraction(1.0f);
  InstallOnOutput();
  std::weak_ptr<bool> alive = alive_;
  // The handler captures only this. It stays valid because CloseAudio removes the event before the
  // session or stream goes.
  metadataEvent_ = tagStream_->AddEvent(audio::StreamEvent::MetadataChanged, [this] {
    port_.PostMessage(message::kStreamTitle, 0, 0);
  });
  // A title that came with the first bytes arrived before anyone listened:
  // it is news all the same (history, title bar).
  if (!StreamTitle(*tags_).empty()) port_.PostMessage(message::kStreamTitle, 0, 0);
  // Chapters and the download-complete event apply only to finite streams; a live stream gets
  // neither.
  if (!live_) {
    if (hooks_.loadChapters) hooks_.loadChapters(tagStream_);
    const audio::MediaStream* opened = tagStream_;
    // The stream pointer is captured so a notice arriving after another item opened is ignored:
    // tagStream_ no longer matches.
    downloadEvent_ = tagStream_->AddEvent(audio::StreamEvent::DownloadComplete, [this, alive, opened] {
      port_.CallOnUiThread([this, alive, opened] {
        if (alive.expired() || tagStream_ != opened || !hooks_.downloadComplete) return;
        hooks_.downloadComplete(tagStream_);
      });
    });
  }
  output_->Play(false);
  kind_ = MediaKind::Audio;
  loading_ = false;
  if (hooks_.refreshDisplay) hooks_.refreshDisplay();
  finish(true);
}

void MediaSession::TakeSourceFacts(const audio::MediaStream& source) {
  sourceRateHz_ = source.Format().sampleRate;  // what plays: DSD is played at a lower rate
  openBitrateKbps_ = static_cast<int>(source.BitrateKbps());
}

// The chosen algorithm is selected, and the old processor destroyed, before CurrentTempoProcessor
// is asked for the processor to use. Tempo is set only for non-live sources; pitch is set always.
bool MediaSession::TryProcessor(std::unique_ptr<audio::DecodingStream>& source, int algorithm) {
  audio::SelectTempoAlgorithm(algorithm);
  audio::DestroyTempoProcessor();
  audio::TempoProcessor& processor = audio::CurrentTempoProcessor();
  if (!live_) processor.SetTempo(static_cast<float>(settings_.tempoPercent));
  processor.SetPitch(static_cast<float>(settings_.pitchSemitones));
  return processor.Open(source);
}

// The raw pointer is taken before ownership moves, so tagStream_ can refer to the stream the
// processor now owns. For example, algorithm 2 unforced tries 2 and then 0; forced, or with
// algorithm 0, only 0 is tried.
bool MediaSession::CreateOutput(std::unique_ptr<audio::MediaStream> source, int algorithm, bool forceAlgorithm) {
  audio::MediaStream* media = source.get();
  std::unique_ptr<audio::DecodingStream> decoding = std::move(source);
  bool opened = TryProcessor(decoding, forceAlgorithm ? 0 : algorithm);
  // An algorithm that cannot take this source leaves it with us: the first
  // algorithm takes everything the others refuse.
  if (!opened && !forceAlgorithm && algorithm != 0) opened = TryProcessor(decoding, 0);
  if (!opened) {
    audio::DestroyTempoProcessor();
    return false;
  }
  audio::TempoProcessor& processor = audio::CurrentTempoProcessor();
  // The heard-position source sits between the processor and the output, so output frames can
  // later be mapped back to source seconds.
  heard_ = std::make_shared<HeardPositionSource>(processor);
  audio::CreatedStream created = engine_.Output().CreateStream(heard_);
  // On failure, every piece made so far is released, so no half-built output remains.
  if (!created.stream) {
    heard_.reset();
    audio::DestroyTempoProcessor();
    return false;
  }
  output_ = std::move(created.stream);
  // Counted only here and in OpenVideo's success path, so the serial changes once per successful
  // open.
  ++openSerial_;
  tagStream_ = media;
  tags_ = std::make_unique<MediaStreamTagSource>(*media);
  return true;
}

// A failed chain does not stop playback; it is only reported through the optional hook.
void MediaSession::InstallOnOutput() {
  const audio::ChainResult chained = chain_.ApplyEffectChain(*output_);
  if (!chained.ok() && hooks_.chainReport) hooks_.chainReport(chained);
  // With repeat off and no automatic advance, the next entry opens paused.
  endSync_ = output_->AddEndSync([this, &settings = settings_] {
    const bool holdNext = !settings.autoAdvance && settings.repeatMode == 0;
    port_.PostCommand(command::kNext, holdNext ? 1 : 0);
  });
}

// The video is closed only while it is the current media; CloseAudio then runs for every kind.
void MediaSession::Close() {
  if (kind_ == MediaKind::Video) {
    kind_ = MediaKind::None;
    if (VideoBackend* video = VideoPlayer()) video->Close();
  }
  CloseAudio();
}

// The end sync, chain and recorder are detached while the output still exists, then the output is
// stopped and destroyed.
void MediaSession::CloseAudio() {
  if (output_) {
    output_->RemoveSync(endSync_);
    chain_.RemoveEffectChain();
    recorder_.StreamClosing(*output_);
    output_->Stop();
    output_.reset();
  }
  // The event ids are removed from the stream that registered them, before the pointer is cleared;
  // 0 means none was added.
  if (tagStream_ != nullptr) {
    if (metadataEvent_ != 0) tagStream_->RemoveEvent(metadataEvent_);
    if (downloadEvent_ != 0) tagStream_->RemoveEvent(downloadEvent_);
  }
  metadataEvent_ = downloadEvent_ = 0;
  endSync_ = 0;
  heard_.reset();
  tags_.reset();
  tagStream_ = nullptr;
  // The processor owns the source: closing it frees the decoder now rather
  // than when the next item opens.
  if (audio::HasTempoProcessor()) audio::CurrentTempoProcessor().Close();
  // A Video kind is left untouched, so OpenVideo's call through here does not clear a current
  // video's state.
  if (kind_ == MediaKind::Audio) kind_ = MediaKind::None;
}

// Unlike Close, the processor itself is destroyed and the live flag and bitrate are reset, so
// nothing from the last item remains.
void MediaSession::CloseAndRelease() {
  Close();
  live_ = false;
  openBitrateKbps_ = 0;
  audio::DestroyTempoProcessor();
}

// Null without an output, without a processor, or with a processor holding no stream. Callers use
// this as the test for a seekable, adjustable item.
audio::TempoProcessor* MediaSession::Processor() {
  if (!output_ || !audio::HasTempoProcessor()) return nullptr;
  audio::TempoProcessor& processor = audio::CurrentTempoProcessor();
  return processor.IsOpen() ? &processor : nullptr;
}

double MediaSession::PositionSeconds() const {
  if (VideoBackend* video = ActiveVideo()) return video->Status().positionSeconds;
  if (!output_ || !heard_) return 0.0;
  // The output's frame position counts what has been heard; heard_ converts it to source seconds,
  // taking tempo into account.
  return heard_->SecondsAt(output_->PositionFrames());
}

double MediaSession::LengthSeconds() const {
  if (VideoBackend* video = ActiveVideo()) return video->Status().durationSeconds;
  if (!output_ || !audio::HasTempoProcessor()) return 0.0;
  return audio::CurrentTempoProcessor().GetLength();
}

// A non-finite target is refused outright. Otherwise the target is clamped: with a length of 200,
// 250 becomes 200 and -5 becomes 0. A length of 0 or less pins every target to 0.
bool MediaSession::SetPosition(double seconds) {
  audio::TempoProcessor* processor = Processor();
  if (processor == nullptr || !std::isfinite(seconds)) return false;
  const double length = processor->GetLength();
  const double target = std::clamp(seconds, 0.0, length > 0 ? length : 0.0);
  bool moved = false;
  // The seek and the restart of the heard-position mapping happen inside the flush, so the old
  // position's buffered audio is dropped along with the mapping.
  output_->Flush(0, [&] {
    moved = processor->Seek(target);
    heard_->Restart();
  });
  return moved;
}

void MediaSession::Start() {
  audio::TempoProcessor* processor = Processor();
  if (processor == nullptr) return;
  // A live stream that has ended is not rewound; it only gets Play again.
  if (processor->Ended() && !live_) SetPosition(0.0);
  output_->Play(false);
}

void MediaSession::ApplyPitch(double semitones) {
  if (audio::TempoProcessor* processor = Processor()) processor->SetPitch(static_cast<float>(semitones));
}

void MediaSession::ApplyTempo(double percent) {
  if (live_) return;
  if (audio::TempoProcessor* processor = Processor()) processor->SetTempo(static_cast<float>(percent));
}

void MediaSession::ApplyRate(double factor) {
  // A missing or zero source rate would give a zero frequency, so nothing is applied; live streams
  // keep their native rate. For example, 0.5 × 48000 gives 24000 Hz.
  if (!output_ || live_ || sourceRateHz_ <= 0) return;
  output_->SetFrequency(factor * sourceRateHz_);
}

// Only the file name part is shown, and the reason is given on a line after a blank line.
void MediaSession::ShowFileError(const std::string& location, audio::AudioError error) {
  const std::string text = Localize("Cannot play file:") + "\n" + std::string(FileNamePart(location)) + "\n\n" +
                           Localize(FileErrorKey(error));
  port_.ShowMessage(text, kCaption, MessageIcon::Error);
}

// The numeric error code is appended after the localized reason.
void MediaSession::ShowUrlError(const std::string& url, audio::AudioError error, bool quiet) {
  const std::string shownUrl = url.size() > kShownUrlLimit ? url.substr(0, kShownUrlLimit) + "..." : url;
  const std::string text = Localize("Cannot play URL:") + "\n" + shownUrl + "\n\n" + Localize("Error: ") +
                           Localize(UrlErrorKey(error)) + " (" + Localize("code ") +
                           std::to_string(static_cast<int>(error)) + ")";
  if (!quiet) port_.ShowMessage(text, kCaption, MessageIcon::Error);
}

// The detail line is added only when the player supplied one.
void MediaSession::ShowVideoUnavailable(const std::string& location, const std::string& detail) {
  std::string text = Localize("Cannot play video file:") + "\n" + std::string(FileNamePart(location)) + "\n\n" +
                     Localize("The video playback engine could not be loaded. Please reinstall Harkwell.");
  if (!detail.empty()) text += "\n\n(Technical detail: " + detail + ")";
  port_.ShowMessage(text, kCaption, MessageIcon::Warning);
}

}  // namespace harkwell
