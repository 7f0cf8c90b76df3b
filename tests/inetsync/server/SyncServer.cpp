/*
 * Answers the form posts of the sync protocol from data held in memory. Serve turns a request body
 * into a form and, under the lock, hands it to Dispatch, which checks the account and picks the
 * method. An upload runs through Apply, which unpacks it, into Merge, which splits the text into
 * sections and replaces rows in the data file. A download runs through Modifications into
 * BuildChanges, which writes the stored rows back out as sections. The rule table kRules ties both
 * directions together: it says how Merge keys and removes rows, and in which order BuildChanges
 * lists the sections.
 */
#include "tests/inetsync/server/SyncServer.h"

#include "tests/inetsync/server/Gzip.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

namespace syncserver {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Decodes "+" to a space and "%41" to "A". A percent sign without two hex digits after it is kept
// as it stands, so std::stoi only ever sees valid hex and cannot throw.
std::string UrlDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Splits at "&" first and decodes afterwards, so an encoded "&" or "=" stays inside its value.
// "a=1&b" gives a the value 1 and b an empty one; a name given twice keeps its last value.
std::map<std::string, std::string> ParseUrlEncoded(std::string_view body) {
  std::map<std::string, std::string> form;
  size_t start = 0;
  // The start may equal the size: that last round sees an empty pair, which is skipped, and then
  // ends the loop.
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view pair = body.substr(start, end - start);
    size_t equals = pair.find('=');
    if (!pair.empty()) {
      std::string name = UrlDecode(pair.substr(0, equals));
      form[name] = equals == std::string_view::npos ? "" : UrlDecode(pair.substr(equals + 1));
    }
    start = end + 1;
  }
  return form;
}

// The value of a parameter of a header value ("...; name=value" or name="value").
std::string HeaderParameter(std::string_view header, std::string_view name) {
  // The search runs on a lower-case copy of the same length, so a position found there also fits
  // the original header, from which the value is taken with its case kept.
  std::string lower = Lower(header);
  std::string key = Lower(name) + "=";
  for (size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
    // The name must stand at the start or after a space or semicolon; otherwise a search for
    // "name" would stop inside "filename=".
    if (at > 0 && lower[at - 1] != ' ' && lower[at - 1] != ';') continue;
    std::string_view value = header.substr(at + key.size());
    if (!value.empty() && value.front() == '"') {
      value.remove_prefix(1);
      return std::string(value.substr(0, value.find('"')));
    }
    return std::string(value.substr(0, value.find(';')));
  }
  return {};
}

// A multipart/form-data body into its fields; false when it is malformed.
bool ParseMultipart(std::string_view body, const std::string& contentType, std::map<std::string, std::string>* form) {
  std::string boundary = HeaderParameter(contentType, "boundary");
  if (boundary.empty()) return false;
  std::string delimiter = "--" + boundary;
  // The body must open with the boundary line itself; text before the first boundary makes it
  // malformed.
  if (body.substr(0, delimiter.size() + 2) != delimiter + "\r\n") return false;
  size_t pos = delimiter.size() + 2;
  // The line break before a boundary belongs to the boundary, not to the content, so a field's
  // value comes out without a trailing CR LF.
  std::string next = "\r\n" + delimiter;
  while (true) {
    size_t headersEnd = body.find("\r\n\r\n", pos);
    if (headersEnd == std::string_view::npos) return false;
    std::string_view headers = body.substr(pos, headersEnd - pos);
    size_t contentStart = headersEnd + 4;
    size_t contentEnd = body.find(next, contentStart);
    if (contentEnd == std::string_view::npos) return false;
    std::string name;
    size_t lineStart = 0;
    while (lineStart < headers.size()) {
      size_t lineEnd = headers.find("\r\n", lineStart);
      if (lineEnd == std::string_view::npos) lineEnd = headers.size();
      std::string_view line = headers.substr(lineStart, lineEnd - lineStart);
      // The header name with its colon is 20 characters long. Other part headers are passed over,
      // and a part that ends up without a name fails the whole body.
      if (Lower(line.substr(0, 20)) == "content-disposition:") name = HeaderParameter(line, "name");
      lineStart = lineEnd + 2;
    }
    if (name.empty()) return false;
    (*form)[name] = std::string(body.substr(contentStart, contentEnd - contentStart));
    pos = contentEnd + next.size();
    // After a boundary, "--" closes the form and CR LF starts another part; anything else is
    // malformed.
    if (body.substr(pos, 2) == "--") return true;
    if (body.substr(pos, 2) != "\r\n") return false;
    pos += 2;
  }
}

