// The chapter list of the open audio file and the chapter seek unit's moves:
// next and previous chapter, each announced. Filled from the file at every
// open, or kept once when a list was supplied from outside (a podcast feed).
#pragma once

#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "audio/decode/media_stream.h"

namespace harkwell {

// What the chapter list needs from the player. Callbacks are called on the
// thread that calls NextChapter or PreviousChapter, never under the list's lock.
struct ChapterHost {
  std::function<bool()> hasAudioOutput;
  std::function<double()> currentPositionSeconds;
  std::function<void(double seconds)> seekTo;
  // Empty: the program-wide Speak.
  std::function<void(std::string_view text, bool interrupt)> speak;
};

class ChapterList {
 public:
  explicit ChapterList(ChapterHost host);

  // Replaces the list; a non-empty list is kept by the next LoadChapters.
  void SetChapters(std::vector<audio::Chapter> chapters);
  // Replaces the list of what is open now; the next LoadChapters reads the
  // next file's own as usual.
  void ReplaceChapters(std::vector<audio::Chapter> chapters);
  // Rebuilds the list from `tagSource` (nullptr: empty list), unless a list
  // supplied by SetChapters is waiting to be kept. Safe on any thread.
  void LoadChapters(const audio::MediaStream* tagSource);
  // LoadChapters only while the list is empty, decided under the same lock:
  // for chapters that appear when a download completes.
  void LoadChaptersIfEmpty(const audio::MediaStream* tagSource);

  bool HasChapters() const;
  std::vector<audio::Chapter> Chapters() const;

  // Moves to the first chapter starting more than half a second after the
  // position. False when there is none, no list or no audio output.
  bool NextChapter();
  // Moves to the previous chapter when within 3 seconds of the current one's
  // start, else to the current one's start. False when nothing moved.
  bool PreviousChapter();

 private:
  enum class LoadCondition { Always, OnlyWhenEmpty };
  void Load(const audio::MediaStream* tagSource, LoadCondition condition);
  bool CanMove() const;
  void GoToChapter(std::size_t index, const audio::Chapter& chapter);
  void Announce(std::string_view text);

  ChapterHost host_;
  mutable std::mutex mutex_;
  std::vector<audio::Chapter> chapters_;  // guarded by mutex_
  bool keepNextLoad_ = false;             // guarded by mutex_
};

}  // namespace harkwell
