// The cell rules every family shares: what stands for no value, numbers with
// units, frequencies in Hz, counters. Cells come as ReadHtmlTables gives them
// (trimmed, whitespace collapsed).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "modem/ascii_text.h"
#include "modem/types.h"

constexpr std::uint64_t kHertz = 1;
constexpr std::uint64_t kKilohertz = 1000;
constexpr std::uint64_t kMegahertz = 1000 * 1000;

// Empty, dashes only ("----"), "Unknown" or "N/A" in any case.
bool IsNoValue(std::string_view text);

// A counter: decimal digits, exact to 64 bits. Anything else (a sign, a
// fraction, more than 64 bits, a no-value marker) is no value.
std::optional<std::uint64_t> CounterValue(std::string_view text);

// A channel id: a counter, where 0 (an unused slot's) is no id.
std::optional<std::uint64_t> ChannelIdValue(std::string_view text);

// A frequency in Hz, whatever unit the cell writes ("435000000 Hz",
// "609.00 MHz", "110000 kHz"); a bare number ("543.0") is in |bare_unit_hz|.
// Fractions of a Hz round to the nearest. 0, a no-value marker, an unknown
// unit or more than 64 bits are no value.
std::optional<std::uint64_t> FrequencyHz(std::string_view text, std::uint64_t bare_unit_hz);

// A level or SNR/MER: a decimal number with or without a unit ("-4.1 dBmV",
// "40.2 dB", "3"), rounded to 32 bits as the averages' cells are. 0.0 is a
// reading; a no-value marker, "-inf" or a number beyond 32 bits is not.
std::optional<Reading> ReadingValue(std::string_view text);

// "Locked" (any case) is true, any other text false, a no-value marker none.
std::optional<bool> LockValue(std::string_view text);

// The cell's text, none for a no-value marker.
std::optional<std::string> TextValue(std::string_view text);
