/*
 * Turns a page body into HtmlPage tables with no tree. ReadHtmlTables skips comments, declarations
 * and the content of raw-text elements, reads each tag with ReadTag, and hands tags and text runs
 * to a TableBuilder. The builder keeps one frame per open table and sends text only to the
 * innermost open cell. That cell's TextBuilder decodes entities and UTF-8 (other bytes as
 * Latin-1), collapses whitespace and caps the length. Cells and rows are stored only when they
 * close: at their end tag, at the next tr (or, for a cell, td or th), or at their table's end. The
 * table, row and cell caps count what they leave out.
 */
#include "modem/tables/html_table.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "modem/ascii_text.h"

namespace {

// Only a mark at the very start of the body is removed; one later on is decoded as ordinary UTF-8
// text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// AppendCodePoint reads this as a blank, so "&nbsp;" and a raw U+00A0 separate words just as a
// space does.
constexpr std::uint32_t kNoBreakSpace = 0xA0;
// A numeric entity past U+10FFFF or naming a surrogate becomes this code point.
constexpr std::uint32_t kReplacement = 0xFFFD;
// No entity name or number the pages use is longer.
constexpr std::size_t kMaxEntityLength = 10;
// Longer tag names are none the reader knows.
constexpr std::size_t kMaxTagName = 16;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Every byte up to and including the space counts as blank: tab, CR, LF and the other control
// bytes.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

struct Entity {
  std::string_view name;
  std::uint32_t code_point;
};

constexpr Entity kEntities[] = {
    {"nbsp", kNoBreakSpace}, {"amp", '&'},   {"lt", '<'},   {"gt", '>'},   {"quot", '"'},
    {"apos", '\''},          {"copy", 0xA9}, {"reg", 0xAE}, {"deg", 0xB0},
};

// The length of the well-formed UTF-8 sequence at the start of |text|, 0 when
// there is none; its code point in |code_point|.
std::size_t Utf8Sequence(std::string_view text, std::uint32_t& code_point) {
  // The caller always passes a non-empty view, so the first byte exists.
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  std::uint32_t min = 0;
  // Leads 0xC0 and 0xC1 could only start overlong forms, and 0xF5 and up only values past
  // U+10FFFF, so they start no sequence.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code_point = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code_point = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code_point = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is rejected, and its lead byte is then read alone.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  // Overlong forms are rejected: E0 80 80 gives 0, which is under the 0x800 minimum. Surrogates
  // are rejected too. Example: C3 A9 gives 0x3 << 6 | 0x29 = 0xE9 with length 2.
  if (code_point < min || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return 0;
  }
  return length;
}

// Builds one text under the cell rule, up to kMaxHtmlTextBytes.
class TextBuilder {
 public:
  // Appends text that holds no tags.
  void Append(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '&') {
        // AppendEntity takes at least the '&', so the loop always advances.
        i += AppendEntity(text.substr(i));
      } else if (static_cast<unsigned char>(c) < 0x80) {
        if (IsBlank(c)) {
          Space();
        } else {
          AppendCodePoint(static_cast<unsigned char>(c));
        }
        ++i;
      } else {
        std::uint32_t code_point = 0;
        const std::size_t length = Utf8Sequence(text.substr(i), code_point);
        // A byte that starts no UTF-8 sequence is windows-1252 text, read as
        // Latin-1: every phrase and number the readers need is ASCII.
        AppendCodePoint(length > 0 ? code_point : static_cast<unsigned char>(c));
        // Example: a lone 0xE9 with no continuation byte is kept as U+00E9 and written out as the
        // two bytes C3 A9.
        i += length > 0 ? length : 1;
      }
    }
  }

  // Only a flag, so a run of blanks makes one space. It is set only after some text, so leading
  // blanks vanish. It is written only before the next character, so trailing blanks vanish too.
  void Space() { pending_space_ = !text_.empty(); }

  // Leaves the builder empty with no pending space, ready for the next cell of the same frame.
  std::string Take() {
    pending_space_ = false;
    std::string text;
    text.swap(text_);
    return text;
  }

 private:
  // Decodes the entity at the start of |text| ("&..."); returns the bytes it
  // took. The semicolon may be missing ("&#169"); an unknown one is text.
  std::size_t AppendEntity(std::string_view text) {
    std::size_t end = 1;
    // The name holds at most kMaxEntityLength letters, digits or '#' after the '&'.
    while (end < text.size() && end <= kMaxEntityLength &&
           (IsAsciiLetter(text[end]) || IsDigit(text[end]) || text[end] == '#')) {
      ++end;
    }
    const std::string_view name = text.substr(1, end - 1);
    // A ';' right after the name is taken with it: "&amp;" takes 5 bytes, "&amp" takes 4.
    const std::size_t taken = end + (end < text.size() && text[end] == ';' ? 1 : 0);
    // A lone "#" falls through to the named lookup, finds nothing and becomes text.
    if (name.size() >= 2 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      std::uint32_t code_point = 0;
      std::size_t digits = 0;
      // Example: "#x41" reads hex from index 2, first 4 and then 1, giving 0x41 ('A') with two
      // digits. "#x" has no digits and ends as text.
      for (std::size_t k = hex ? 2 : 1; k < name.size(); ++k, ++digits) {
        const char d = ToLowerAscii(name[k]);
        std::uint32_t value = 0;
        if (IsDigit(d)) {
          value = d - '0';
        } else if (hex && d >= 'a' && d <= 'f') {
          value = d - 'a' + 10;
        } else {
          // Any other character voids the whole entity, so "&#12a;" is left as text.
          digits = 0;
          break;
        }
        // Past the last code point the value stays there: no overflow.
        code_point = std::min<std::uint32_t>(code_point * (hex ? 16 : 10) + value, 0x110000);
      }
      if (digits > 0) {
        if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
          code_point = kReplacement;
        }
        // A value of 0, or any other control code point, comes out as a space in AppendCodePoint.
        AppendCodePoint(code_point);
        return taken;
      }
    } else {
      // Names compare case-sensitively: "&NBSP;" is not found and stays text.
      for (const Entity& entity : kEntities) {
        if (entity.name == name) {
          AppendCodePoint(entity.code_point);
          return taken;
        }
      }
    }
    // Only the '&' is consumed; the rest of an unknown entity is read again as plain text, so
    // "&foo;" stays "&foo;".
    AppendCodePoint('&');
    return 1;
  }

  void AppendCodePoint(std::uint32_t code_point) {
    // Control code points and NBSP become one pending space, like any blank byte.
    if (code_point <= ' ' || code_point == kNoBreakSpace) {
      Space();
      return;
    }
    char bytes[4];
    std::size_t length = 0;
    // Code points reaching here are at most 0x10FFFF and never surrogates, so one to four bytes
    // suffice.
    if (code_point < 0x80) {
      bytes[length++] = static_cast<char>(code_point);
    } else if (code_point < 0x800) {
      bytes[length++] = static_cast<char>(0xC0 | (code_point >> 6));
      bytes[length++] = static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
      bytes[length++] = static_cast<char>(0xE0 | (code_point >> 12));
      bytes[length++] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
      bytes[length++] = static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
      bytes[length++] = static_cast<char>(0xF0 | (code_point >> 18));
      bytes[length++] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
      bytes[length++] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
      bytes[length++] = static_cast<char>(0x80 | (code_point & 0x3F));
    }
    const std::size_t space = pending_space_ ? 1 : 0;
    // A character that would pass the cap is dropped whole, never split, and its pending space
    // stays pending. A shorter character later may still fit.
    if (text_.size() + space + length > kMaxHtmlTextBytes) return;
    if (pending_space_) text_ += ' ';
    pending_space_ = false;
    text_.append(bytes, length);
  }

  std::string text_;
  bool pending_space_ = false;
};