// CR, LF and CR LF each end one line, and a line end at the very end adds no empty line.
// "a\r\n\r\nb" gives "a", "" and "b". The views point into the text, which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

// The fields of a dataset line as written (quotes kept).
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  size_t pos = 0;
  while (true) {
    size_t start = pos;
    if (pos < line.size() && line[pos] == '"') {
      ++pos;
      while (pos < line.size()) {
        // A doubled quote is a quote within the field, so both characters are passed together; a
        // single one closes the field.
        if (line[pos] == '"' && pos + 1 < line.size() && line[pos + 1] == '"') {
          pos += 2;
        } else if (line[pos] == '"') {
          ++pos;
          break;
        } else {
          ++pos;
        }
      }
    }
    pos = std::min(line.find(',', pos), line.size());
    fields.emplace_back(line.substr(start, pos - start));
    if (pos >= line.size()) break;
    ++pos;
  }
  return fields;
}

// Takes off the outer quotes and turns each doubled quote inside into one. A field not quoted at
// both ends comes back unchanged.
std::string Unquote(std::string_view field) {
  if (field.size() < 2 || field.front() != '"' || field.back() != '"') return std::string(field);
  std::string out;
  for (size_t i = 1; i + 1 < field.size(); ++i) {
    out += field[i];
    if (field[i] == '"' && field[i + 1] == '"') ++i;
  }
  return out;
}

// A value as a dataset field.
std::string Quote(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      if (c == '"' || c == '\\') out += c;
      out += c;
    }
  }
  return value.find_first_of(",\"") != std::string_view::npos ? "\"" + out + "\"" : out;
}

std::string ServiceResult(bool ok, std::string_view error = {}, std::string_view userMessage = {}) {
  return "[ServiceResult]\r\nResult,ErrorMessage,UserMessage\r\n" + std::string(ok ? "true" : "false") + "," +
         Quote(error) + "," + Quote(userMessage) + "\r\n";
}

// How the rows of a section are keyed and what they replace.
struct SectionRule {
  const char* name;
  const char* key;      // the column naming the record
  const char* partner;  // with `key` as owner: a link row
  const char* primary;  // a tombstone section: the section of the live rows
  const char* deleted;  // a live section: its tombstone section
};

// In the order an answer lists them.
constexpr SectionRule kRules[] = {
    {"places", "uid", nullptr, nullptr, "places.deleted"},
    {"placerelations", "parentplaceuid", "placeuid", nullptr, nullptr},
    {"places.deleted", "placeuid", nullptr, "places", nullptr},
    {"flags", "uid", nullptr, nullptr, "flags.deleted"},
    {"flags.deleted", "flaguid", nullptr, "flags", nullptr},
    {"todoitems", "uid", nullptr, nullptr, "todoitems.deleted"},
    {"todoitemplaces", "todoitemuid", "placeuid", nullptr, nullptr},
    {"todoitems.dependency", "taskuid", "dependencyuid", nullptr, nullptr},
    {"todoitems.deleted", "todoitemuid", nullptr, "todoitems", nullptr},
    {"config", "name", nullptr, nullptr, nullptr},
    {"todoview.manualordering.starred", "uid", nullptr, nullptr, nullptr},
};

// Expects a lower-case name, as the table is compared letter by letter. Null means a section
// without a rule: its rows are still stored and sent, but keyed by their whole content.
const SectionRule* RuleFor(const std::string& section) {
  for (const SectionRule& rule : kRules) {
    if (section == rule.name) return &rule;
  }
  return nullptr;
}

