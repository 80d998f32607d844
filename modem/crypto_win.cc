// Digests from CNG (bcrypt) and base64 from CryptoAPI (crypt32), both part
// of every Windows since Vista.
#include <windows.h>
// After windows.h, which they need.
#include <bcrypt.h>
#include <wincrypt.h>

#include <string>

#include "modem/crypto.h"

namespace {

// Closes a CNG algorithm provider when it goes out of scope.
class AlgorithmHandle {
 public:
  AlgorithmHandle() = default;
  ~AlgorithmHandle() {
    if (handle_ != nullptr) BCryptCloseAlgorithmProvider(handle_, 0);
  }
  AlgorithmHandle(const AlgorithmHandle&) = delete;
  AlgorithmHandle& operator=(const AlgorithmHandle&) = delete;

  BCRYPT_ALG_HANDLE* out() { return &handle_; }
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

// Destroys a CNG hash object when it goes out of scope.
class HashHandle {
 public:
  HashHandle() = default;
  ~HashHandle() {
    if (handle_ != nullptr) BCryptDestroyHash(handle_);
  }
  HashHandle(const HashHandle&) = delete;
  HashHandle& operator=(const HashHandle&) = delete;

  BCRYPT_HASH_HANDLE* out() { return &handle_; }
  BCRYPT_HASH_HANDLE get() const { return handle_; }

 private:
  BCRYPT_HASH_HANDLE handle_ = nullptr;
};

// CNG takes its inputs through non-const pointers but does not write them.
PUCHAR Bytes(std::string_view bytes) {
  // Never null, even for no bytes: an empty HMAC key is still a key.
  static char empty = 0;
  return reinterpret_cast<PUCHAR>(bytes.empty() ? &empty : const_cast<char*>(bytes.data()));
}

// The digest of |message| with |algorithm|, keyed with |key| when |hmac|;
// empty when the system refuses.
std::string Digest(const wchar_t* algorithm, bool hmac, std::string_view key,
                   std::string_view message) {
  AlgorithmHandle provider;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(provider.out(), algorithm, nullptr,
                                                  hmac ? BCRYPT_ALG_HANDLE_HMAC_FLAG : 0))) {
    return {};
  }
  DWORD length = 0;
  ULONG written = 0;
  if (!BCRYPT_SUCCESS(BCryptGetProperty(provider.get(), BCRYPT_HASH_LENGTH,
                                        reinterpret_cast<PUCHAR>(&length), sizeof(length), &written,
                                        0))) {
    return {};
  }
  // CNG keeps the hash object's memory itself when given none.
  HashHandle hash;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(provider.get(), hash.out(), nullptr, 0,
                                       hmac ? Bytes(key) : nullptr,
                                       hmac ? static_cast<ULONG>(key.size()) : 0, 0)) ||
      !BCRYPT_SUCCESS(
          BCryptHashData(hash.get(), Bytes(message), static_cast<ULONG>(message.size()), 0))) {
    return {};
  }
  std::string digest(length, '\0');
  if (!BCRYPT_SUCCESS(
          BCryptFinishHash(hash.get(), reinterpret_cast<PUCHAR>(&digest[0]), length, 0))) {
    return {};
  }
  return digest;
}

}  // namespace

std::string HmacMd5(std::string_view key, std::string_view message) {
  return Digest(BCRYPT_MD5_ALGORITHM, true, key, message);
}

std::string HmacSha256(std::string_view key, std::string_view message) {
  return Digest(BCRYPT_SHA256_ALGORITHM, true, key, message);
}

std::string Sha256(std::string_view bytes) {
  return Digest(BCRYPT_SHA256_ALGORITHM, false, {}, bytes);
}

std::string Base64(std::string_view bytes) {
  // Nothing encodes as nothing; CryptoAPI may refuse an empty input.
  if (bytes.empty()) return {};
  const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
  const auto size = static_cast<DWORD>(bytes.size());
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD length = 0;
  if (!CryptBinaryToStringA(data, size, flags, nullptr, &length)) return {};
  std::string text(length, '\0');
  if (!CryptBinaryToStringA(data, size, flags, &text[0], &length)) return {};
  text.resize(length);
  // Line breaks, should a system ignore CRYPT_STRING_NOCRLF, and the
  // terminating NUL some count in.
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    if (c != '\r' && c != '\n' && c != '\0') result += c;
  }
  return result;
}