// A tag as the reader needs it: its name in lower case (cut at
// kMaxTagName), whether it closes, and its id attribute.
struct Tag {
  // Characters past kMaxTagName are still read but not kept.
  std::string name;
  bool closing = false;
  // Entities in it are decoded the same way as cell text.
  std::string id;
};

// Reads the tag at |body[start]| == '<'; |end| is just past its '>' (or the
// end of the body when it has none). Quoted attribute values may hold '>'.
Tag ReadTag(std::string_view body, std::size_t start, std::size_t& end) {
  Tag tag;
  std::size_t i = start + 1;
  // Set for "</..."; the caller only passes a '/' here when a letter follows it.
  if (i < body.size() && body[i] == '/') {
    tag.closing = true;
    ++i;
  }
  // The name ends at a blank, '>' or '/', so "<br/>" is read as "br".
  while (i < body.size() && !IsBlank(body[i]) && body[i] != '>' && body[i] != '/') {
    if (tag.name.size() < kMaxTagName) tag.name += ToLowerAscii(body[i]);
    ++i;
  }
  while (i < body.size() && body[i] != '>') {
    // Blanks and slashes between attributes, as in "<br />", are skipped.
    if (IsBlank(body[i]) || body[i] == '/') {
      ++i;
      continue;
    }
    const std::size_t name_start = i;
    while (i < body.size() && !IsBlank(body[i]) && body[i] != '>' && body[i] != '=') ++i;
    const std::string_view name = body.substr(name_start, i - name_start);
    while (i < body.size() && IsBlank(body[i])) ++i;
    // An attribute without '=', such as "nowrap", has no value; the loop goes on from the next
    // non-blank.
    if (i >= body.size() || body[i] != '=') continue;
    ++i;
    while (i < body.size() && IsBlank(body[i])) ++i;
    std::string_view value;
    if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
      // An unclosed quote runs to the end of the body, so the tag takes all the rest.
      const std::size_t close = body.find(body[i], i + 1);
      const std::size_t value_end = close == std::string_view::npos ? body.size() : close;
      value = body.substr(i + 1, value_end - i - 1);
      i = value_end == body.size() ? value_end : value_end + 1;
    } else {
      const std::size_t value_start = i;
      while (i < body.size() && !IsBlank(body[i]) && body[i] != '>') ++i;
      value = body.substr(value_start, i - value_start);
    }
    // The attribute name is matched in any case; a later id replaces an earlier one.
    if (EqualsIgnoringAsciiCase(name, "id")) tag.id = PlainText(value);
  }
  // Without a '>', the tag ends the body.
  end = i < body.size() ? i + 1 : body.size();
  return tag;
}