// The link sections whose rows a record owns.
std::vector<const SectionRule*> LinksOf(const std::string& primary) {
  std::vector<const SectionRule*> links;
  if (primary == "places") links.push_back(RuleFor("placerelations"));
  if (primary == "todoitems") {
    links.push_back(RuleFor("todoitemplaces"));
    links.push_back(RuleFor("todoitems.dependency"));
  }
  return links;
}

// Keeps the order of the remaining rows. The rows shift while the predicate is being called, so it
// must not refer to a row inside this section.
void EraseRows(SyncServer::Section& section, const std::function<bool(const SyncServer::Row&)>& match) {
  section.rows.erase(std::remove_if(section.rows.begin(), section.rows.end(), match), section.rows.end());
}

// Gives a field in the form used for keys: unquoted and in lower case, so that UIDs match however
// a client wrote them. A missing column gives an empty string, just like an empty field.
std::string Field(const SyncServer::Row& row, const char* column) {
  auto it = row.fields.find(column);
  return it != row.fields.end() ? Lower(Unquote(it->second)) : std::string();
}

}  // namespace

SyncServer::SyncServer() = default;
SyncServer::~SyncServer() = default;

void SyncServer::AddAccount(const std::string& login, const std::string& password) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_accounts[login] = password;
}

// Adding a UID again, in any case of letters, reuses the entry: it gets a new id, name,
// description and owner, while its rows, its stamp and the users it had stay.
int SyncServer::AddDataFile(const std::string& owner, const std::string& uid, const std::string& name,
                            const std::string& description) {
  std::lock_guard<std::mutex> lock(m_mutex);
  DataFile& file = m_files[Lower(uid)];
  file.id = m_nextFileId++;
  file.uid = uid;
  file.name = name;
  file.description = description;
  file.owner = owner;
  file.users.insert(owner);
  return file.id;
}

void SyncServer::Share(const std::string& uid, const std::string& login) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_files.find(Lower(uid));
  if (it != m_files.end()) it->second.users.insert(login);
}

void SyncServer::SetStatusText(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_statusText = text;
}

void SyncServer::SetLoginMessage(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_loginMessage = text;
}

TestHttpServer::Handler SyncServer::Handler() {
  // The handler keeps a plain pointer to this object, so the server must outlive whatever holds
  // the handler.
  return [this](const RecordedRequest& request, httplib::Response& response) { Serve(request, response); };
}

long long SyncServer::CurrentStamp(const std::string& uid) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_files.find(Lower(uid));
  return it != m_files.end() ? it->second.stamp : 0;
}

std::string SyncServer::Changes(const std::string& uid, long long newerThan) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_files.find(Lower(uid));
  // The empty session switches off the filter on the sender, so rows of every session are
  // included. An unknown file gives an empty string.
  return it != m_files.end() ? BuildChanges(it->second, newerThan, {}) : std::string();
}

std::vector<std::string> SyncServer::Calls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_calls;
}

void SyncServer::Serve(const RecordedRequest& request, httplib::Response& response) {
  if (request.method == "GET" && request.path == kStatusPath) {
    std::lock_guard<std::mutex> lock(m_mutex);
    response.set_content(m_statusText, "text/plain; charset=utf-8");
    return;
  }
  if (request.method != "POST" || request.path != kScriptPath) {
    response.status = 404;
    return;
  }
  Form form;
  std::string contentType = request.Header("Content-Type").value_or("");
  if (Lower(contentType).rfind("multipart/form-data", 0) == 0) {
    if (!ParseMultipart(request.body, contentType, &form)) {
      response.set_content(ServiceResult(false, "The form data cannot be read."), "text/plain; charset=utf-8");
      return;
    }
  } else {
    form = ParseUrlEncoded(request.body);
  }
  // Parsing needs only the request, so the lock is taken after it and held for the whole dispatch.
  // The mutex is not recursive: Dispatch and what it calls must not use the public methods that
  // lock.
  std::lock_guard<std::mutex> lock(m_mutex);
  std::string body = Dispatch(form, response);
  response.set_content(body, "text/plain; charset=utf-8");
}

