// The fallback protection of a secret where no Secret Service answers:
// AES-256-GCM under a random per-user key kept in a mode-0600 file.
#include "platform/secret_store_encrypted_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <gcrypt.h>
#include <glib.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace harkwell {
namespace {

// 32 bytes is the key length AES-256 takes; ReadKey accepts a key file of exactly this size and no
// other.
constexpr std::size_t kKeyBytes = 32;
// GCM's usual nonce length; each Encrypt draws a fresh one and stores it in front of the
// ciphertext.
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
// Binds a ciphertext to its purpose, so it cannot be passed off as something else.
constexpr std::string_view kAssociatedData = "Harkwell secret v1";

using Key = std::array<unsigned char, kKeyBytes>;

// Runs its body at most once per process, so every store constructed shares one libgcrypt setup
// and never finishes initialization a second time.
void InitializeGcrypt() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) return;  // libsecret may have done it
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

bool ReadKey(const std::filesystem::path& file, Key& key) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // One byte larger than a key, so a longer file shows up as 33 bytes read and is refused instead
  // of silently truncated.
  std::array<unsigned char, kKeyBytes + 1> buffer{};
  std::size_t total = 0;
  while (total < buffer.size()) {
    const ssize_t count = ::read(fd, buffer.data() + total, buffer.size() - total);
    // An interrupted read is retried; end of file or an error stops the loop with what was read so
    // far.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    total += static_cast<std::size_t>(count);
  }
  ::close(fd);
  if (total != kKeyBytes) return false;  // damaged: never guess another key
  std::copy_n(buffer.begin(), kKeyBytes, key.begin());
  return true;
}

// Writes a fresh key beside the target and links it into place, so two
// processes starting together agree on one key and nobody reads half a file.
bool CreateKey(const std::filesystem::path& file) {
  Key key;
  // Sixteen bytes of randomness per secret plus a file on disk form the whole protection, so the
  // key is drawn at the strongest level.
  gcry_randomize(key.data(), key.size(), GCRY_VERY_STRONG_RANDOM);
  std::string temporary = file.string() + ".tmp-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return false;
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  const bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  // link never replaces an existing file: if another process linked its key first, EEXIST counts
  // as success and the caller then reads that winner's key.
  const bool linked = written && (::link(temporary.c_str(), file.c_str()) == 0 || errno == EEXIST);
  ::unlink(temporary.c_str());
  return linked;
}

// Output always has the input's length; encryption fills `tag`, decryption checks it, and any
// libgcrypt failure or tag mismatch yields nothing.
std::optional<std::vector<unsigned char>> Crypt(const Key& key, const unsigned char* nonce, const unsigned char* input,
                                                std::size_t length, unsigned char* tag, bool encrypt) {
  gcry_cipher_hd_t cipher = nullptr;
  if (gcry_cipher_open(&cipher, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) != 0) return std::nullopt;
  std::vector<unsigned char> output(length);
  // The associated data must be fed in after key and nonce and before any data, so a ciphertext
  // checks only under the same label.
  bool ok = gcry_cipher_setkey(cipher, key.data(), key.size()) == 0 &&
            gcry_cipher_setiv(cipher, nonce, kNonceBytes) == 0 &&
            gcry_cipher_authenticate(cipher, kAssociatedData.data(), kAssociatedData.size()) == 0;
  if (ok && encrypt) {
    ok = gcry_cipher_encrypt(cipher, output.data(), length, input, length) == 0 &&
         gcry_cipher_gettag(cipher, tag, kTagBytes) == 0;
  } else if (ok) {
    ok = gcry_cipher_decrypt(cipher, output.data(), length, input, length) == 0 &&
         gcry_cipher_checktag(cipher, tag, kTagBytes) == 0;
  }
  gcry_cipher_close(cipher);
  if (!ok) return std::nullopt;
  return output;
}

}  // namespace

EncryptedFileSecretStore::EncryptedFileSecretStore(std::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {
  InitializeGcrypt();
}

std::optional<std::string> EncryptedFileSecretStore::Encrypt(std::string_view secret) {
  Key key;
  // The key is always read back from disk after creation, so two racing processes end up
  // encrypting under the same key.
  if (!ReadKey(keyFile_, key) && !(CreateKey(keyFile_) && ReadKey(keyFile_, key))) return std::nullopt;
  // Layout nonce | ciphertext | tag: a 10-byte secret gives 12 + 10 + 16 = 38 bytes before base64.
  std::vector<unsigned char> sealed(kNonceBytes + secret.size() + kTagBytes);
  gcry_create_nonce(sealed.data(), kNonceBytes);
  const auto* plain = reinterpret_cast<const unsigned char*>(secret.data());
  // The tag is written straight into the tail of `sealed`, so only the ciphertext needs copying
  // afterwards.
  unsigned char* tag = sealed.data() + kNonceBytes + secret.size();
  const auto encrypted = Crypt(key, sealed.data(), plain, secret.size(), tag, true);
  if (!encrypted) return std::nullopt;
  std::copy(encrypted->begin(), encrypted->end(), sealed.begin() + kNonceBytes);
  gchar* text = g_base64_encode(sealed.data(), sealed.size());
  std::string stored = std::string(kPrefix) + text;
  g_free(text);
  return stored;
}

std::optional<std::string> EncryptedFileSecretStore::Decrypt(std::string_view storedText) const {
  if (storedText.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  const std::string encoded(storedText.substr(kPrefix.size()));
  gsize length = 0;
  guchar* decoded = g_base64_decode(encoded.c_str(), &length);
  std::vector<unsigned char> sealed(decoded, decoded + length);
  g_free(decoded);
  Key key;
  // Fewer than 28 decoded bytes cannot hold nonce and tag; Decrypt never creates a key, so a
  // missing key file also fails.
  if (sealed.size() < kNonceBytes + kTagBytes || !ReadKey(keyFile_, key)) return std::nullopt;
  // For the 38-byte example above this gives 38 - 12 - 16 = 10 bytes of ciphertext.
  const std::size_t cipherLength = sealed.size() - kNonceBytes - kTagBytes;
  const auto plain = Crypt(key, sealed.data(), sealed.data() + kNonceBytes, cipherLength,
                           sealed.data() + kNonceBytes + cipherLength, false);
  if (!plain) return std::nullopt;
  return std::string(plain->begin(), plain->end());
}

}  // namespace harkwell
