// A page body decoded and split into lines, UTF-16 like the platform's text:
// one block of text and the end of each line in it, so decoding a page costs
// no allocation per line, and a list cleared and refilled keeps its memory.
// The text of all lines together stays below 4 Gi units (a body is capped far
// below that): each line end takes 4 bytes, which matters for a body of
// nothing but line breaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TextLines {
 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::u16string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::u16string_view;

    const_iterator() = default;
    std::u16string_view operator*() const { return (*lines_)[index_]; }
    std::u16string_view operator[](difference_type n) const {
      return (*lines_)[index_ + static_cast<std::size_t>(n)];
    }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++index_;
      return before;
    }
    const_iterator& operator--() {
      --index_;
      return *this;
    }
    const_iterator operator--(int) {
      const_iterator before = *this;
      --index_;
      return before;
    }
    const_iterator& operator+=(difference_type n) {
      index_ += static_cast<std::size_t>(n);
      return *this;
    }
    const_iterator& operator-=(difference_type n) {
      index_ -= static_cast<std::size_t>(n);
      return *this;
    }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.index_ == b.index_;
    }
    friend bool operator!=(const const_iterator& a, const const_iterator& b) {
      return a.index_ != b.index_;
    }
    friend bool operator<(const const_iterator& a, const const_iterator& b) {
      return a.index_ < b.index_;
    }
    friend bool operator>(const const_iterator& a, const const_iterator& b) { return b < a; }
    friend bool operator<=(const const_iterator& a, const const_iterator& b) { return !(b < a); }
    friend bool operator>=(const const_iterator& a, const const_iterator& b) { return !(a < b); }

   private:
    friend class TextLines;
    const_iterator(const TextLines* lines, std::size_t index) : lines_(lines), index_(index) {}

    const TextLines* lines_ = nullptr;
    std::size_t index_ = 0;
  };
  using iterator = const_iterator;
  using value_type = std::u16string_view;
  using size_type = std::size_t;

  TextLines() = default;
  TextLines(std::initializer_list<std::u16string_view> lines) {
    for (std::u16string_view line : lines) push_back(line);
  }
  TextLines(const TextLines& other) { *this = other; }
  TextLines& operator=(const TextLines& other) {
    if (this == &other) return *this;
    clear();
    Reserve(other.size(), other.text_size());
    for (std::u16string_view line : other) push_back(line);
    return *this;
  }
  TextLines(TextLines&& other) noexcept { *this = std::move(other); }
  TextLines& operator=(TextLines&& other) noexcept {
    text_ = std::move(other.text_);
    text_size_ = other.text_size_;
    text_capacity_ = other.text_capacity_;
    line_ends_ = std::move(other.line_ends_);
    other.text_size_ = 0;
    other.text_capacity_ = 0;
    other.line_ends_.clear();
    return *this;
  }

  std::size_t size() const { return line_ends_.size(); }
  bool empty() const { return line_ends_.empty(); }
  // Keeps the memory for the next page.
  void clear() {
    line_ends_.clear();
    text_size_ = 0;
  }

  std::u16string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : line_ends_[i - 1];
    return std::u16string_view(text_.get() + begin, line_ends_[i] - begin);
  }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  // Room for |lines| more lines holding |units| more units in all.
  void Reserve(std::size_t lines, std::size_t units) {
    line_ends_.reserve(line_ends_.size() + lines);
    ReserveText(units);
  }

  // Room to write a new line of up to |max_units| at the returned place; the
  // line exists once EndLine says how many units it took.
  char16_t* StartLine(std::size_t max_units) {
    ReserveText(max_units);
    return text_.get() + text_size_;
  }
  void EndLine(std::size_t units) {
    text_size_ += units;
    line_ends_.push_back(static_cast<std::uint32_t>(text_size_));
  }

  void push_back(std::u16string_view line) {
    char16_t* out = StartLine(line.size());
    if (!line.empty()) line.copy(out, line.size());
    EndLine(line.size());
  }

  // All units of all lines, end to end.
  std::size_t text_size() const { return text_size_; }

  friend bool operator==(const TextLines& a, const TextLines& b) {
    return a.line_ends_ == b.line_ends_ && std::u16string_view(a.text_.get(), a.text_size_) ==
                                               std::u16string_view(b.text_.get(), b.text_size_);
  }
  friend bool operator!=(const TextLines& a, const TextLines& b) { return !(a == b); }

 private:
  void ReserveText(std::size_t units) {
    if (text_capacity_ - text_size_ >= units) return;
    // Doubling keeps appending line by line linear.
    std::size_t capacity = text_capacity_ * 2;
    if (capacity < text_size_ + units) capacity = text_size_ + units;
    std::unique_ptr<char16_t[]> text(new char16_t[capacity]);
    if (text_size_ > 0) std::u16string_view(text_.get(), text_size_).copy(text.get(), text_size_);
    text_ = std::move(text);
    text_capacity_ = capacity;
  }

  // Not a std::u16string: growing one fills the new room with zeros first.
  std::unique_ptr<char16_t[]> text_;
  std::size_t text_size_ = 0;
  std::size_t text_capacity_ = 0;
  // Line i runs from the end of line i - 1 (or 0) to line_ends_[i].
  std::vector<std::uint32_t> line_ends_;
};
