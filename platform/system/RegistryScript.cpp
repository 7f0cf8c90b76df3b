/*
 * Reads a text of registry edits line by line into a list of items, then carries them out through
 * the Reg* calls. Parse stops at the first bad line and touches no registry key, so a syntax error
 * changes nothing. Apply runs the items left by the last Parse in order, and value items share the
 * key opened before them. Variables are filled in during Apply, so one parsed script can be
 * applied with different ones. Items done before a failing one stay done.
 */
#include "platform/system/RegistryScript.h"

#include "platform/system/Path.h"

#include <fstream>
#include <sstream>

namespace platform {
namespace {

constexpr HRESULT kInvalidData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// Reads a line from left to right; every Read* leaves the position after what it read.
class Cursor {
 public:
  explicit Cursor(std::u16string_view text) : text_(text) {}
  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == u' ' || text_[pos_] == u'\t')) ++pos_;
  }
  // Moves past blanks as well as testing. A semicolon starts a comment here, but not inside quoted
  // text, which ReadQuoted consumes whole.
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= text_.size() || text_[pos_] == u';';
  }
  bool Take(char16_t c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool TakeWord(std::u16string_view word) {
    // Steps forward are checked against the size, so pos_ never passes the end and substr cannot
    // throw. The match is exact: "DWORD:" in capitals is not accepted.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  // The 0 at the end matches no digit, quote or sign, so callers need no length test of their own.
  char16_t Peek() const { return pos_ < text_.size() ? text_[pos_] : 0; }
  // A quoted text with \\ and \" escapes; the error explains a failure.
  bool ReadQuoted(std::u16string& out, std::string& error) {
    if (!Take(u'"')) {
      error = "expected a quoted text";
      return false;
    }
    out.clear();
    while (pos_ < text_.size()) {
      char16_t c = text_[pos_++];
      if (c == u'"') return true;
      if (c == u'\\') {
        if (pos_ >= text_.size() || (text_[pos_] != u'\\' && text_[pos_] != u'"')) {
          error = "a backslash in quoted text must be written \\\\ (or \\\" for a quote)";
          return false;
        }
        // Takes the escaped character as it stands, so an escaped quote does not end the text and
        // a doubled backslash gives one.
        c = text_[pos_++];
      }
      out += c;
    }
    error = "the quoted text has no closing quote";
    return false;
  }
  std::u16string_view Rest() const { return text_.substr(pos_); }

 private:
  std::u16string_view text_;
  size_t pos_ = 0;
};

// Gives -1 for other characters, also for the 0 that Peek returns at the end, which stops the
// digit loops.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Folding first lets the long and short names match in any case. An unknown name gives null, which
// ParseLine reports.
HKEY RootByName(std::u16string_view name) {
  std::u16string folded = FoldCase(name);
  if (folded == u"hkey_classes_root" || folded == u"hkcr") return HKEY_CLASSES_ROOT;
  if (folded == u"hkey_current_user" || folded == u"hkcu") return HKEY_CURRENT_USER;
  if (folded == u"hkey_local_machine" || folded == u"hklm") return HKEY_LOCAL_MACHINE;
  return nullptr;
}

std::string Narrow(std::u16string_view text) { return Utf16ToUtf8(text); }

}  // namespace

// ParseLine uses this as "return Fail(...), false": the comma operator drops the HRESULT and
// yields false, while the error fields keep the message and line.
HRESULT RegistryScript::Fail(int line, const std::string& message) {
  error_line_ = line;
  error_ = "line " + std::to_string(line) + ": " + message;
  return kInvalidData;
}

