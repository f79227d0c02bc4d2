// FFmpeg's reading callbacks over a local file, one byte shown changed.
#include "audio/decode/patched_file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace harkwell::audio {
namespace {

constexpr int kBufferBytes = 32 * 1024;  // as FFmpeg's own file reading

}  // namespace

// O_NONBLOCK keeps the open from waiting on a FIFO; anything but a regular file is then refused.
std::unique_ptr<PatchedFileInput> PatchedFileInput::Open(const std::filesystem::path& path, std::uint64_t byteOffset,
                                                         unsigned char shownByte, AVIOInterruptCB interrupt) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // From here on the object owns fd, so each early return closes it through the destructor.
  std::unique_ptr<PatchedFileInput> input(new PatchedFileInput(fd, info.st_size, byteOffset, shownByte, interrupt));
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  // context_ is still null here, so the destructor only closes the file.
  if (buffer == nullptr) return nullptr;
  // The write flag of 0 and the null write callback make the context read-only.
  input->context_ = avio_alloc_context(buffer, kBufferBytes, 0, input.get(), &PatchedFileInput::Read, nullptr,
                                       &PatchedFileInput::Seek);
  if (input->context_ == nullptr) {
    av_free(buffer);
    return nullptr;
  }
  return input;
}

PatchedFileInput::PatchedFileInput(int fd, std::int64_t size, std::uint64_t byteOffset, unsigned char shownByte,
                                   AVIOInterruptCB interrupt)
    : fd_(fd), size_(size), byteOffset_(byteOffset), shownByte_(shownByte), interrupt_(interrupt) {}

PatchedFileInput::~PatchedFileInput() {
  if (context_ != nullptr) {
    // The buffer is freed separately from the context, as the context free leaves it.
    av_freep(&context_->buffer);
    avio_context_free(&context_);
  }
  ::close(fd_);
}

int PatchedFileInput::Read(void* opaque, std::uint8_t* buffer, int size) {
  auto* self = static_cast<PatchedFileInput*>(opaque);
  // Checked before every read; AVERROR_EXIT makes FFmpeg give up the blocking operation.
  if (self->interrupt_.callback != nullptr && self->interrupt_.callback(self->interrupt_.opaque) != 0) {
    return AVERROR_EXIT;
  }
  ssize_t got;
  do {
    // pread at position_ keeps reads independent of the descriptor's own offset; EINTR is retried.
    got = ::pread(self->fd_, buffer, static_cast<std::size_t>(size), self->position_);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return AVERROR(errno);
  if (got == 0) return AVERROR_EOF;
  const auto start = static_cast<std::uint64_t>(self->position_);
  // Replaces the one byte when it falls inside this read: at position 32768 with 32768 bytes read,
  // offset 40000 becomes buffer[7232].
  if (self->byteOffset_ >= start && self->byteOffset_ < start + static_cast<std::uint64_t>(got)) {
    buffer[self->byteOffset_ - start] = self->shownByte_;
  }
  self->position_ += got;
  return static_cast<int>(got);
}

std::int64_t PatchedFileInput::Seek(void* opaque, std::int64_t offset, int whence) {
  auto* self = static_cast<PatchedFileInput*>(opaque);
  std::int64_t target = 0;
  switch (whence & ~AVSEEK_FORCE) {
    // The size is the one fstat gave at open. AVSEEK_FORCE is masked off because every seek only
    // sets position_.
    case AVSEEK_SIZE: return self->size_;
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = self->position_ + offset; break;
    case SEEK_END: target = self->size_ + offset; break;
    default: return AVERROR(EINVAL);
  }
  // Targets past the end are accepted; the next read there returns AVERROR_EOF.
  if (target < 0) return AVERROR(EINVAL);
  self->position_ = target;
  return target;
}

}  // namespace harkwell::audio
