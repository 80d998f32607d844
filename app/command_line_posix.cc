#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include "app/command_line.h"

namespace {

// A locale object for the user's character type settings; the process-wide
// locale stays as it is.
class UserCharacterLocale {
 public:
  UserCharacterLocale() : locale_(newlocale(LC_CTYPE_MASK, "", locale_t{})) {
    if (locale_ == locale_t{}) locale_ = newlocale(LC_CTYPE_MASK, "C", locale_t{});
  }
  ~UserCharacterLocale() {
    if (locale_ != locale_t{}) freelocale(locale_);
  }
  UserCharacterLocale(const UserCharacterLocale&) = delete;
  UserCharacterLocale& operator=(const UserCharacterLocale&) = delete;

  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

// Makes |locale| the calling thread's locale for the scope, for mbrtowc,
// which has no variant that takes a locale.
class ScopedThreadLocale {
 public:
  explicit ScopedThreadLocale(locale_t locale)
      : previous_(locale != locale_t{} ? uselocale(locale) : locale_t{}) {}
  ~ScopedThreadLocale() {
    if (previous_ != locale_t{}) uselocale(previous_);
  }
  ScopedThreadLocale(const ScopedThreadLocale&) = delete;
  ScopedThreadLocale& operator=(const ScopedThreadLocale&) = delete;

 private:
  const locale_t previous_;
};

// One character of a string being decoded: a wide character, or a byte that
// does not decode.
struct Character {
  bool decoded;
  wint_t value;
};

class CharacterReader {
 public:
  explicit CharacterReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return position_ == text_.size(); }

  Character Next() {
    wchar_t wide = 0;
    const std::size_t length =
        mbrtowc(&wide, text_.data() + position_, text_.size() - position_, &state_);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
      state_ = mbstate_t{};
      return {false, static_cast<unsigned char>(text_[position_++])};
    }
    // A NUL inside the text decodes with length 0 but takes one byte.
    position_ += length == 0 ? 1 : length;
    return {true, static_cast<wint_t>(wide)};
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  mbstate_t state_{};
};

// For when no locale object can be had at all.
bool SameAsciiTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

}  // namespace

Parameters CommandLineParameters(int argc, char** argv) {
  Parameters parameters;
  for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    parameters.emplace_back(argv[i]);
  }
  return parameters;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  const UserCharacterLocale locale;
  if (locale.get() == locale_t{}) return SameAsciiTextIgnoringCase(a, b);
  const ScopedThreadLocale scoped(locale.get());
  CharacterReader left(a);
  CharacterReader right(b);
  while (!left.AtEnd() && !right.AtEnd()) {
    const Character x = left.Next();
    const Character y = right.Next();
    if (x.decoded != y.decoded) return false;
    if (!x.decoded) {
      if (x.value != y.value) return false;
    } else if (towupper_l(x.value, locale.get()) != towupper_l(y.value, locale.get())) {
      return false;
    }
  }
  return left.AtEnd() && right.AtEnd();
}