// Turns tags and text into tables: one frame per open table, innermost last.
class TableBuilder {
 public:
  explicit TableBuilder(HtmlPage& page) : page_(page) {}

  // Text arrives in pieces between tags. A '<' that opens no tag comes as its own piece, so "a <
  // b" arrives as "a ", "<" and " b".
  void Text(std::string_view text) {
    // Only the first piece after a start tag with an id becomes its element text; in the example
    // above, a span's text would be "a". A blank piece gives empty text, which is not stored but
    // still ends the wait.
    if (!pending_id_.empty()) {
      TextBuilder builder;
      builder.Append(text);
      std::string element_text = builder.Take();
      if (!element_text.empty() && page_.element_texts.size() < kMaxHtmlElementTexts) {
        page_.element_texts.push_back({std::move(pending_id_), std::move(element_text)});
      }
      pending_id_.clear();
    }
    // Text goes only to the innermost table's open cell. Text between cells is lost, and a nested
    // table's text never reaches the outer cell.
    if (!frames_.empty() && frames_.back().cell_open) frames_.back().cell.Append(text);
  }

  void StartTag(const Tag& tag) {
    pending_id_.clear();
    // A table opens a frame even inside a cell. The outer cell stays open and takes text again
    // after the inner table ends. A table's own id never waits for element text.
    if (tag.name == "table") {
      OpenTable(tag.id);
      return;
    }
    if (!tag.id.empty()) pending_id_ = tag.id;
    if (frames_.empty()) return;
    Frame& frame = frames_.back();
    // A "<tr>" ends the open row first, so rows without "</tr>" still split.
    if (tag.name == "tr") {
      CloseRow(frame);
      OpenRow(frame);
    } else if (tag.name == "td" || tag.name == "th") {
      // A td or th ends the open cell; one outside any row opens a row of its own.
      CloseCell(frame);
      if (!frame.row_open) OpenRow(frame);
      frame.cell_open = true;
    } else if (tag.name == "br" && frame.cell_open) {
      // A br inside a cell separates words.
      frame.cell.Space();
    }
  }

