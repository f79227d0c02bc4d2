// A local file given to FFmpeg through reading callbacks of the program's own,
// with one byte shown changed. That is how a FLAC file's comment block, read
// by the program itself, is hidden from FFmpeg: its type byte reads as
// padding, which FFmpeg skips unread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

extern "C" {
#include <libavformat/avio.h>
}

namespace harkwell::audio {

class PatchedFileInput {
 public:
  // Nothing when the file cannot be opened or the FFmpeg context not made.
  // `interrupt` is asked before every read, as FFmpeg's own file reading does.
  static std::unique_ptr<PatchedFileInput> Open(const std::filesystem::path& path, std::uint64_t byteOffset,
                                                unsigned char shownByte, AVIOInterruptCB interrupt);
  // Frees the context: the format context that used it must be closed first.
  ~PatchedFileInput();
  PatchedFileInput(const PatchedFileInput&) = delete;
  PatchedFileInput& operator=(const PatchedFileInput&) = delete;

  AVIOContext* Context() const { return context_; }

 private:
  PatchedFileInput(int fd, std::int64_t size, std::uint64_t byteOffset, unsigned char shownByte,
                   AVIOInterruptCB interrupt);
  static int Read(void* opaque, std::uint8_t* buffer, int size);
  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);

  int fd_;
  std::int64_t size_;
  std::int64_t position_ = 0;
  std::uint64_t byteOffset_;
  unsigned char shownByte_;
  AVIOInterruptCB interrupt_;
  AVIOContext* context_ = nullptr;
};

}  // namespace harkwell::audio