// Starts afresh on each call, and a bad line also drops the items gathered so far, so Apply never
// runs part of a script.
HRESULT RegistryScript::Parse(std::string_view text) {
  items_.clear();
  error_.clear();
  error_line_ = 0;
  // A UTF-8 byte order mark would otherwise count as the start of the first line and make it
  // unreadable.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::u16string all = Utf8ToUtf16(text);
  bool in_writable_key = false;
  int line_number = 0;
  size_t start = 0;
  // With <, a final newline does not produce an extra line. The line views point into all, so
  // items must keep copies of what they need.
  while (start < all.size()) {
    size_t end = all.find(u'\n', start);
    if (end == std::u16string::npos) end = all.size();
    std::u16string_view line(all.data() + start, end - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    ++line_number;
    start = end + 1;
    if (!ParseLine(line_number, line, in_writable_key)) {
      items_.clear();
      return kInvalidData;
    }
  }
  return S_OK;
}

HRESULT RegistryScript::ParseFile(const std::filesystem::path& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  if (!in) {
    error_ = "cannot read " + host_path.string();
    error_line_ = 0;
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  std::ostringstream content;
  content << in.rdbuf();
  return Parse(content.str());
}

// Handles one line and adds at most one item. in_writable_key carries over between lines and tells
// whether the latest key line opened a key, so that values may follow.
bool RegistryScript::ParseLine(int line_number, std::u16string_view line, bool& in_writable_key) {
  Cursor cursor(line);
  cursor.SkipBlanks();
  // "#" starts a comment only as the first character after blanks; a semicolon also does so after
  // a key or value.
  if (cursor.AtEnd() || cursor.Peek() == u'#') return true;

  if (cursor.Take(u'[')) {
    Item item;
    item.line = line_number;
    item.kind = cursor.Take(u'-') ? Kind::kDeleteKey : Kind::kOpenKey;
    std::u16string_view rest = cursor.Rest();
    // The path ends at the first ']', so a key name containing that character cannot be written.
    size_t close = rest.find(u']');
    if (close == std::u16string_view::npos) return Fail(line_number, "the key line has no closing ']'"), false;
    std::u16string_view path = rest.substr(0, close);
    Cursor after(rest.substr(close + 1));
    if (!after.AtEnd()) return Fail(line_number, "unexpected text after the key"), false;
    // For "HKCU\Software\X" cut is 4, which gives the root "HKCU" and the path "Software\X".
    // Without a backslash cut is npos, so the whole text is the root and the path is empty.
    size_t cut = path.find(u'\\');
    std::u16string_view root = path.substr(0, cut);
    item.root = RootByName(root);
    if (item.root == nullptr) {
      return Fail(line_number, "unknown root key \"" + Narrow(root) +
                                   "\" (expected HKEY_CLASSES_ROOT, HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE)"),
             false;
    }
    item.path = cut == std::u16string_view::npos ? u"" : std::u16string(path.substr(cut + 1));
    if (item.path.find(u"\\\\") != std::u16string::npos || (!item.path.empty() && item.path.back() == u'\\'))
      return Fail(line_number, "the key path has an empty part"), false;
    if (item.kind == Kind::kDeleteKey && item.path.empty())
      return Fail(line_number, "a root key cannot be deleted"), false;
    in_writable_key = item.kind == Kind::kOpenKey;
    items_.push_back(std::move(item));
    return true;
  }

  // Must come before the next test: in_writable_key is also false at the start, and the message
  // there would not fit.
  if (items_.empty()) return Fail(line_number, "a value must follow a key line such as [HKEY_CURRENT_USER\\Software]"), false;
  if (!in_writable_key) return Fail(line_number, "a value cannot follow a key that is being deleted"), false;

  Item item;
  item.line = line_number;
  std::string error;
  // "@" leaves the name empty, which stands for the key's unnamed value.
  if (!cursor.Take(u'@')) {
    if (cursor.Peek() != u'"') return Fail(line_number, "expected a key line, a quoted value name or @"), false;
    if (!cursor.ReadQuoted(item.name, error)) return Fail(line_number, error), false;
  }
  cursor.SkipBlanks();
  if (!cursor.Take(u'=')) return Fail(line_number, "expected '=' after the value name"), false;
  cursor.SkipBlanks();

  auto read_text = [&](DWORD type) {
    item.kind = Kind::kSetValue;
    item.type = type;
    // Texts are kept with their variables; Apply replaces these and adds the terminating zero.
    item.texts.emplace_back();
    return cursor.ReadQuoted(item.texts.back(), error);
  };
  if (cursor.Take(u'-')) {
    item.kind = Kind::kDeleteValue;
  } else if (cursor.Peek() == u'"') {
    if (!read_text(REG_SZ)) return Fail(line_number, error), false;
  } else if (cursor.TakeWord(u"expand:")) {
    if (!read_text(REG_EXPAND_SZ)) return Fail(line_number, error), false;
  } else if (cursor.TakeWord(u"dword:")) {
    item.kind = Kind::kSetValue;
    item.type = REG_DWORD;
    DWORD value = 0;
    int digits = 0;
    // "dword:1F" gives 1, then (1 << 4) | 15 = 31. A ninth digit would push the first out of the
    // 32 bits, but the count below rejects it.
    for (int d; (d = HexDigit(cursor.Peek())) >= 0; ++digits) {
      cursor.Take(cursor.Peek());
      value = (value << 4) | static_cast<DWORD>(d);
    }
    if (digits == 0 || digits > 8) return Fail(line_number, "dword: needs 1 to 8 hexadecimal digits"), false;
    // Stores the value as it lies in memory: on a little-endian host 31 becomes 1F 00 00 00.
    const BYTE* raw = reinterpret_cast<const BYTE*>(&value);
    item.bytes.assign(raw, raw + sizeof(value));
  } else if (cursor.TakeWord(u"hex:")) {
    item.kind = Kind::kSetValue;
    item.type = REG_BINARY;
    cursor.SkipBlanks();
    // "hex:0A,ff" gives the bytes 10 and 255. No digits at all is accepted as an empty value, but
    // a comma must be followed by a byte.
    while (HexDigit(cursor.Peek()) >= 0) {
      int high = HexDigit(cursor.Peek());
      cursor.Take(cursor.Peek());
      int low = HexDigit(cursor.Peek());
      if (low < 0) return Fail(line_number, "hex: needs two hexadecimal digits a byte"), false;
      cursor.Take(cursor.Peek());
      item.bytes.push_back(static_cast<BYTE>(high * 16 + low));
      cursor.SkipBlanks();
      if (!cursor.Take(u',')) break;
      cursor.SkipBlanks();
      if (HexDigit(cursor.Peek()) < 0) return Fail(line_number, "hex: expected a byte after ','"), false;
    }
  } else if (cursor.TakeWord(u"multi:")) {
    item.kind = Kind::kSetValue;
    item.type = REG_MULTI_SZ;
    cursor.SkipBlanks();
    // An empty list is accepted and leaves texts empty.
    while (cursor.Peek() == u'"') {
      item.texts.emplace_back();
      if (!cursor.ReadQuoted(item.texts.back(), error)) return Fail(line_number, error), false;
      cursor.SkipBlanks();
      if (!cursor.Take(u',')) break;
      cursor.SkipBlanks();
      if (cursor.Peek() != u'"') return Fail(line_number, "multi: expected a quoted text after ','"), false;
    }
  } else {
    return Fail(line_number, "unknown value; expected \"text\", dword:, hex:, multi:, expand: or -"), false;
  }
  if (!cursor.AtEnd()) return Fail(line_number, "unexpected text after the value"), false;
  items_.push_back(std::move(item));
  return true;
}

bool RegistryScript::Substitute(int line, const std::u16string& text, const Variables& variables,
                                std::u16string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'$') {
      out += text[i];
      continue;
    }
    // Skipping the second "$" makes "$$(Dir)" come out as the plain text "$(Dir)".
    if (i + 1 < text.size() && text[i + 1] == u'$') {
      out += u'$';
      ++i;
      continue;
    }
    size_t close = text.find(u')', i);
    if (i + 1 >= text.size() || text[i + 1] != u'(' || close == std::u16string::npos) {
      Fail(line, "'$' must start $(Name) or be written $$");
      return false;
    }
    // In "$(Dir)" with i = 0, close is 5, so the name is the 5 - 0 - 2 = 3 characters from index
    // 2.
    std::u16string name = text.substr(i + 2, close - i - 2);
    auto it = variables.find(name);
    if (it == variables.end()) {
      Fail(line, "unknown variable $(" + Narrow(name) + ")");
      return false;
    }
    out += it->second;
    // Goes on after the ')'. The inserted value is not scanned, so a "$" in it stays as it is.
    i = close;
  }
  return true;
}

