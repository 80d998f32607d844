// The pieces the fixed stored forms share: names kept zero-padded in a room
// of their own, with a length in front, checked byte by byte on the way in
// and out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What a modem address can hold: a host name, an IPv4 or bracketed IPv6
// address, a port.
inline bool IsHostByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == ':' || c == '[' || c == ']';
}

// An origin adds the scheme to a modem address.
inline bool IsOriginByte(unsigned char c) { return IsHostByte(c) || c == '/'; }

// A two-byte little-endian length.
inline std::size_t LengthAt(const std::vector<unsigned char>& bytes, std::size_t at) {
  return bytes[at] | std::size_t{bytes[at + 1]} << 8;
}

inline void PutLength(std::vector<unsigned char>& bytes, std::size_t at, std::size_t length) {
  bytes[at] = static_cast<unsigned char>(length & 0xFF);
  bytes[at + 1] = static_cast<unsigned char>(length >> 8);
}

// The |length| bytes at |at| when they are all allowed and the rest of the
// |room| is zero.
template <typename IsAllowed>
bool ReadName(const std::vector<unsigned char>& bytes, std::size_t at, std::size_t length,
              std::size_t room, IsAllowed is_allowed, std::string& name) {
  if (length == 0 || length > room) return false;
  for (std::size_t i = 0; i < room; ++i) {
    const unsigned char c = bytes[at + i];
    if (i < length ? !is_allowed(c) : c != 0) return false;
  }
  name.assign(bytes.begin() + at, bytes.begin() + at + length);
  return true;
}

template <typename IsAllowed>
bool IsKeepable(const std::string& name, std::size_t room, IsAllowed is_allowed) {
  if (name.empty() || name.size() > room) return false;
  for (char c : name) {
    if (!is_allowed(static_cast<unsigned char>(c))) return false;
  }
  return true;
}
