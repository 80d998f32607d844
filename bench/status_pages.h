// Generated modem status pages of a chosen size, for the benchmarks.
#pragma once

#include <cstddef>

#include "modem/types.h"

enum class PageKind { kUpstream, kDownstream };
enum class PageEncoding { kAnsi, kUtf8WithMark, kUtf16LittleEndian };

// A status page laid out as the modem writes it (one cell per line, CR LF),
// grown to about |size| bytes by giving its table more channels, so that the
// share of header, seeking and cell lines stays the same at every size.
ByteBuffer MakeStatusPage(PageKind kind, PageEncoding encoding, std::size_t size);
