// A silent MediaStream that only carries the tag blocks and container
// chapters a test gives it: the tag source for the chapter list tests.
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "audio/decode/media_stream.h"

namespace harkwell::test {

// Test double for a MediaStream. The With* setters return *this so a test can chain them. It keeps
// at most one block per TagType, and a later call for the same type replaces the earlier block.
// Every playback query reports an ended stream that has no samples and cannot seek.
class FakeTagStream : public audio::MediaStream {
 public:
  FakeTagStream& WithTags(audio::TagType type, audio::TagBlock block) {
    // The type is stamped from the key, so Tags(type) always hands back a block whose type matches
    // the type it was asked for, even if the caller's block said otherwise.
    block.type = type;
    tags_[type] = std::move(block);
    return *this;
  }
  FakeTagStream& WithComments(std::vector<std::string> entries) {
    return WithTags(audio::TagType::VorbisComment, {audio::TagType::VorbisComment, {}, std::move(entries)});
  }
  FakeTagStream& WithId3v2(std::string bytes) {
    return WithTags(audio::TagType::Id3v2, {audio::TagType::Id3v2, std::move(bytes), {}});
  }
  FakeTagStream& WithContainerChapters(std::vector<audio::Chapter> chapters) {
    chapters_ = std::move(chapters);
    return *this;
  }

  audio::StreamFormat Format() const override { return {44100, 2}; }
  std::size_t Read(float*, std::size_t) override { return 0; }
  bool Ended() const override { return true; }
  // 44100 * 3600 frames is one hour at the format's 44100 Hz, even though Read yields nothing.
  std::optional<std::int64_t> LengthFrames() const override { return 44100 * 3600; }
  std::int64_t PositionFrames() const override { return 0; }
  bool Seek(std::int64_t) override { return false; }
  audio::ChannelInfo Info() const override { return {}; }
  double BitrateKbps() const override { return 0.0; }
  bool IsVariableBitrate() const override { return false; }
  // Returns a copy of the stored block, or nullopt for a type no With* call set.
  std::optional<audio::TagBlock> Tags(audio::TagType type) const override {
    auto found = tags_.find(type);
    if (found == tags_.end()) return std::nullopt;
    return found->second;
  }
  // Chapters are empty until WithContainerChapters is called.
  std::vector<audio::Chapter> Chapters() const override { return chapters_; }

 private:
  std::map<audio::TagType, audio::TagBlock> tags_;
  std::vector<audio::Chapter> chapters_;
};

}  // namespace harkwell::test
