// Chapter list state and the next/previous chapter moves. The list is read on
// the UI thread and may be loaded on a stream's network thread, so it sits
// under a mutex; the host's callbacks are always called outside it.
#include "chapters/chapter_list.h"

#include <optional>
#include <string>
#include <utility>

#include "chapters/stream_chapters.h"
#include "i18n/localize.h"
#include "speech/speak.h"

namespace harkwell {
namespace {

// A press just before a chapter starts (while the previous one is still
// finishing) means the chapter after it: the listener is as good as there.
constexpr double kNextChapterMarginSeconds = 0.5;
// Within this much of a chapter's start, "previous" means the chapter before,
// as a CD player's back button does; later, it restarts the current one.
constexpr double kRestartWindowSeconds = 3.0;

}  // namespace

ChapterList::ChapterList(ChapterHost host) : host_(std::move(host)) {}

void ChapterList::SetChapters(std::vector<audio::Chapter> chapters) {
  std::lock_guard lock(mutex_);
  keepNextLoad_ = !chapters.empty();
  chapters_ = std::move(chapters);
}

void ChapterList::ReplaceChapters(std::vector<audio::Chapter> chapters) {
  std::lock_guard lock(mutex_);
  keepNextLoad_ = false;
  chapters_ = std::move(chapters);
}

void ChapterList::LoadChapters(const audio::MediaStream* tagSource) { Load(tagSource, LoadCondition::Always); }

void ChapterList::LoadChaptersIfEmpty(const audio::MediaStream* tagSource) {
  Load(tagSource, LoadCondition::OnlyWhenEmpty);
}

void ChapterList::Load(const audio::MediaStream* tagSource, LoadCondition condition) {
  // Reading the tags needs no lock; whether to use what was read is decided
  // under it, so a list supplied meanwhile is not overwritten.
  std::vector<audio::Chapter> loaded;
  if (tagSource != nullptr) loaded = ReadStreamChapters(*tagSource);
  std::lock_guard lock(mutex_);
  if (condition == LoadCondition::OnlyWhenEmpty && !chapters_.empty()) return;
  if (keepNextLoad_) {
    keepNextLoad_ = false;
    return;
  }
  chapters_ = std::move(loaded);
}

bool ChapterList::HasChapters() const {
  std::lock_guard lock(mutex_);
  return !chapters_.empty();
}

std::vector<audio::Chapter> ChapterList::Chapters() const {
  std::lock_guard lock(mutex_);
  return chapters_;
}

bool ChapterList::CanMove() const {
  if (!HasChapters()) return false;
  return host_.hasAudioOutput && host_.currentPositionSeconds && host_.seekTo && host_.hasAudioOutput();
}

bool ChapterList::NextChapter() {
  if (!CanMove()) return false;
  const double positionSeconds = host_.currentPositionSeconds();
  std::optional<std::pair<std::size_t, audio::Chapter>> target;
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < chapters_.size(); ++i) {
      if (chapters_[i].startSeconds > positionSeconds + kNextChapterMarginSeconds) {
        target.emplace(i, chapters_[i]);
        break;
      }
    }
  }
  if (!target) return false;
  GoToChapter(target->first, target->second);
  return true;
}

bool ChapterList::PreviousChapter() {
  if (!CanMove()) return false;
  const double positionSeconds = host_.currentPositionSeconds();
  std::optional<std::pair<std::size_t, audio::Chapter>> target;
  bool toBeginning = false;
  {
    std::lock_guard lock(mutex_);
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < chapters_.size(); ++i) {
      if (chapters_[i].startSeconds <= positionSeconds) current = i;
    }
    if (!current) return false;
    if (positionSeconds - chapters_[*current].startSeconds > kRestartWindowSeconds) {
      target.emplace(*current, chapters_[*current]);
    } else if (*current == 0) {
      toBeginning = true;
    } else {
      target.emplace(*current - 1, chapters_[*current - 1]);
    }
  }
  if (toBeginning) {
    host_.seekTo(0.0);
    Announce(Localize("Beginning"));
    return true;
  }
  GoToChapter(target->first, target->second);
  return true;
}

void ChapterList::GoToChapter(std::size_t index, const audio::Chapter& chapter) {
  host_.seekTo(chapter.startSeconds);
  std::string text = Localize("Chapter ") + std::to_string(index + 1);
  if (!chapter.title.empty()) text += ": " + chapter.title;
  Announce(text);
}

void ChapterList::Announce(std::string_view text) {
  if (host_.speak) {
    host_.speak(text, true);
  } else {
    Speak(text, true);
  }
}

}  // namespace harkwell
