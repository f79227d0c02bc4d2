// Chooses the chapter source of a stream.
#include "chapters/stream_chapters.h"

#include <algorithm>
#include <cmath>

#include "chapters/chapter_title.h"
#include "chapters/id3v2_chapters.h"
#include "chapters/vorbis_chapters.h"

namespace harkwell {
namespace {

// Audio books in M4B keep their chapters in the container, where no tag
// block shows them; yt-dlp embeds a video's chapters the same way.
std::vector<audio::Chapter> ContainerChapters(const audio::MediaStream& stream) {
  std::vector<audio::Chapter> chapters = stream.Chapters();
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    audio::Chapter& chapter = chapters[i];
    if (!std::isfinite(chapter.startSeconds) || chapter.startSeconds < 0.0) chapter.startSeconds = 0.0;
    chapter.title = CleanChapterTitle(chapter.title);
    if (chapter.title.empty()) chapter.title = GeneratedChapterTitle(static_cast<long long>(i) + 1);
  }
  std::stable_sort(chapters.begin(), chapters.end(),
                   [](const audio::Chapter& a, const audio::Chapter& b) { return a.startSeconds < b.startSeconds; });
  return chapters;
}

}  // namespace

std::vector<audio::Chapter> ReadStreamChapters(const audio::MediaStream& tagSource) {
  if (auto comments = tagSource.Tags(audio::TagType::VorbisComment)) {
    std::vector<audio::Chapter> chapters = ReadVorbisChapters(comments->entries);
    if (!chapters.empty()) return chapters;
  }
  if (auto id3v2 = tagSource.Tags(audio::TagType::Id3v2)) {
    std::vector<audio::Chapter> chapters = ReadId3v2Chapters(id3v2->bytes);
    if (!chapters.empty()) return chapters;
  }
  return ContainerChapters(tagSource);
}

}  // namespace harkwell