HRESULT RegistryScript::Apply(const Variables& variables, Existing existing) {
  error_.clear();
  error_line_ = 0;
  HKEY current = nullptr;
  // Sets current to null, so a second call does not close the same handle again.
  auto close_current = [&] {
    if (current) RegCloseKey(current);
    current = nullptr;
  };
  for (const Item& item : items_) {
    LONG result = ERROR_SUCCESS;
    switch (item.kind) {
      case Kind::kOpenKey:
        // RegCreateKeyEx overwrites current, so the previous handle must be closed first.
        close_current();
        result = RegCreateKeyEx(item.root, item.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &current, nullptr);
        break;
      case Kind::kDeleteKey:
        close_current();
        result = RegDeleteKey(item.root, item.path.c_str());
        // A key that is already absent is the wanted state, so a script can be applied repeatedly.
        if (result == ERROR_FILE_NOT_FOUND) result = ERROR_SUCCESS;
        break;
      case Kind::kDeleteValue:
        // current is open here: Parse accepts a value only after a line that opens a key, and a
        // failed open ends Apply.
        result = RegDeleteValue(current, item.name.c_str());
        if (result == ERROR_FILE_NOT_FOUND) result = ERROR_SUCCESS;
        break;
      case Kind::kSetValue: {
        // With null outputs the query just tests for existence. Any other answer goes on to the
        // write, which reports a lasting error itself.
        if (existing == Existing::kKeep &&
            RegQueryValueEx(current, item.name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
          break;
        }
        std::vector<BYTE> data = item.bytes;
        // dword: and hex: values have their bytes ready from Parse; the other types are built from
        // texts.
        if (item.type != REG_DWORD && item.type != REG_BINARY) {
          std::u16string joined;
          for (const std::u16string& text : item.texts) {
            std::u16string value;
            if (!Substitute(item.line, text, variables, value)) {
              close_current();
              return kInvalidData;
            }
            joined += value;
            // The texts "a" and "b" of a multi: value become a 0 b 0 plus the closing 0: 5 units,
            // 10 bytes.
            joined += u'\0';
          }
          if (item.type == REG_MULTI_SZ) joined += u'\0';  // the list ends with an empty text
          const BYTE* raw = reinterpret_cast<const BYTE*>(joined.data());
          data.assign(raw, raw + joined.size() * sizeof(char16_t));
        }
        result = RegSetValueEx(current, item.name.c_str(), 0, item.type, data.data(), static_cast<DWORD>(data.size()));
        break;
      }
    }
    if (result != ERROR_SUCCESS) {
      close_current();
      Fail(item.line, "the registry refused the item (error " + std::to_string(result) + ")");
      // Returns the registry's own code, not the one from Fail, so callers can tell a refused item
      // from an unknown variable.
      return HRESULT_FROM_WIN32(result);
    }
  }
  close_current();
  return S_OK;
}

}  // namespace platform
