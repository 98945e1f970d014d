#include "compiler.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "lexer.h"
#include "platform/win32/codepage.h"
#include "platform/win32/resources.h"
#include "platform/win32/styles.h"

namespace rc {
namespace fs = std::filesystem;

namespace {

struct NamedValue {
  const char* name;
  std::uint32_t value;
};

#define KELVQ_STYLE_ENTRY(name, value) {#name, value},
constexpr NamedValue kStyleNames[] = {KELVQ_STYLE_CONSTANTS(KELVQ_STYLE_ENTRY)};
#undef KELVQ_STYLE_ENTRY

const NamedValue* FindStyle(const std::string& name) {
  for (const NamedValue& s : kStyleNames)
    if (name == s.name) return &s;
  return nullptr;
}

ResourceKey NumberKey(std::uint16_t id) { return ResourceKey{false, id, {}}; }
ResourceKey StringKey(std::string text) { return ResourceKey{true, 0, std::move(text)}; }

// Icons and cursors: at most this size (icon drawing keeps a 32-row, 32-bit mask).
constexpr int kMaxIconSize = 32;
constexpr int kMaxBitmapSize = 4096;
constexpr int kMaxMenuDepth = 16;

void PutSz(Bytes& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}

void PutPascal(Bytes& out, const std::string& s) {
  out.push_back(static_cast<std::uint8_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

std::uint32_t ReadLe(const Bytes& b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

struct MenuItem {
  std::uint16_t flags = 0;
  std::uint16_t id = 0;
  std::string text;
  std::vector<MenuItem> items;
};

void PutMenuItems(Bytes& out, const std::vector<MenuItem>& items) {
  PutU16(out, static_cast<std::uint32_t>(items.size()));
  for (const MenuItem& m : items) {
    PutU16(out, m.flags);
    PutU16(out, m.id);
    PutSz(out, m.text);
    if (m.flags & win32::MF_POPUP) PutMenuItems(out, m.items);
  }
}

class Parser {
 public:
  Parser(Lexer& lex, ResourceSet& set, fs::path scriptDir, const std::vector<fs::path>& includeDirs)
      : lex_(lex), set_(set), scriptDir_(std::move(scriptDir)), includeDirs_(includeDirs) {}

  void Run() {
    while (lex_.Peek().kind != TokenKind::End) Statement();
  }

 private:
  // ---- tokens ----
  [[noreturn]] void Fail(int line, const std::string& message) { lex_.Fail(line, message); }
  [[noreturn]] void Unexpected(const std::string& wanted) {
    Fail(lex_.Peek().line, "expected " + wanted + " but found " + Describe(lex_.Peek()));
  }

  Token Expect(TokenKind kind, const std::string& wanted) {
    if (lex_.Peek().kind != kind) Unexpected(wanted);
    return lex_.Next();
  }
  bool Accept(TokenKind kind) {
    if (lex_.Peek().kind != kind) return false;
    lex_.Next();
    return true;
  }
  bool PeekWord(const char* word) const {
    return lex_.Peek().kind == TokenKind::Identifier && lex_.Peek().text == word;
  }
  bool AcceptWord(const char* word) {
    if (!PeekWord(word)) return false;
    lex_.Next();
    return true;
  }
  // Commas between values may be written or left out.
  void Sep() { Accept(TokenKind::Comma); }

  std::int64_t Integer(const std::string& what, std::int64_t min, std::int64_t max) {
    Sep();
    Token t = Expect(TokenKind::Number, what);
    if (t.number < min || t.number > max)
      Fail(t.line, what + " " + std::to_string(t.number) + " is out of range " + std::to_string(min) + " to " +
                       std::to_string(max));
    return t.number;
  }
  std::int16_t Coordinate(const std::string& what) { return static_cast<std::int16_t>(Integer(what, -32768, 32767)); }
  std::string Text(const std::string& what) {
    Sep();
    return Expect(TokenKind::String, what).text;
  }
  std::string ShortText(const std::string& what, std::size_t max) {
    Sep();
    Token t = Expect(TokenKind::String, what);
    if (t.text.size() > max)
      Fail(t.line, what + " is " + std::to_string(t.text.size()) + " characters long; at most " + std::to_string(max) +
                       " are allowed");
    return t.text;
  }

  // ---- statements ----
  void Statement() {
    Token first = lex_.Next();
    if (first.kind == TokenKind::Identifier && first.text == "STRINGTABLE") {
      StringTable();
      return;
    }
    ResourceKey name;
    if (first.kind == TokenKind::Number) {
      if (first.number < 1 || first.number > 0xFFFF)
        Fail(first.line, "resource id " + std::to_string(first.number) + " is out of range 1 to 65535");
      name = NumberKey(static_cast<std::uint16_t>(first.number));
    } else if (first.kind == TokenKind::Identifier || (first.kind == TokenKind::String && !first.text.empty())) {
      name = StringKey(first.text);
    } else {
      Fail(first.line, "expected a resource (an id or a name, or STRINGTABLE) but found " + Describe(first));
    }
    line_ = first.line;

    Token type = lex_.Next();
    if (type.kind == TokenKind::String) {
      if (type.text.empty()) Fail(type.line, "a resource type name cannot be empty");
      Emit(StringKey(type.text), name, RawBody());
      return;
    }
    if (type.kind != TokenKind::Identifier)
      Fail(type.line, "expected a resource type after the resource name but found " + Describe(type));
    const std::string& k = type.text;
    if (k == "STRING") Emit(StringKey("STRING"), name, StringList());
    else if (k == "PATTERN") Emit(StringKey("PATTERN"), name, Pattern());
    else if (k == "KELVQICON") Emit(StringKey("KELVQICON"), name, MakeIconFile(IconGrid()));
    else if (k == "ICON") Emit(NumberKey(win32::kRtIcon), name, MakeIconImage(IconGrid()));
    else if (k == "CURSOR") Emit(NumberKey(win32::kRtCursor), name, Cursor());
    else if (k == "BITMAP") Emit(NumberKey(win32::kRtBitmap), name, Bitmap());
    else if (k == "METAFILE") Emit(StringKey("METAFILE"), name, Metafile());
    else if (k == "DIALOG") Emit(NumberKey(win32::kRtDialog), name, Dialog());
    else if (k == "MENU") Emit(NumberKey(win32::kRtMenu), name, Menu());
    else if (k == "ACCELERATORS") Emit(NumberKey(win32::kRtAccelerator), name, Accelerators());
    else if (k == "VERSIONINFO") Emit(StringKey("vers"), name, Version());
    else if (k == "STRINGTABLE") Fail(type.line, "STRINGTABLE takes no resource name");
    else Emit(StringKey(k), name, RawBody());
  }

  void Emit(ResourceKey type, ResourceKey name, Bytes data) {
    Resource r;
    r.type = std::move(type);
    r.name = std::move(name);
    r.data = std::move(data);
    r.file = lex_.file();
    r.line = line_;
    set_.Add(std::move(r));
  }

  void StringTable() {
    Expect(TokenKind::LeftBrace, "'{' after STRINGTABLE");
    while (!Accept(TokenKind::RightBrace)) {
      line_ = lex_.Peek().line;
      auto id = static_cast<std::uint16_t>(Integer("string id", 0, 0xFFFF));
      std::string text = Text("the string's text");
      Sep();
      Emit(NumberKey(win32::kRtString), NumberKey(id), Bytes(text.begin(), text.end()));
    }
  }

  Bytes StringList() {
    Expect(TokenKind::LeftBrace, "'{' and the strings of the list");
    Bytes out;
    std::size_t count = 0;
    PutU16(out, 0);  // count, filled in below
    while (!Accept(TokenKind::RightBrace)) {
      std::string s = ShortText("a string of the list", 255);
      Sep();
      PutPascal(out, s);
      ++count;
    }
    if (count > 32767) Fail(line_, "a string list holds at most 32767 strings");
    out[0] = static_cast<std::uint8_t>(count);
    out[1] = static_cast<std::uint8_t>(count >> 8);
    return out;
  }

  Bytes Pattern() {
    Expect(TokenKind::LeftBrace, "'{' and eight rows of eight pixels ('#' or '.')");
    Bytes out;
    while (!Accept(TokenKind::RightBrace)) {
      Sep();
      Token row = Expect(TokenKind::String, "a pattern row");
      if (out.size() == 8) Fail(row.line, "a pattern has eight rows");
      if (row.text.size() != 8) Fail(row.line, "a pattern row has eight pixels, this one has " + std::to_string(row.text.size()));
      std::uint8_t bits = 0;
      for (int x = 0; x < 8; ++x) {
        char c = row.text[x];
        if (c != '#' && c != '.') Fail(row.line, std::string("pattern pixel '") + c + "' is neither '#' (set) nor '.' (clear)");
        if (c == '#') bits |= static_cast<std::uint8_t>(0x80 >> x);
      }
      out.push_back(bits);
    }
    if (out.size() != 8) Fail(line_, "a pattern has eight rows, this one has " + std::to_string(out.size()));
    return out;
  }

  // ---- pixel grids ----
  struct Grid {
    PixelImage image;
    int hotX = 0, hotY = 0;
    bool hasHotSpot = false;
    int hotLine = 0;
  };

  enum GridFlags { kAllowMask = 1, kAllowInvert = 2, kAllowHotSpot = 4 };

  // After '{': the legend (COLOR, TRANSPARENT, INVERT, HOTSPOT lines), then the rows, then '}'.
  Grid PixelGrid(int flags, int maxWidth, int maxHeight) {
    Grid g;
    std::map<char, int> legend;
    auto key = [&](const char* what) {
      Sep();
      Token t = Expect(TokenKind::String, std::string("the one character that stands for ") + what);
      if (t.text.size() != 1) Fail(t.line, "a legend key is one character, not \"" + win32::Cp1252ToUtf8(t.text) + "\"");
      if (legend.count(t.text[0])) Fail(t.line, "legend key '" + win32::Cp1252ToUtf8(t.text) + "' is defined twice");
      return t.text[0];
    };
    while (lex_.Peek().kind == TokenKind::Identifier) {
      Token word = lex_.Next();
      if (word.text == "COLOR") {
        char c = key("a colour");
        Rgb rgb;
        rgb.r = static_cast<std::uint8_t>(Integer("red", 0, 255));
        rgb.g = static_cast<std::uint8_t>(Integer("green", 0, 255));
        rgb.b = static_cast<std::uint8_t>(Integer("blue", 0, 255));
        if (g.image.palette.size() == 256) Fail(word.line, "a palette holds at most 256 colours");
        legend[c] = static_cast<int>(g.image.palette.size());
        g.image.palette.push_back(rgb);
      } else if (word.text == "TRANSPARENT" && (flags & kAllowMask)) {
        legend[key("transparent pixels")] = PixelImage::kTransparent;
      } else if (word.text == "INVERT" && (flags & kAllowInvert)) {
        legend[key("inverting pixels")] = PixelImage::kInvert;
      } else if (word.text == "HOTSPOT" && (flags & kAllowHotSpot)) {
        g.hotX = static_cast<int>(Integer("hot spot x", 0, maxWidth - 1));
        g.hotY = static_cast<int>(Integer("hot spot y", 0, maxHeight - 1));
        g.hasHotSpot = true;
        g.hotLine = word.line;
      } else {
        Fail(word.line, "'" + word.text + "' is not a legend line here (expected COLOR" +
                            std::string(flags & kAllowMask ? ", TRANSPARENT" : "") +
                            (flags & kAllowInvert ? ", INVERT" : "") + (flags & kAllowHotSpot ? ", HOTSPOT" : "") +
                            " or the pixel rows)");
      }
      Sep();
    }
    std::vector<Token> rows;
    while (!Accept(TokenKind::RightBrace)) {
      Sep();
      rows.push_back(Expect(TokenKind::String, "a row of pixels"));
    }
    if (rows.empty()) Fail(line_, "the image has no pixel rows");
    int width = static_cast<int>(rows[0].text.size());
    if (width == 0) Fail(rows[0].line, "pixel rows cannot be empty");
    if (width > maxWidth) Fail(rows[0].line, "the image is " + std::to_string(width) + " pixels wide; at most " + std::to_string(maxWidth));
    if (static_cast<int>(rows.size()) > maxHeight)
      Fail(rows[0].line, "the image has " + std::to_string(rows.size()) + " rows; at most " + std::to_string(maxHeight));
    g.image.width = width;
    g.image.height = static_cast<int>(rows.size());
    g.image.pixels.reserve(static_cast<std::size_t>(width) * rows.size());
    for (std::size_t y = 0; y < rows.size(); ++y) {
      const Token& row = rows[y];
      if (static_cast<int>(row.text.size()) != width)
        Fail(row.line, "row " + std::to_string(y + 1) + " has " + std::to_string(row.text.size()) + " pixels; the first row has " +
                           std::to_string(width));
      for (std::size_t x = 0; x < row.text.size(); ++x) {
        auto it = legend.find(row.text[x]);
        if (it == legend.end())
          Fail(row.line, "pixel '" + win32::Cp1252ToUtf8(std::string(1, row.text[x])) + "' (row " + std::to_string(y + 1) +
                             ", column " + std::to_string(x + 1) + ") is not in the legend");
        g.image.pixels.push_back(it->second);
      }
    }
    if (g.hasHotSpot && (g.hotX >= width || g.hotY >= g.image.height)) Fail(g.hotLine, "the hot spot lies outside the image");
    return g;
  }

  PixelImage IconGrid() {
    Expect(TokenKind::LeftBrace, "'{', the legend and the pixel rows");
    Grid g = PixelGrid(kAllowMask, kMaxIconSize, kMaxIconSize);
    return g.image;
  }

  Bytes Cursor() {
    Expect(TokenKind::LeftBrace, "'{', the hot spot, the legend and the pixel rows");
    Grid g = PixelGrid(kAllowMask | kAllowInvert | kAllowHotSpot, kMaxIconSize, kMaxIconSize);
    // Cursors are black and white: the colour bit says white.
    std::vector<int> white;
    for (const Rgb& c : g.image.palette) {
      bool isWhite = c.r == 255 && c.g == 255 && c.b == 255;
      if (!isWhite && (c.r || c.g || c.b)) Fail(line_, "cursor colours must be black (0 0 0) or white (255 255 255)");
      white.push_back(isWhite ? 1 : 0);
    }
    for (int& p : g.image.pixels)
      if (p >= 0) p = white[p];
    g.image.palette = {Rgb{0, 0, 0}, Rgb{255, 255, 255}};
    return MakeCursor(g.image, g.hotX, g.hotY);
  }

  Bytes Bitmap() {
    if (AcceptWord("FILE")) {
      int line = lex_.Peek().line;
      std::string name = Text("the name of a .bmp file");
      Bytes file = ReadDataFile(name, line);
      return StripBmpFileHeader(file, name, line);
    }
    Expect(TokenKind::LeftBrace, "FILE \"name\", or '{', the legend and the pixel rows");
    Grid g = PixelGrid(0, kMaxBitmapSize, kMaxBitmapSize);
    if (g.image.palette.empty()) Fail(line_, "the bitmap's legend has no COLOR");
    return MakeDib(g.image);
  }

  Bytes Metafile() {
    if (PeekWord("FILE")) return RawBody();
    Expect(TokenKind::LeftBrace, "FILE \"name\", or '{' and a picture or hexadecimal bytes");
    if (lex_.Peek().kind == TokenKind::Identifier) {
      Grid g = PixelGrid(0, kMaxBitmapSize, kMaxBitmapSize);
      if (g.image.palette.empty()) Fail(line_, "the picture's legend has no COLOR");
      return MakeBmpFile(g.image);
    }
    return HexRest();
  }

  // The bytes of a .bmp file without its 14-byte file header (the form of RT_BITMAP).
  Bytes StripBmpFileHeader(const Bytes& file, const std::string& name, int line) {
    if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M') Fail(line, "'" + name + "' is not a .bmp file");
    std::uint32_t offBits = ReadLe(file, 10, 4);
    std::uint32_t headerSize = ReadLe(file, 14, 4);
    std::uint32_t bits = ReadLe(file, 14 + 14, 2);
    std::uint32_t compression = ReadLe(file, 14 + 16, 4);
    std::uint32_t used = ReadLe(file, 14 + 32, 4);
    if (headerSize < 40 || headerSize > file.size() - 14) Fail(line, "'" + name + "' has a damaged bitmap header");
    std::uint64_t colors = used ? used : bits <= 8 ? (1u << bits) : 0;
    std::uint64_t masks = (compression == 3 && headerSize == 40) ? 12 : 0;
    if (offBits != 14 + headerSize + masks + 4 * colors || offBits > file.size())
      Fail(line, "'" + name + "': the pixels must follow the colour table directly");
    return Bytes(file.begin() + 14, file.end());
  }

  // ---- custom types ----
  Bytes RawBody() {
    if (AcceptWord("FILE")) {
      int line = lex_.Peek().line;
      return ReadDataFile(Text("the name of a data file"), line);
    }
    Expect(TokenKind::LeftBrace, "FILE \"name\", or '{' and hexadecimal bytes in strings");
    return HexRest();
  }

  // Strings of hexadecimal bytes up to '}': pairs of digits, spaces between bytes allowed.
  Bytes HexRest() {
    Bytes out;
    while (!Accept(TokenKind::RightBrace)) {
      Sep();
      Token t = Expect(TokenKind::String, "a string of hexadecimal bytes");
      std::istringstream words(t.text);
      std::string word;
      while (words >> word) {
        if (word.size() % 2 != 0) Fail(t.line, "hexadecimal bytes are pairs of digits: '" + word + "'");
        for (std::size_t i = 0; i < word.size(); i += 2) {
          auto digit = [&](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            Fail(t.line, std::string("'") + c + "' is not a hexadecimal digit");
          };
          out.push_back(static_cast<std::uint8_t>(digit(word[i]) * 16 + digit(word[i + 1])));
        }
      }
    }
    return out;
  }

  Bytes ReadDataFile(const std::string& name, int line) {
    std::vector<fs::path> tried;
    std::vector<fs::path> bases{scriptDir_};
    bases.insert(bases.end(), includeDirs_.begin(), includeDirs_.end());
    for (const fs::path& base : bases) {
      fs::path p = base / fs::u8path(win32::Cp1252ToUtf8(name));
      std::error_code ec;
      if (!fs::is_regular_file(p, ec)) {
        tried.push_back(p);
        continue;
      }
      std::ifstream in(p, std::ios::binary);
      Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.good() && !in.eof()) Fail(line, "cannot read data file '" + p.string() + "'");
      if (data.size() > 0xFFFFFFFFu) Fail(line, "data file '" + p.string() + "' is too large");
      return data;
    }
    std::string where;
    for (const fs::path& p : tried) where += (where.empty() ? "" : ", ") + p.string();
    Fail(line, "cannot find data file '" + win32::Cp1252ToUtf8(name) + "' (looked for " + where + ")");
  }

  // ---- dialogs ----
  bool PeekStyleStart() const {
    const Token& t = lex_.Peek();
    return t.kind == TokenKind::Number || (t.kind == TokenKind::Identifier && (t.text == "NOT" || FindStyle(t.text)));
  }

  // Names and numbers joined by '|'; NOT name clears those bits from what comes before.
  std::uint32_t StyleExpression(std::uint32_t value) {
    do {
      Sep();
      bool clear = AcceptWord("NOT");
      const Token& t = lex_.Peek();
      std::uint32_t term = 0;
      if (t.kind == TokenKind::Number) {
        if (t.number < 0) Fail(t.line, "a style cannot be negative");
        term = static_cast<std::uint32_t>(t.number);
      } else if (t.kind == TokenKind::Identifier) {
        const NamedValue* s = FindStyle(t.text);
        if (!s) Fail(t.line, "unknown style name '" + t.text + "'");
        term = s->value;
      } else {
        Unexpected("a style (a name such as WS_TABSTOP, or a number)");
      }
      lex_.Next();
      value = clear ? value & ~term : value | term;
    } while (Accept(TokenKind::Bar));
    return value;
  }

  struct DialogItem {
    std::uint32_t style = 0, exStyle = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint16_t id = 0;
    std::string className, text;
  };

  struct ItemKind {
    const char* keyword;
    const char* className;
    std::uint32_t style;  // besides WS_CHILD | WS_VISIBLE
    bool hasText;
  };

  static const ItemKind* FindItemKind(const std::string& word) {
    static const ItemKind kinds[] = {
        {"LTEXT", "Static", win32::SS_LEFT | win32::WS_GROUP, true},
        {"RTEXT", "Static", win32::SS_RIGHT | win32::WS_GROUP, true},
        {"CTEXT", "Static", win32::SS_CENTER | win32::WS_GROUP, true},
        {"PUSHBUTTON", "Button", win32::BS_PUSHBUTTON | win32::WS_TABSTOP, true},
        {"DEFPUSHBUTTON", "Button", win32::BS_DEFPUSHBUTTON | win32::WS_TABSTOP, true},
        {"CHECKBOX", "Button", win32::BS_CHECKBOX | win32::WS_TABSTOP, true},
        {"AUTOCHECKBOX", "Button", win32::BS_AUTOCHECKBOX | win32::WS_TABSTOP, true},
        {"RADIOBUTTON", "Button", win32::BS_RADIOBUTTON | win32::WS_TABSTOP, true},
        {"AUTORADIOBUTTON", "Button", win32::BS_AUTORADIOBUTTON | win32::WS_TABSTOP, true},
        {"GROUPBOX", "Button", win32::BS_GROUPBOX, true},
        {"EDITTEXT", "Edit", win32::ES_LEFT | win32::WS_BORDER | win32::WS_TABSTOP, false},
        {"LISTBOX", "ListBox", win32::LBS_NOTIFY | win32::WS_BORDER, false},
        {"COMBOBOX", "ComboBox", win32::CBS_SIMPLE | win32::WS_TABSTOP, false},
        {"SCROLLBAR", "ScrollBar", win32::SBS_HORZ, false},
    };
    for (const ItemKind& k : kinds)
      if (word == k.keyword) return &k;
    return nullptr;
  }

  std::uint16_t ItemId() {
    Sep();
    const Token& t = lex_.Peek();
    // -1 is the customary id of items nobody addresses.
    if (t.kind == TokenKind::Number && t.number == -1) {
      lex_.Next();
      return 0xFFFF;
    }
    return static_cast<std::uint16_t>(Integer("item id", 0, 0xFFFF));
  }

  void ItemRectangle(DialogItem& item) {
    item.x = Coordinate("item x");
    item.y = Coordinate("item y");
    item.cx = Coordinate("item width");
    item.cy = Coordinate("item height");
  }

  DialogItem ParseItem() {
    Token word = Expect(TokenKind::Identifier, "a dialog item (CONTROL, LTEXT, PUSHBUTTON, EDITTEXT, ...) or '}'");
    const std::uint32_t base = win32::WS_CHILD | win32::WS_VISIBLE;
    DialogItem item;
    if (word.text == "CONTROL") {
      item.text = Text("the item's text");
      item.id = ItemId();
      item.className = Text("the item's class name");
      if (item.className.empty()) Fail(word.line, "an item's class name cannot be empty");
      Sep();
      item.style = StyleExpression(base);
      ItemRectangle(item);
      Sep();
      if (PeekStyleStart()) item.exStyle = StyleExpression(0);
      return item;
    }
    const ItemKind* kind = FindItemKind(word.text);
    if (!kind) Fail(word.line, "'" + word.text + "' is not a dialog item");
    item.className = kind->className;
    if (kind->hasText) item.text = Text("the item's text");
    item.id = ItemId();
    ItemRectangle(item);
    item.style = base | kind->style;
    Sep();
    if (PeekStyleStart()) {
      item.style = StyleExpression(item.style);
      Sep();
      if (PeekStyleStart()) item.exStyle = StyleExpression(0);
    }
    return item;
  }

  Bytes Dialog() {
    std::int16_t x = Coordinate("dialog x"), y = Coordinate("dialog y");
    std::int16_t cx = Coordinate("dialog width"), cy = Coordinate("dialog height");
    std::uint32_t style = win32::WS_POPUP | win32::WS_BORDER | win32::WS_SYSMENU;
    std::uint32_t exStyle = 0;
    std::string caption, className, fontName;
    std::uint16_t pointSize = 0;
    bool hasCaption = false, hasFont = false;
    while (lex_.Peek().kind == TokenKind::Identifier) {
      Token word = lex_.Next();
      if (word.text == "STYLE") {
        style = StyleExpression(0);
      } else if (word.text == "EXSTYLE") {
        exStyle = StyleExpression(0);
      } else if (word.text == "CAPTION") {
        caption = Text("the dialog's caption");
        hasCaption = true;
      } else if (word.text == "CLASS") {
        className = Text("the dialog's class name");
      } else if (word.text == "FONT") {
        pointSize = static_cast<std::uint16_t>(Integer("font size in points", 1, 0xFFFF));
        fontName = Text("the font's name");
        if (fontName.empty()) Fail(word.line, "the font's name cannot be empty");
        hasFont = true;
      } else {
        Fail(word.line, "'" + word.text + "' is not a dialog option (STYLE, EXSTYLE, CAPTION, CLASS, FONT)");
      }
    }
    if (hasCaption) style |= win32::WS_CAPTION;
    if (hasFont) style |= win32::DS_SETFONT;
    Expect(TokenKind::LeftBrace, "'{' and the dialog's items");
    std::vector<DialogItem> items;
    while (!Accept(TokenKind::RightBrace)) items.push_back(ParseItem());
    if (items.size() > 0xFFFF) Fail(line_, "too many items");

    Bytes out;
    PutU16(out, 1);  // layout version
    PutU16(out, static_cast<std::uint32_t>(items.size()));
    PutU32(out, style);
    PutU32(out, exStyle);
    for (std::int16_t v : {x, y, cx, cy}) PutU16(out, static_cast<std::uint16_t>(v));
    PutU16(out, pointSize);
    PutSz(out, className);
    PutSz(out, caption);
    PutSz(out, fontName);
    for (const DialogItem& item : items) {
      PutU32(out, item.style);
      PutU32(out, item.exStyle);
      for (std::int16_t v : {item.x, item.y, item.cx, item.cy}) PutU16(out, static_cast<std::uint16_t>(v));
      PutU16(out, item.id);
      PutSz(out, item.className);
      PutSz(out, item.text);
    }
    return out;
  }

  // ---- menus ----
  std::uint16_t MenuOptions() {
    std::uint16_t flags = 0;
    while (true) {
      Sep();
      if (AcceptWord("CHECKED")) flags |= win32::MF_CHECKED;
      else if (AcceptWord("GRAYED")) flags |= win32::MF_GRAYED;
      else if (AcceptWord("INACTIVE")) flags |= win32::MF_DISABLED;
      else if (AcceptWord("MENUBREAK")) flags |= win32::MF_MENUBREAK;
      else if (AcceptWord("MENUBARBREAK")) flags |= win32::MF_MENUBARBREAK;
      else if (AcceptWord("HELP")) flags |= win32::MF_HELP;
      else return flags;
    }
  }

  void MenuItems(std::vector<MenuItem>& items, int depth) {
    Token open = Expect(TokenKind::LeftBrace, "'{' and the menu's items");
    if (depth > kMaxMenuDepth) Fail(open.line, "pop-ups are nested too deeply");
    while (!Accept(TokenKind::RightBrace)) {
      Token word = Expect(TokenKind::Identifier, "MENUITEM, POPUP or '}'");
      MenuItem m;
      if (word.text == "MENUITEM") {
        if (AcceptWord("SEPARATOR")) {
          m.flags = win32::MF_SEPARATOR;
        } else {
          m.text = Text("the item's text");
          m.id = static_cast<std::uint16_t>(Integer("command id", 0, 0xFFFF));
          m.flags = MenuOptions();
        }
      } else if (word.text == "POPUP") {
        m.text = Text("the pop-up's title");
        m.flags = static_cast<std::uint16_t>(MenuOptions() | win32::MF_POPUP);
        MenuItems(m.items, depth + 1);
      } else {
        Fail(word.line, "'" + word.text + "' is not a menu entry (MENUITEM or POPUP)");
      }
      if (items.size() == 0xFFFF) Fail(word.line, "too many menu items");
      items.push_back(std::move(m));
    }
  }

  Bytes Menu() {
    std::vector<MenuItem> items;
    MenuItems(items, 0);
    Bytes out;
    PutU16(out, 1);  // layout version
    PutMenuItems(out, items);
    return out;
  }

  // ---- accelerators ----
  Bytes Accelerators() {
    Expect(TokenKind::LeftBrace, "'{' and the key equivalents");
    Bytes entries;
    std::size_t count = 0;
    while (!Accept(TokenKind::RightBrace)) {
      Sep();
      Token key = lex_.Next();
      std::uint8_t keyByte;
      if (key.kind == TokenKind::String) {
        if (key.text.size() != 1) Fail(key.line, "a key is one character or a number");
        keyByte = static_cast<std::uint8_t>(key.text[0]);
      } else if (key.kind == TokenKind::Number) {
        if (key.number < 0 || key.number > 255) Fail(key.line, "a key code is 0 to 255");
        keyByte = static_cast<std::uint8_t>(key.number);
      } else {
        Fail(key.line, "expected a key (\"N\" or a number) but found " + Describe(key));
      }
      auto command = static_cast<std::uint16_t>(Integer("command id", 0, 0xFFFF));
      Sep();
      std::uint8_t flags = 0;  // Ctrl
      if (AcceptWord("CTRL")) flags = 0;
      else if (AcceptWord("SHIFT")) flags = 1;
      else if (AcceptWord("ALT")) flags = 2;
      PutU16(entries, command);
      entries.push_back(keyByte);
      entries.push_back(flags);
      if (++count > 32767) Fail(key.line, "an accelerator table holds at most 32767 entries");
      Sep();
    }
    Bytes out;
    PutU16(out, static_cast<std::uint32_t>(count));
    out.insert(out.end(), entries.begin(), entries.end());
    return out;
  }

  // ---- version ----
  Bytes Version() {
    Expect(TokenKind::LeftBrace, "'{' and the version's fields");
    int major = -1, minor = 0, bug = 0, revision = 0, region = 0;
    std::uint8_t stage = 0x80;  // final
    std::string shortVersion, longVersion;
    while (!Accept(TokenKind::RightBrace)) {
      Token word = Expect(TokenKind::Identifier, "a version field (VERSION, STAGE, REVISION, REGION, SHORTVERSION, LONGVERSION)");
      if (word.text == "VERSION") {
        major = static_cast<int>(Integer("major version", 0, 255));
        minor = static_cast<int>(Integer("minor version", 0, 15));
        bug = static_cast<int>(Integer("bug-fix version", 0, 15));
      } else if (word.text == "STAGE") {
        Sep();
        if (AcceptWord("DEVELOPMENT")) stage = 0x20;
        else if (AcceptWord("ALPHA")) stage = 0x40;
        else if (AcceptWord("BETA")) stage = 0x60;
        else if (AcceptWord("FINAL")) stage = 0x80;
        else Unexpected("DEVELOPMENT, ALPHA, BETA or FINAL");
      } else if (word.text == "REVISION") {
        revision = static_cast<int>(Integer("revision", 0, 255));
      } else if (word.text == "REGION") {
        region = static_cast<int>(Integer("region code", 0, 0xFFFF));
      } else if (word.text == "SHORTVERSION") {
        shortVersion = ShortText("the short version string", 255);
      } else if (word.text == "LONGVERSION") {
        longVersion = ShortText("the long version string", 255);
      } else {
        Fail(word.line, "'" + word.text + "' is not a version field");
      }
      Sep();
    }
    if (major < 0) Fail(line_, "the version resource needs a VERSION line");
    Bytes out;
    out.push_back(static_cast<std::uint8_t>(major));
    out.push_back(static_cast<std::uint8_t>(minor << 4 | bug));
    out.push_back(stage);
    out.push_back(static_cast<std::uint8_t>(revision));
    out.push_back(static_cast<std::uint8_t>(region >> 8));  // big-endian, as the Macintosh stores it
    out.push_back(static_cast<std::uint8_t>(region));
    PutPascal(out, shortVersion);
    PutPascal(out, longVersion);
    return out;
  }

  Lexer& lex_;
  ResourceSet& set_;
  fs::path scriptDir_;
  const std::vector<fs::path>& includeDirs_;
  int line_ = 0;  // line of the statement being compiled
};

std::string CString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' || c == '-' ||
        c == '.') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

// Text safe inside a line comment (no line breaks, no continuation).
std::string CommentText(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\\') c = '?';
  return s;
}

}  // namespace

std::string ResourceKey::Upper() const {
  if (!isString) return "#" + std::to_string(id);
  std::string u = text;
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

std::string ResourceKey::Display() const { return isString ? "\"" + win32::Cp1252ToUtf8(text) + "\"" : std::to_string(id); }

bool ResourceKey::operator<(const ResourceKey& o) const {
  return std::make_tuple(isString, id, Upper()) < std::make_tuple(o.isString, o.id, o.Upper());
}

void ResourceSet::Add(Resource r) {
  for (const Resource& old : resources_) {
    if (old.type.isString == r.type.isString && old.type.Upper() == r.type.Upper() && old.name.isString == r.name.isString &&
        old.name.Upper() == r.name.Upper()) {
      throw Error(r.file, r.line,
                  "resource " + r.name.Display() + " of type " + r.type.Display() + " is already defined at " + old.Where());
    }
  }
  resources_.push_back(std::move(r));
}

std::vector<Resource> ResourceSet::Sorted() const {
  std::vector<Resource> out = resources_;
  std::stable_sort(out.begin(), out.end(), [](const Resource& a, const Resource& b) {
    return std::tie(a.type, a.name) < std::tie(b.type, b.name);
  });
  return out;
}

void ResourceSet::CompileText(const std::string& fileName, const std::string& text, const fs::path& scriptDir,
                              const std::vector<fs::path>& includeDirs) {
  Lexer lex(fileName, text);
  Parser parser(lex, *this, scriptDir, includeDirs);
  parser.Run();
}

void ResourceSet::CompileScript(const fs::path& script, const std::vector<fs::path>& includeDirs) {
  std::ifstream in(script, std::ios::binary);
  if (!in) throw Error(script.string(), 0, "cannot open the script");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CompileText(script.string(), text, script.parent_path(), includeDirs);
}

std::string GenerateTable(const std::vector<Resource>& resources, const std::vector<std::string>& scripts) {
  std::ostringstream out;
  out << "// Generated by kelvq_rc from";
  for (const std::string& s : scripts) out << ' ' << s;
  out << ". Do not edit.\n#include \"platform/win32/resources.h\"\n\nnamespace {\n";
  if (resources.empty()) {
    out << "}  // namespace\n";
    return out.str();
  }
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const Bytes& d = resources[i].data;
    out << "\n// type " << CommentText(resources[i].type.Display()) << ", name " << CommentText(resources[i].name.Display())
        << "\nconst unsigned char kData" << i << "[] = {";
    if (d.empty()) out << "0";
    for (std::size_t k = 0; k < d.size(); ++k) {
      if (k % 16 == 0) out << "\n   ";
      out << ' ' << static_cast<unsigned>(d[k]) << ',';
    }
    out << "\n};\n";
  }
  out << "\nconst win32::ResourceEntry kEntries[] = {\n";
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const Resource& r = resources[i];
    out << "    {" << (r.type.isString ? 0 : r.type.id) << ", " << (r.type.isString ? CString(r.type.text) : "nullptr") << ", "
        << (r.name.isString ? 0 : r.name.id) << ", " << (r.name.isString ? CString(r.name.text) : "nullptr") << ", kData"
        << i << ", " << r.data.size() << "},\n";
  }
  out << "};\n\n[[maybe_unused]] const bool kRegistered =\n"
         "    win32::RegisterResourceTable(kEntries, sizeof kEntries / sizeof kEntries[0]);\n\n}  // namespace\n";
  return out.str();
}

}  // namespace rc