  void EndTag(const Tag& tag) {
    pending_id_.clear();
    if (frames_.empty()) return;
    Frame& frame = frames_.back();
    if (tag.name == "table") {
      // The end of a table too deep to keep ends nothing kept.
      if (too_deep_ > 0) {
        --too_deep_;
        return;
      }
      // The open row ends with its table; a cell still open is closed and stored first.
      CloseRow(frame);
      if (frame.table != kNoTable) page_.tables[frame.table].closed = true;
      frames_.pop_back();
    } else if (tag.name == "tr") {
      CloseRow(frame);
    } else if (tag.name == "td" || tag.name == "th") {
      CloseCell(frame);
    }
  }

  // The body ends: the rows it ends inside never ended.
  void Finish() {
    // The open cell is closed so its text is stored or counted, but the open row is never stored:
    // a row with cells is counted as dropped.
    for (Frame& frame : frames_) {
      CloseCell(frame);
      if (frame.row_had_cells) ++page_.dropped_rows;
    }
    frames_.clear();
  }

 private:
  static constexpr std::size_t kNoTable = static_cast<std::size_t>(-1);

  struct Frame {
    std::size_t table = kNoTable;  // index in page_.tables; kNoTable when dropped
    bool row_open = false;
    // Decided when the row opens; false once the table already holds kMaxHtmlRowsPerTable rows.
    bool row_kept = false;  // the open row goes into the table
    // Set by any closed cell, kept or dropped, so CloseRow can count the row.
    bool row_had_cells = false;
    HtmlRow row;
    bool cell_open = false;
    TextBuilder cell;
  };

  void OpenTable(const std::string& id) {
    // Past the depth cap no frame is pushed, so the inner table's rows and cells go to the frame
    // outside it.
    if (frames_.size() >= kMaxHtmlTableDepth) {
      ++page_.dropped_tables;
      ++too_deep_;
      return;
    }
    Frame frame;
    // Past the table cap a frame is still pushed, with kNoTable, so the table's rows are dropped
    // and counted instead of joining the outer table.
    if (page_.tables.size() < kMaxHtmlTables) {
      frame.table = page_.tables.size();
      page_.tables.push_back({id, {}});
    } else {
      ++page_.dropped_tables;
    }
    frames_.push_back(std::move(frame));
  }

  void OpenRow(Frame& frame) {
    frame.row_open = true;
    frame.row_kept =
        frame.table != kNoTable && page_.tables[frame.table].rows.size() < kMaxHtmlRowsPerTable;
  }

  void CloseCell(Frame& frame) {
    if (!frame.cell_open) return;
    frame.cell_open = false;
    frame.row_had_cells = true;
    std::string text = frame.cell.Take();
    // Empty cells are stored too, which keeps columns in place. The kMaxHtmlCells cap counts cells
    // over the whole page.
    if (frame.row_kept && frame.row.size() < kMaxHtmlCellsPerRow && cells_ < kMaxHtmlCells) {
      frame.row.push_back(std::move(text));
      ++cells_;
    } else {
      ++page_.dropped_cells;
    }
  }