std::string SyncServer::Dispatch(const Form& form, httplib::Response& response) {
  auto value = [&form](const char* name) {
    auto it = form.find(name);
    return it != form.end() ? it->second : std::string();
  };
  std::string method = value("method");
  std::string login = value("login");
  // Recorded before the password check, so refused requests show up in Calls too.
  m_calls.push_back(method + " " + login + " " + value("sessionID"));
  auto account = m_accounts.find(login);
  if (account == m_accounts.end() || account->second != value("password")) {
    return ServiceResult(false, "The login or the password is wrong.");
  }
  if (method == "login") {
    // The counter is raised first, so the first login gets session 1. The cookie's number is not
    // kept anywhere else.
    response.set_header("Set-Cookie", "VBQSession=" + std::to_string(++m_cookieCounter) + "; path=/; HttpOnly");
    return ServiceResult(true, {}, m_loginMessage);
  }
  if (method == "getuserfilelist") return FileList(login);
  if (method == "getmodifications") return Modifications(form, response);
  if (method == "applymodifications") return Apply(form);
  if (method == "releasesyncsession") return ServiceResult(true);
  return ServiceResult(false, "Unknown method \"" + method + "\".");
}

// Lists the files the login may use, in the order of their lower-case UIDs, since that is the key
// of the map. A login without files still gets the section with its column line.
std::string SyncServer::FileList(const std::string& login) {
  std::string text = ServiceResult(true) + "[DataFiles]\r\nDataFileID,Name,Description,Timestamp,Uid,IsOwner\r\n";
  for (const auto& [key, file] : m_files) {
    if (file.users.count(login) == 0) continue;
    text += std::to_string(file.id) + "," + Quote(file.name) + "," + Quote(file.description) + "," +
            std::to_string(file.stamp) + "," + file.uid + "," + (file.owner == login ? "1" : "0") + "\r\n";
  }
  return text;
}

// An unknown file and one not shared with the login both give null, so the caller answers them
// alike. The pointer leads into the map and may be used only while the lock is held.
SyncServer::DataFile* SyncServer::FindFile(const std::string& uid, const std::string& login) {
  auto it = m_files.find(Lower(uid));
  if (it == m_files.end() || it->second.users.count(login) == 0) return nullptr;
  return &it->second;
}

namespace {

// "SessionID=...\r\nformat=..." of additionalParams.
std::string Param(const std::string& additional, const char* name) {
  for (std::string_view line : SplitLines(additional)) {
    size_t equals = line.find('=');
    if (equals != std::string_view::npos && Lower(line.substr(0, equals)) == Lower(name))
      return std::string(line.substr(equals + 1));
  }
  return {};
}

bool IsGzip(const std::map<std::string, std::string>& form) {
  auto it = form.find("additionalParams");
  return it != form.end() && Lower(Param(it->second, "format")) == "gzip";
}

}  // namespace

std::string SyncServer::Modifications(const Form& form, httplib::Response&) {
  auto value = [&form](const char* name) {
    auto it = form.find(name);
    return it != form.end() ? it->second : std::string();
  };
  DataFile* file = FindFile(value("fileUID"), value("login"));
  if (file == nullptr) return ServiceResult(false, "The data file does not exist or is not yours to use.");
  long long newerThan = 0;
  try {
    // std::stoll throws for text without a leading number, including a missing field, and for a
    // number out of range; both end in the same answer.
    newerThan = std::stoll(value("newerThan"));
  } catch (const std::exception&) {
    return ServiceResult(false, "newerThan is not a number.");
  }
  std::string changes = BuildChanges(*file, newerThan, value("sessionID"));
  return ServiceResult(true) + (IsGzip(form) ? Gzip(changes) : changes);
}

