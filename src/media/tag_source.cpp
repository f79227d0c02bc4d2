// The decoding stream's tag blocks and a fixed block set behind the tag
// reader's one-question interface.
#include "media/tag_source.h"

namespace harkwell {

std::optional<std::string> MediaStreamTagSource::Block(int type) const {
  return stream_.TagBytes(static_cast<audio::TagType>(type));
}

TagBlockSet& TagBlockSet::Set(int type, std::string bytes) {
  blocks_[type] = std::move(bytes);
  return *this;
}

std::optional<std::string> TagBlockSet::Block(int type) const {
  auto found = blocks_.find(type);
  if (found == blocks_.end()) return std::nullopt;
  return found->second;
}

}  // namespace harkwell