  void CloseRow(Frame& frame) {
    CloseCell(frame);
    if (!frame.row_open) return;
    frame.row_open = false;
    // A row with no cell, like "<tr></tr>", is neither stored nor counted.
    if (!frame.row_had_cells) return;
    frame.row_had_cells = false;
    // A row whose every cell was dropped by the caps counts as dropped.
    if (frame.row_kept && !frame.row.empty()) {
      page_.tables[frame.table].rows.push_back(std::move(frame.row));
    } else {
      ++page_.dropped_rows;
    }
    // Cleared after the move, so the next row starts empty.
    frame.row.clear();
  }

  HtmlPage& page_;
  std::vector<Frame> frames_;
  std::size_t cells_ = 0;
  std::size_t too_deep_ = 0;  // tables open past kMaxHtmlTableDepth
  std::string pending_id_;
};

// Elements whose content is text up to their end tag, never markup.
bool IsRawTextElement(std::string_view name) {
  return name == "script" || name == "style" || name == "title" || name == "textarea";
}

}  // namespace

// Uses a fresh builder on each call, so no state carries over between fragments.
std::string PlainText(std::string_view fragment) {
  TextBuilder builder;
  builder.Append(fragment);
  return builder.Take();
}

HtmlPage ReadHtmlTables(std::string_view body) {
  HtmlPage page;
  if (body.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    body.remove_prefix(kByteOrderMark.size());
  }
  TableBuilder tables(page);
  bool have_title = false;
  std::size_t i = 0;
  while (i < body.size()) {
    if (body[i] != '<') {
      // Everything up to the next '<', or to the end, is one text run.
      const std::size_t next = std::min(body.find('<', i), body.size());
      tables.Text(body.substr(i, next - i));
      i = next;
      continue;
    }
    const std::string_view rest = body.substr(i);
    // A comment without "-->" hides the rest of the body.
    if (rest.substr(0, 4) == "<!--") {
      // Comments hold stale copies of tables: none of it is read.
      const std::size_t close = body.find("-->", i + 4);
      i = close == std::string_view::npos ? body.size() : close + 3;
      continue;
    }
    const char next = rest.size() > 1 ? rest[1] : '\0';
    // Declarations, processing instructions and server tags, such as "<!DOCTYPE", "<?xml" and
    // "<%", are skipped up to the next '>'.
    if (next == '!' || next == '?' || next == '%') {
      const std::size_t close = body.find('>', i);
      i = close == std::string_view::npos ? body.size() : close + 1;
      continue;
    }
    const bool closing = next == '/' && rest.size() > 2 && IsAsciiLetter(rest[2]);
    // A '<' followed by no letter, or "</" followed by no letter, is text; "a < b" keeps its '<'.
    if (!closing && !IsAsciiLetter(next)) {
      tables.Text(rest.substr(0, 1));
      ++i;
      continue;
    }
    std::size_t end = 0;
    const Tag tag = ReadTag(body, i, end);
    i = end;
    if (tag.closing) {
      tables.EndTag(tag);
      continue;
    }
    tables.StartTag(tag);
    // Raw-text content is skipped up to "</" plus the name in any case, so "</SCRIPT>" ends
    // "<script>". That end tag is then read as usual. None of the content reaches a cell or an
    // element text.
    if (IsRawTextElement(tag.name)) {
      const std::size_t close = FindIgnoringCase(body, "</" + tag.name, i);
      const std::size_t text_end = close == std::string_view::npos ? body.size() : close;
      // Only the first title counts.
      if (tag.name == "title" && !have_title) {
        page.title = PlainText(body.substr(i, text_end - i));
        have_title = true;
      }
      i = text_end;
    }
  }
  // Closes whatever the body ended inside.
  tables.Finish();
  return page;
}