// Takes no lock, so the caller must hold it. The sections with a rule come first, in table order,
// then the others in the order they were first uploaded. A section without rows to send is left
// out, column line included.
std::string SyncServer::BuildChanges(const DataFile& file, long long newerThan, const std::string& session) const {
  std::string text;
  std::vector<std::string> order;
  for (const SectionRule& rule : kRules) order.push_back(rule.name);
  for (const std::string& name : file.sectionOrder) {
    if (RuleFor(name) == nullptr) order.push_back(name);
  }
  std::string sections;
  for (const std::string& name : order) {
    auto it = file.sections.find(name);
    if (it == file.sections.end()) continue;
    const Section& section = it->second;
    std::string rows;
    for (const Row& row : section.rows) {
      // The stamp must be strictly greater: with a row stamped 100001, a client asking for newer
      // than 100000 gets it, and one asking for newer than 100001 does not.
      if (row.stamp <= newerThan || (!session.empty() && row.session == session)) continue;
      for (size_t i = 0; i < section.columns.size(); ++i) {
        if (i > 0) rows += ',';
        auto field = row.fields.find(Lower(section.columns[i]));
        // A row from an upload that lacked this column leaves the field empty, but its comma is
        // written all the same, so the fields stay under their column names.
        if (field != row.fields.end()) rows += field->second;
      }
      rows += "\r\n";
    }
    if (rows.empty()) continue;
    sections += "[" + section.name + "]\r\n";
    for (size_t i = 0; i < section.columns.size(); ++i) sections += (i > 0 ? "," : "") + section.columns[i];
    sections += "\r\n" + rows;
  }
  if (!sections.empty()) text += file.sysVersions;
  // Written even when there are no rows, so the client learns the current stamp in any case; the
  // version block before it goes out only with data.
  text += "[System]\r\nCurTimeStamp\r\n" + std::to_string(file.stamp) + "\r\n";
  return text + sections;
}

std::string SyncServer::Apply(const Form& form) {
  auto value = [&form](const char* name) {
    auto it = form.find(name);
    return it != form.end() ? it->second : std::string();
  };
  DataFile* file = FindFile(value("fileUID"), value("login"));
  if (file == nullptr) return ServiceResult(false, "The data file does not exist or is not yours to use.");
  auto data = form.find("data");
  // A missing field is an error, but an empty one sent without gzip is not: Merge finds no section
  // in it and leaves the file as it was.
  if (data == form.end()) return ServiceResult(false, "The upload has no data.");
  std::string dataset;
  if (IsGzip(form)) {
    if (!Gunzip(data->second, kMaxInflated, &dataset)) return ServiceResult(false, "The compressed data is damaged.");
  } else {
    dataset = data->second;
  }
  std::string error;
  if (!Merge(*file, dataset, value("sessionID"), &error)) return ServiceResult(false, error);
  return ServiceResult(true);
}

