/*
 * ReadingNumber parses back the text ReadingText prints, so the number that is judged equals the
 * one shown.
 */
#include "formats/reading_text.h"

#include <charconv>

#include "formats/number_text.h"

std::string ReadingText(const ReadingRecord& reading) {
  if (reading.source == ReadingSource::kPage && reading.mean) return ShortestDecimal(*reading.mean);
  return ShortestDecimal(reading.value);
}

double ReadingNumber(const ReadingRecord& reading) {
  const std::string text = ReadingText(reading);
  // Stays the 32-bit value if parsing fails.
  double number = reading.value;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}
