// The SHA-256 digest of a file, through libgcrypt.
#include "update/sha256.h"

#include <fcntl.h>
#include <gcrypt.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>

namespace harkwell {
namespace {

// libgcrypt wants its version check before first use; the secret store or
// libsecret may have made it already.
void InitialiseOnce() {
  // call_once makes concurrent first calls run the setup a single time. If libgcrypt reports that
  // initialisation is already finished, nothing is changed.
  static std::once_flag once;
  std::call_once(once, [] {
    if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) return;
    gcry_check_version(nullptr);
    // Secure memory is turned off before initialisation is marked finished, which has to be the
    // last step.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

// Closes the descriptor when it goes out of scope, so every early return in FileSha256 releases
// the file.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::string> FileSha256(const std::filesystem::path& file) {
  InitialiseOnce();
  const FileDescriptor input(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (input.Get() < 0) return std::nullopt;
  gcry_md_hd_t digest = nullptr;
  if (gcry_md_open(&digest, GCRY_MD_SHA256, 0) != 0) return std::nullopt;
  std::array<char, 65536> buffer;
  bool readFailed = false;
  while (true) {
    const ssize_t count = ::read(input.Get(), buffer.data(), buffer.size());
    if (count == 0) break;
    if (count < 0) {
      // A read interrupted by a signal is retried rather than treated as a failure.
      if (errno == EINTR) continue;
      readFailed = true;
      break;
    }
    gcry_md_write(digest, buffer.data(), static_cast<std::size_t>(count));
  }
  // Stays empty on a read failure, so a partly read file gives nothing rather than a digest of its
  // first bytes.
  std::optional<std::string> hex;
  if (!readFailed) {
    static constexpr char kHex[] = "0123456789abcdef";
    const unsigned char* bytes = gcry_md_read(digest, GCRY_MD_SHA256);
    hex.emplace();
    // Each digest byte becomes two lower-case hex digits, so the 32 bytes of SHA-256 give 64
    // characters.
    for (unsigned int at = 0; at < gcry_md_get_algo_dlen(GCRY_MD_SHA256); ++at) {
      hex->push_back(kHex[bytes[at] >> 4]);
      hex->push_back(kHex[bytes[at] & 15]);
    }
  }
  // The handle is closed on both paths, after the digest has been copied out.
  gcry_md_close(digest);
  return hex;
}

}  // namespace harkwell