// Works in two passes: the text is first split into sections, then these are merged in the order
// they came. That order matters: a record's row removes the links it owns, even those merged a
// moment ago, so in an upload the link section has to follow the section of its records.
bool SyncServer::Merge(DataFile& file, const std::string& dataset, const std::string& session, std::string* error) {
  struct Incoming {
    std::string name;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
  };
  std::vector<Incoming> incoming;
  std::string sysVersions;
  for (std::string_view line : SplitLines(dataset)) {
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      incoming.push_back({std::string(line.substr(1, line.size() - 2)), {}, {}});
      continue;
    }
    if (incoming.empty()) {
      *error = "The data does not start with a section.";
      return false;
    }
    Incoming& current = incoming.back();
    // The first line after a section's name that is not blank holds its columns; the lines after
    // it are rows.
    if (current.columns.empty()) {
      current.columns = SplitFields(line);
    } else {
      current.rows.push_back(SplitFields(line));
    }
  }

  // All rows of one upload share this stamp. A new file's first upload gets 100001 and the next
  // one 100002.
  long long stamp = std::max(file.stamp, 100000LL) + 1;  // server stamps never look like a client's versions
  bool changed = false;
  for (const Incoming& in : incoming) {
    std::string name = Lower(in.name);
    // This section is kept as text and not as rows, so on its own it does not raise the file's
    // stamp.
    if (name == "sysversions") {
      sysVersions = "[" + in.name + "]\r\n";
      for (size_t i = 0; i < in.columns.size(); ++i) sysVersions += (i > 0 ? "," : "") + in.columns[i];
      sysVersions += "\r\n";
      for (const auto& row : in.rows) {
        for (size_t i = 0; i < row.size(); ++i) sysVersions += (i > 0 ? "," : "") + row[i];
        sysVersions += "\r\n";
      }
      continue;
    }
    if (in.rows.empty()) continue;
    if (file.sections.count(name) == 0) {
      file.sections[name].name = in.name;
      file.sectionOrder.push_back(name);
    }
    Section& section = file.sections[name];
    for (const std::string& column : in.columns) {
      bool known = std::any_of(section.columns.begin(), section.columns.end(),
                               [&](const std::string& c) { return Lower(c) == Lower(column); });
      // Columns are only added, never removed or moved, so a client that sends fewer of them does
      // not hide the fields of rows stored before.
      if (!known) section.columns.push_back(column);
    }
    const SectionRule* rule = RuleFor(name);
    for (const auto& fields : in.rows) {
      Row row;
      row.stamp = stamp;
      row.session = session;
      // Stops at the shorter of the two: fields beyond the last column are dropped, and columns
      // without a field stay unset.
      for (size_t i = 0; i < in.columns.size() && i < fields.size(); ++i) row.fields[Lower(in.columns[i])] = fields[i];
      if (rule == nullptr) {
        // Without a rule the whole row is its key, so sending an identical row again replaces the
        // old one, while any difference makes a second row.
        for (const std::string& field : fields) row.key += field + ",";
      } else {
        row.key = Field(row, rule->key);
        if (rule->partner != nullptr) {
          row.owner = row.key;
          // Owner a1 and partner b2 give the key "a1|b2", so an owner can have many links, but one
          // for each partner.
          row.key += "|" + Field(row, rule->partner);
        }
        if (row.key.empty()) {
          *error = "A row of [" + in.name + "] has no " + rule->key + ".";
          return false;
        }
      }
      // The newest row of a record replaces the one before.
      EraseRows(section, [&](const Row& r) { return r.key == row.key; });
      // Only records reach this step. A link row replaces just its own pair and leaves the owner's
      // other links alone.
      if (rule != nullptr && rule->partner == nullptr) {
        const std::string& uid = row.key;
        std::string live = rule->primary != nullptr ? rule->primary : name;
        // A tombstone ends the live row; a live row ends the tombstone.
        const char* other = rule->primary != nullptr ? rule->primary : rule->deleted;
        // The section is looked up by count first, because the index operator would create an
        // empty one without a name.
        if (other != nullptr && file.sections.count(other) != 0) {
          EraseRows(file.sections[other], [&](const Row& r) { return r.key == uid; });
        }
        // Either way the record's links go: a live row brings its own again.
        for (const SectionRule* link : LinksOf(live)) {
          if (file.sections.count(link->name) == 0) continue;
          EraseRows(file.sections[link->name], [&](const Row& r) {
            // With place p1 deleted, the relations it owns go, and so do those in which it is the
            // partner. With p1 merely sent again, the latter stay, because they belong to other
            // places and this row does not bring them back.
            return r.owner == uid || (rule->primary != nullptr && live == "places" && Field(r, "placeuid") == uid);
          });
        }
      }
      // The row is moved only now: the erasing above still compares against its key, which uid
      // refers to.
      section.rows.push_back(std::move(row));
      changed = true;
    }
  }
  // An upload without a version block leaves the earlier one in place.
  if (!sysVersions.empty()) file.sysVersions = sysVersions;
  if (changed) file.stamp = stamp;
  return true;
}

}  // namespace syncserver
