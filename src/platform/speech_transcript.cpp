// The speech transcript: one appended line per utterance, written in a single
// call so that lines from several writers never interleave.
#include "platform/speech_transcript.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace harkwell {

// The reserve covers the one-character prefix plus the text, since each character maps to exactly
// one character. For example, an interrupting "a\nb" becomes "!a b"; a carriage return becomes a
// space too.
std::string TranscriptLine(std::string_view text, bool interrupt) {
  std::string line;
  line.reserve(text.size() + 1);
  line += interrupt ? '!' : '-';
  for (const char character : text) line += (character == '\n' || character == '\r') ? ' ' : character;
  return line;
}

TranscriptSpeechOutput::TranscriptSpeechOutput(std::unique_ptr<SpeechOutput> inner,
                                               std::filesystem::path transcript)
    : inner_(std::move(inner)), transcript_(std::move(transcript)) {}

// The line feed is added before writing, so one write normally carries the whole line, and
// O_APPEND puts each write at the current end even with other writers. Short writes are continued;
// an error or a zero-byte write ends the loop. If opening or writing fails, nothing is reported
// and the call is still forwarded.
void TranscriptSpeechOutput::Say(std::string_view text, bool interrupt) {
  const std::string line = TranscriptLine(text, interrupt) + '\n';
  const int fd = ::open(transcript_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    std::size_t written = 0;
    while (written < line.size()) {
      const ssize_t result = ::write(fd, line.data() + written, line.size() - written);
      if (result <= 0) break;
      written += static_cast<std::size_t>(result);
    }
    ::close(fd);
  }
  if (inner_) inner_->Say(text, interrupt);
}

// A stop leaves no line in the transcript; only the inner output hears it.
void TranscriptSpeechOutput::Stop() {
  if (inner_) inner_->Stop();
}

}  // namespace harkwell
