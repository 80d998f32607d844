// The digests from OpenSSL's libcrypto, which libcurl already brings.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "modem/crypto.h"

namespace {

// OpenSSL reads a null key as "keep the previous key": an empty key must
// still point somewhere.
const unsigned char* Bytes(std::string_view text) {
  static const unsigned char kNothing = 0;
  return text.empty() ? &kNothing : reinterpret_cast<const unsigned char*>(text.data());
}

std::string Hmac(const EVP_MD* digest, std::string_view key, std::string_view message) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (HMAC(digest, Bytes(key), static_cast<int>(key.size()), Bytes(message), message.size(), out,
           &size) == nullptr) {
    return {};
  }
  return std::string(reinterpret_cast<const char*>(out), size);
}

}  // namespace

std::string HmacMd5(std::string_view key, std::string_view message) {
  return Hmac(EVP_md5(), key, message);
}

std::string HmacSha256(std::string_view key, std::string_view message) {
  return Hmac(EVP_sha256(), key, message);
}

std::string Sha256(std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(Bytes(bytes), bytes.size(), out, &size, EVP_sha256(), nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(out), size);
}

std::string Base64(std::string_view bytes) {
  // Four digits per three bytes, and the terminating zero EVP_EncodeBlock writes.
  std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
  const int size = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), Bytes(bytes),
                                   static_cast<int>(bytes.size()));
  text.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
  return text;
}
