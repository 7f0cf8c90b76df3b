// CImporterVorbel: the import. A file of the exchange format becomes new
// records in the caller's lists; nothing is stored here.
#include "inetsync/ImporterVorbel.h"

#include "inetsync/ImporterVorbelFormat.h"
#include "model/Base64.h"
#include "model/FlagItems.h"
#include "model/NoteItem.h"
#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/base/Scanf.h"
#include "resources/include/xml_strings.rh"
#include "storage/ProgressMessages.h"

#include <algorithm>
#include <memory>

namespace {

// The version gates of the format.
constexpr double kVersionWithStartDates = 1.0;  // above it: start dates, no lead time
// Both gates are tested with a strict greater-than, so a file whose "ver" equals a gate still
// counts as the older kind. A file marked 1.05 has start dates but no flags.
constexpr double kVersionWithFlags = 1.1;       // above it: flags, stars, formats, locations

// Blank, tab, line feed and carriage return only (or nothing).
bool IsBlankNote(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    const TCHAR c = text[i];
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return false;
  }
  // Empty text also ends here, since the loop never runs. Only the four characters above count as
  // blank, so a note holding just a non-breaking space is kept.
  return true;
}

// "H:M" as a quarter index 0..95 (minutes go down to their quarter), or -1.
int ParseQuarter(const CString& text, bool* midnight) {
  int hour = -1;
  int minute = -1;
  // Both numbers must convert. Text after the minutes is not looked at, so "8:30:15" reads as
  // 8:30.
  if (swscanf(text, u"%d:%d", &hour, &minute) < 2) return -1;
  // "24:00" is refused here. The end of a day has to be written as "0:00", which the caller
  // recognises through the midnight flag.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return -1;
  *midnight = hour == 0 && minute == 0;
  // 14:50 gives 14 * 4 + 50 / 15 = 56 + 3 = 59. The flag above is needed because 0:10 also gives
  // quarter 0 without being midnight.
  return hour * 4 + minute / 15;
}

// Wraps a raw DATE and marks it valid whatever its number is; no range is checked here.
COleDateTime ValidDate(DATE value) {
  COleDateTime date(value);
  date.SetStatus(COleDateTime::valid);
  return date;
}

}  // namespace

// The order of the steps matters: tasks refer to contexts and flags by caption, so both lists must
// be filled before the first task is read. Records already added stay in the caller's lists when a
// later step fails. The provider is not checked here, but the first record that needs a version
// stamp fails without one.
HRESULT CImporterVorbel::ImportFromFile(LPCTSTR path, CTodoTree* tree, CNoteItemList* notes, CPlaceItems* places,
                                        CDataProvider* provider, CFlagItems* flags) {
  if (path == nullptr || tree == nullptr || notes == nullptr || places == nullptr || flags == nullptr) return E_POINTER;
  // Drops the reason left by an earlier import, so that a failure without a parse error does not
  // show an old text.
  m_loadErrorReason.Empty();
  CXmlDocument doc;
  if (doc.GetNode().IsNull()) return E_OUTOFMEMORY;
  PostProgressText(IDS_XML_LOADING_DOCUMENT);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  HRESULT hr = doc.Load(path, &loaded);
  // A load can fail in two ways: through the result, handled here, or through the flag, handled
  // below with the parser's reason.
  if (FAILED(hr)) return hr;
  // A file that does not load is a failure the user is told about, not an
  // empty import.
  if (loaded != VARIANT_TRUE) {
    m_loadErrorReason = doc.GetParseError().reason;
    // The parser's code is returned only if it is itself a failure; otherwise E_FAIL keeps the
    // caller from taking the import for a success.
    return FAILED(doc.GetParseError().errorCode) ? doc.GetParseError().errorCode : E_FAIL;
  }

  // A missing root or "ver", or one that does not convert, reads as 1.0.
  m_fileVersion = 0.0;
  CXmlNode root;
  if (doc.GetNode().SelectSingleNode(u"/Quendrix-xml", &root) == S_OK) {
    BOOL missing = TRUE;
    double version = 0.0;
    if (SUCCEEDED(ReadAttributeDouble(root, u"ver", &version, &missing)) && !missing) m_fileVersion = version;
  }
  // Lower numbers are raised too, so 0.9 also ends as 1.0. Such a file is read with lead times and
  // without flags.
  if (m_fileVersion < 1.0) m_fileVersion = 1.0;

  PostProgressText(IDS_XML_IMPORTING_CONTEXTS);
  CXmlNodeList nodes;
  hr = doc.GetNode().SelectNodes(u"/Quendrix-xml/PlacesList/TaskPlace", &nodes);
  if (SUCCEEDED(hr)) hr = ReadPlaces(nodes, places, notes, provider);

  if (SUCCEEDED(hr) && m_fileVersion > kVersionWithFlags) {
    PostProgressText(IDS_XML_IMPORTING_FLAGS);
    hr = doc.GetNode().SelectNodes(u"/Quendrix-xml/Flags/Flag", &nodes);
    if (SUCCEEDED(hr)) hr = ReadFlags(nodes, flags, provider);
  }

  // This pass only sizes the progress bar, so it is skipped when there is no progress window.
  // "//TaskNode" finds tasks at every depth, unlike the query below, which takes the top level and
  // replaces the contents of nodes.
  if (SUCCEEDED(hr) && m_hProgressWnd != nullptr) {
    PostProgressText(IDS_XML_LOADING_TASKS);
    hr = doc.GetNode().SelectNodes(u"//TaskNode", &nodes);
    if (SUCCEEDED(hr) && nodes.GetLength() == 0) {
      PostProgressMessage(m_hProgressWnd, WM_PROGRESS_SHOWBAR, 0, 0);
    } else if (SUCCEEDED(hr)) {
      PostProgressPos(0);
      PostProgressRange(0, nodes.GetLength());
    }
  }

  if (SUCCEEDED(hr)) hr = doc.GetNode().SelectNodes(u"/Quendrix-xml/TaskTree/TaskNode", &nodes);
  // One counter runs through the whole recursion, so the progress position counts tasks of all
  // levels and fits the range set from "//TaskNode".
  LONG count = 0;
  if (SUCCEEDED(hr)) hr = ReadTaskNodes(nodes, tree, nullptr, notes, places, &count, provider, flags);

  // A whole-outline export wraps the top level into one task without a
  // caption: its subtasks are the top level.
  if (SUCCEEDED(hr) && tree->GetCount() == 1 && tree->GetAt(0)->IsCaptionEmpty()) Unwrap(tree, notes);
  return hr;
}

void CImporterVorbel::Unwrap(CTodoTree* tree, CNoteItemList* notes) {
  // Ownership of the container is taken before it leaves the tree, so it is freed when this method
  // ends, whichever branches run.
  std::unique_ptr<CTodoItem> container(tree->GetAt(0));
  tree->Remove(container.get());
  // What it took for itself goes with it: its context links, and its note,
  // the notes read after which move up by one.
  while (container->GetPlaceCount() > 0) {
    // Links are taken from the end, and each is deleted at the end of its pass, after it has been
    // taken out of the task.
    const std::unique_ptr<CTodoItemPlace> link(container->GetPlace(container->GetPlaceCount() - 1));
    container->RemovePlace(link.get());
  }
  // A note ID is the 1-based position in the list, so ID 4 is the element at index 3. The range
  // check leaves out a task without a note.
  LONG noteID = container->GetNoteID();
  if (noteID >= 1 && noteID <= static_cast<LONG>(notes->size())) {
    const auto at = std::next(notes->begin(), noteID - 1);
    const std::unique_ptr<CNoteItem> note(*at);
    notes->erase(at);
    // Clears the ID before the traversal, so the container itself can't match the comparison
    // there.
    container->SetNoteID(-1);
    // With note 4 removed, subtasks holding notes 5 and 6 get 4 and 5. Contexts need no such step:
    // their notes are read before those of the tasks, so their IDs are lower than the removed one.
    tree->TraversePreOrder(
        [](CTodoTree*, CTodoItem* task, int, void* removed) -> DWORD {
          if (task->GetNoteID() > *static_cast<LONG*>(removed)) task->SetNoteID(task->GetNoteID() - 1);
          return 0;
        },
        container.get(), &noteID);
  }
  container->SetAutoDelete(FALSE);  // its subtasks go to the tree
  for (int i = 0; i < container->GetChildCount(); ++i) {
    CTodoItem* child = container->GetChild(i);
    // Only the direct subtasks are cut loose; deeper levels keep their parents. Each parent
    // pointer must be cleared because the container is destroyed when this method returns.
    child->SetParent(nullptr);
    child->SetParentItemID(0);
    tree->Add(child);
  }
}

// --- contexts ---

HRESULT CImporterVorbel::ReadPlaces(const CXmlNodeList& nodes, CPlaceItems* places, CNoteItemList* notes,
                                    CDataProvider* provider) {
  // The nodes are walked twice. A context may include one that comes later in the file, so
  // captions can be resolved only once every context is in the list and has its ID.
  const LONG count = nodes.GetLength();
  PostProgressPos(0);
  PostProgressRange(0, count);
  for (LONG i = 0; i < count; ++i) {
    PostProgressPos(i);
    auto place = std::make_unique<CPlaceItem>();
    HRESULT hr = ReadPlace(nodes.GetItem(i), place.get(), notes, provider);
    if (FAILED(hr)) return hr;
    // IDs run -3, -6, -9 and so on, which keeps them distinct among the contexts read here. Flags
    // are numbered by the same formula, so a flag and a context can carry the same number and must
    // not be looked up in each other's list.
    place->SetID(-3 * (i + 1));
    // The list takes over the object. The release comes after the call, so the context is still
    // freed if adding it throws.
    places->Add(place.get());
    place.release();
  }

  PostProgressText(IDS_XML_IMPORTING_INCLUDES);
  PostProgressPos(0);
  PostProgressRange(0, count);
  for (LONG i = 0; i < count; ++i) {
    PostProgressPos(i);
    CXmlNodeList includes;
    HRESULT hr = nodes.GetItem(i).SelectNodes(u"Includes", &includes);
    if (FAILED(hr)) return hr;
    // Node i is matched to entry i of the list. This needs a list that was empty before the import
    // and keeps the order of adding.
    CPlaceItem* including = places->GetAt(static_cast<int>(i));
    for (LONG k = 0; k < includes.GetLength(); ++k) {
      CString caption;
      BOOL missing = TRUE;
      hr = ReadAttribute(includes.GetItem(k), u"Place", &caption, &missing);
      if (FAILED(hr)) return hr;
      if (missing) continue;
      const CPlaceItem* included = places->FindByCaption(caption, 0);
      if (included == nullptr) continue;  // an unknown context is dropped
      auto relation = std::make_unique<CPlaceRelationItem>();
      // The relation is stored with the including context: if A includes B, PlaceID is that of B
      // and ParentPlaceID that of A.
      relation->SetPlaceID(included->GetID());
      relation->SetParentPlaceID(including->GetID());
      including->AddRelation(relation.get());
      relation.release();
    }
  }
  return S_OK;
}

// Attributes are optional extras here: a bad one leaves the remaining ones at their defaults and
// the context is still imported. Failures in the open hours query, the note, the UID or the
// version stamp are returned and end the import.
HRESULT CImporterVorbel::ReadPlace(const CXmlNode& node, CPlaceItem* place, CNoteItemList* notes,
                                   CDataProvider* provider) {
  // The attributes in order; a failing read skips the rest of them only.
  [&] {
    CString caption;
    BOOL missing = TRUE;
    LONG flag = 0;
    if (FAILED(ReadAttribute(node, u"Caption", &caption, &missing))) return;
    if (!missing) place->SetCaption(caption);
    if (FAILED(ReadAttributeInt(node, u"DoNotShowInToDoFilter", &flag, &missing))) return;
    if (!missing) place->SetHideFromTodo(flag != 0);
    if (FAILED(ReadAttributeInt(node, u"DoNotShowInPlaceSelector", &flag, &missing))) return;
    if (!missing) place->SetHideFromItemProps(flag != 0);
    // Leaves the lambda only; an older file still gets its open hours and note read below.
    if (m_fileVersion <= kVersionWithFlags) return;
    double number = 0.0;
    if (FAILED(ReadAttributeDouble(node, u"Latitude", &number, &missing))) return;
    if (!missing) place->SetLatitude(number);
    if (FAILED(ReadAttributeDouble(node, u"Longitude", &number, &missing))) return;
    if (!missing) place->SetLongitude(number);
    LONG radius = 0;
    if (FAILED(ReadAttributeInt(node, u"Radius", &radius, &missing))) return;
    if (!missing) place->SetRadius(radius);
  }();

  HRESULT hr = ReadOpenHours(node, place);
  // Starts from the context's present value, because ReadNote writes the ID only when it adds a
  // note.
  LONG noteID = place->GetNoteID();
  if (SUCCEEDED(hr)) hr = ReadNote(node, notes, &noteID);
  if (SUCCEEDED(hr)) place->SetNoteID(noteID);
  if (SUCCEEDED(hr)) hr = place->GenerateUID();
  LONGLONG stamp = 0;
  if (SUCCEEDED(hr)) hr = GetVersionStamp(provider, &stamp);
  if (SUCCEEDED(hr)) place->SetVer(stamp);
  return hr;
}

HRESULT CImporterVorbel::ReadOpenHours(const CXmlNode& node, CPlaceItem* place) {
  CXmlNode closed;
  // "AlwaysClosed" takes precedence: when it is present, "Open" elements are not looked at.
  if (node.SelectSingleNode(u"AlwaysClosed", &closed) == S_OK) {
    place->SetNoOpenHours();
    return S_OK;
  }
  CXmlNodeList opens;
  HRESULT hr = node.SelectNodes(u"Open", &opens);
  if (FAILED(hr)) return hr;
  // Shared by all ranges of one context. It lets the first usable range clear the week while the
  // later ones add to it; with no usable range the context keeps its default hours.
  BOOL firstRange = TRUE;
  for (LONG i = 0; i < opens.GetLength(); ++i) {
    const CXmlNode open = opens.GetItem(i);
    CString days, start, end;
    BOOL missing = TRUE;
    // A failing read ends the list of ranges but not the import: the ranges parsed so far remain.
    if (FAILED(ReadAttribute(open, u"Days", &days, &missing))) break;
    // Shorter text can't hold one of the two-letter day names.
    if (missing || days.GetLength() < 2) continue;
    BOOL startMissing = TRUE;
    BOOL endMissing = TRUE;
    if (FAILED(ReadAttribute(open, u"StartTime", &start, &startMissing))) break;
    if (FAILED(ReadAttribute(open, u"EndTime", &end, &endMissing))) break;
    if (!startMissing && !endMissing) ParseOpenHours(place, days, start, end, &firstRange);
  }
  return S_OK;
}

void CImporterVorbel::ParseOpenHours(CPlaceItem* place, const CString& days, const CString& startTime,
                                     const CString& endTime, BOOL* firstRange) {
  bool startMidnight = false;
  bool endMidnight = false;
  const int start = ParseQuarter(startTime, &startMidnight);
  int end = ParseQuarter(endTime, &endMidnight);
  // A range with a bad time is dropped before anything is changed, so it doesn't use up the
  // clearing of the week below.
  if (start < 0 || end < 0) return;
  if (endMidnight) {
    // The comparison is exact: all seven names, in this order and with single blanks. Only then
    // does 0:00 to 0:00 take this short way, without filling the week.
    if (startMidnight && days == u"SU MO TU WE TH FR SA") {
      place->SetAllOpenHours();
      return;
    }
    // With 96 as the exclusive end, 22:00 to 0:00 covers quarters 88 to 95 of the same day and
    // nothing of the next.
    end = 96;  // the end of the day
  }
  // m_week still holds the hours of the context read before, so it is set to closed (1) once for
  // each context, at its first usable range.
  if (*firstRange) {
    place->SetNoOpenHours();
    std::fill(std::begin(m_week), std::end(m_week), 1);
    *firstRange = FALSE;
  }
  // The week has 96 quarters a day, with 0 for open and the end left out. Tuesday (day 2) 8:00 to
  // 17:30 clears entries 192 + 32 = 224 up to but not including 192 + 70 = 262.
  auto open = [this](int day, int from, int to) { std::fill(m_week + day * 96 + from, m_week + day * 96 + to, 0); };
  int position = 0;
  // Tokenize sets the position to -1 once no token is left, which ends the loop; an empty day list
  // therefore opens nothing.
  for (CString token = days.Tokenize(u" \t", position); position >= 0; token = days.Tokenize(u" \t", position)) {
    const auto name = std::find_if(std::begin(kOpenDayNames), std::end(kOpenDayNames),
                                   [&token](const char16_t* day) { return token == day; });
    if (name == std::end(kOpenDayNames)) continue;
    const int day = static_cast<int>(name - std::begin(kOpenDayNames));
    // Times in the same quarter open nothing: 8:00 to 8:10 is 32 to 32, an empty range.
    if (start <= end) {
      open(day, start, end);
    } else {
      // Past midnight: the rest of this day and the start of the next.
      open(day, start, 96);
      // The remainder takes Saturday (6) on to Sunday (0). A range from 22:00 to 2:00 opens
      // quarters 88 to 95 of the named day and 0 to 7 of the following one.
      open((day + 1) % 7, 0, end);
    }
  }
  // Handed over after every range. m_week gathers the ranges, so the last call carries them all.
  place->SetOpenHoursArray(m_week);
}

// --- flags ---

HRESULT CImporterVorbel::ReadFlags(const CXmlNodeList& nodes, CFlagItems* flags, CDataProvider* provider) {
  const LONG count = nodes.GetLength();
  PostProgressPos(0);
  PostProgressRange(0, count);
  for (LONG i = 0; i < count; ++i) {
    PostProgressPos(i);
    auto flag = std::make_unique<CFlagItem>();
    HRESULT hr = ReadFlag(nodes.GetItem(i), flag.get(), provider);
    if (FAILED(hr)) return hr;
    // Numbered like the contexts, from -3 down. ReadTodoItemFields later stores this ID in the
    // tasks that name the flag.
    flag->SetID(-3 * (i + 1));
    flags->Add(flag.get());
    flag.release();
  }
  return S_OK;
}

// Stricter than ReadPlace: a failing read of the caption, the shortcut or the icon text ends the
// import. Only an icon that does not decode is tolerated.
HRESULT CImporterVorbel::ReadFlag(const CXmlNode& node, CFlagItem* flag, CDataProvider* provider) {
  CString caption;
  BOOL missing = TRUE;
  HRESULT hr = ReadAttribute(node, u"Caption", &caption, &missing);
  if (FAILED(hr)) return hr;
  if (!missing) flag->SetCaption(caption);
  LONG shortcut = 0;
  hr = ReadAttributeInt(node, u"Shortcut", &shortcut, &missing);
  if (FAILED(hr)) return hr;
  if (!missing) flag->SetShortcut(shortcut);
  CString icon;
  hr = node.GetText(&icon);
  if (FAILED(hr)) return hr;
  if (!icon.IsEmpty()) {
    // Base64 needs four characters for three bytes, so a buffer as long as the text is large
    // enough. size goes in as the capacity and is used as the decoded length afterwards.
    std::vector<BYTE> bytes(static_cast<size_t>(icon.GetLength()), 0);
    DWORD size = static_cast<DWORD>(bytes.size());
    if (Base64Decode(icon, static_cast<DWORD>(icon.GetLength()), bytes.data(), &size) == ERROR_SUCCESS) {
      // The file holds the icon with every bit inverted, so 0x0F in the decoded data becomes 0xF0.
      // The export's encoding and this step must stay in line.
      for (DWORD i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(~bytes[i]);
      flag->SetIcon(size > 0 ? bytes.data() : nullptr, size);
    } else {
      flag->SetIcon(nullptr, 0);  // not Base64: no icon
    }
  }
  hr = flag->GenerateUID();
  LONGLONG stamp = 0;
  if (SUCCEEDED(hr)) hr = GetVersionStamp(provider, &stamp);
  if (SUCCEEDED(hr)) flag->SetVer(stamp);
  return hr;
}

// --- tasks ---

HRESULT CImporterVorbel::ReadTaskNodes(const CXmlNodeList& nodes, CTodoTree* tree, CTodoItem* parent,
                                       CNoteItemList* notes, CPlaceItems* places, LONG* count,
                                       CDataProvider* provider, CFlagItems* flags) {
  // Works depth first: a task is read and placed in the outline before its subtasks. A failure
  // deeper down ends the import but leaves the tasks already placed.
  for (LONG i = 0; i < nodes.GetLength(); ++i) {
    PostProgressPos(*count);
    ++*count;
    const CXmlNode node = nodes.GetItem(i);
    auto item = std::make_unique<CTodoItem>(parent);
    HRESULT hr = ReadTodoItem(node, item.get(), parent, notes, places, provider, flags);
    if (FAILED(hr)) return hr;  // the failed task is discarded
    // Siblings get 100, 200, 300 in file order, and the numbering starts again at 100 under each
    // parent.
    item->SetItemIndex(100 * (i + 1));
    // Kept because item is empty once ownership has moved, while the subtasks below still need
    // their parent.
    CTodoItem* added = item.get();
    if (parent != nullptr) {
      parent->AddChild(std::move(item));
    } else {
      tree->Add(item.get());
      item.release();
    }
    CXmlNodeList children;
    // The relative path finds direct subtasks only; the recursion takes care of deeper ones.
    hr = node.SelectNodes(u"TaskNode", &children);
    if (SUCCEEDED(hr)) hr = ReadTaskNodes(children, tree, added, notes, places, count, provider, flags);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CImporterVorbel::ReadTodoItem(const CXmlNode& node, CTodoItem* item, CTodoItem* parent, CNoteItemList* notes,
                                      CPlaceItems* places, CDataProvider* provider, CFlagItems* flags) {
  // The parent was fully read before the recursion came here, so its ID can be copied.
  if (parent != nullptr) item->SetParentItemID(parent->GetID());
  HRESULT hr = ReadTodoItemFields(node, item, notes, flags);
  if (SUCCEEDED(hr)) hr = ReadRecurrence(node, item);
  if (SUCCEEDED(hr)) hr = item->CreateUID();
  LONGLONG stamp = 0;
  if (SUCCEEDED(hr)) hr = GetVersionStamp(provider, &stamp);
  if (SUCCEEDED(hr)) item->SetVer(stamp);

  CXmlNodeList links;
  if (SUCCEEDED(hr)) hr = node.SelectNodes(u"Places/Place", &links);
  for (LONG i = 0; SUCCEEDED(hr) && i < links.GetLength(); ++i) {
    CString caption;
    hr = links.GetItem(i).GetText(&caption);
    // A failed text read also gives a null context. The continue then leads to the loop's test,
    // which stops on the failed hr.
    const CPlaceItem* place = SUCCEEDED(hr) ? places->FindByCaption(caption, 0) : nullptr;
    if (place == nullptr) continue;  // an unknown context is dropped
    auto link = std::make_unique<CTodoItemPlace>();
    link->SetTodoItemID(item->GetID());
    link->SetPlaceID(place->GetID());
    item->AddPlace(link.get());
    link.release();
  }

  // A task without a "Reminder" leaves this node null. ReadReminder answers that with S_FALSE,
  // which counts as success.
  CXmlNode reminder;
  if (SUCCEEDED(hr)) hr = node.SelectSingleNode(u"Reminder", &reminder);
  if (SUCCEEDED(hr)) hr = ReadReminder(reminder, item, provider);
  if (SUCCEEDED(hr) && m_fileVersion > kVersionWithFlags) {
    CXmlNode format;
    hr = node.SelectSingleNode(u"CustomFormat", &format);
    if (hr == S_OK) hr = ReadCustomFormat(format, item, provider);
  }
  // Missing optional elements can leave S_FALSE in hr; the caller gets plain S_OK for them.
  return SUCCEEDED(hr) ? S_OK : hr;
}

// The first failing read returns at once, and the caller then discards the task and stops. The
// lambdas share hr and missing, so missing describes the latest read only and must be tested
// before the next one.
HRESULT CImporterVorbel::ReadTodoItemFields(const CXmlNode& node, CTodoItem* item, CNoteItemList* notes,
                                            CFlagItems* flags) {
  BOOL missing = TRUE;
  CString text;
  HRESULT hr = ReadAttribute(node, u"Caption", &text, &missing);
  if (FAILED(hr)) return hr;
  if (!missing) item->SetCaption(text);

  // An integer field: its setter gets the value, or the default when the
  // element is missing or (before the failure ends the task) bad.
  auto readInt = [&](LPCTSTR name, LONG defaultValue, void (CTodoItem::*set)(LONG)) {
    LONG value = defaultValue;
    hr = ReadElementInt(node, name, &value, &missing);
    (item->*set)(SUCCEEDED(hr) && !missing ? value : defaultValue);
    return hr;
  };
  // A switch: non-zero sets 1, zero 0, missing leaves the default.
  auto readSwitch = [&](LPCTSTR name, void (CTodoItem::*set)(BOOL)) {
    LONG value = 0;
    hr = ReadElementInt(node, name, &value, &missing);
    // A missing element must not call the setter, otherwise it would turn off a switch that is on
    // by default.
    if (SUCCEEDED(hr) && !missing) (item->*set)(value != 0 ? TRUE : FALSE);
    return hr;
  };
  auto readDouble = [&](LPCTSTR name, double* value) {
    hr = ReadElementDouble(node, name, value, &missing);
    return hr;
  };

  // The default for a missing "Importance" depends on the file: 100 above version 1.1, 50 up to
  // it.
  if (FAILED(readInt(u"Importance", m_fileVersion > kVersionWithFlags ? 100 : 50, &CTodoItem::SetImportance))) {
    return hr;
  }
  if (FAILED(readInt(u"Urgency", 100, &CTodoItem::SetUrgency))) return hr;
  if (FAILED(readInt(u"TheGoal", 0, &CTodoItem::SetGoalFor))) return hr;
  double number = 0.0;
  if (FAILED(readDouble(u"EstimateMin", &number))) return hr;
  // "Estimate" is a fallback, read only when "EstimateMin" is missing. The test below then tells
  // whether either of them was found.
  if (missing && FAILED(readDouble(u"Estimate", &number))) return hr;
  if (!missing) item->SetEstimateMin(number);
  if (FAILED(readDouble(u"EstimateMax", &number))) return hr;
  if (!missing) item->SetEstimateMax(number);
  if (FAILED(readInt(u"Effort", 50, &CTodoItem::SetEffort))) return hr;
  LONG satisfaction = 0;
  hr = ReadElementInt(node, u"Satisfaction", &satisfaction, &missing);
  if (FAILED(hr)) return hr;
  if (!missing) item->SetSatisfaction(satisfaction);
  if (FAILED(readInt(u"ProjectStatus", 0, &CTodoItem::SetProjectStatus))) return hr;
  if (FAILED(readSwitch(u"IsComplete", &CTodoItem::SetIsComplete))) return hr;
  if (FAILED(readSwitch(u"HideInToDo", &CTodoItem::SetHideInToDo))) return hr;
  if (FAILED(readSwitch(u"HideInToDoThisTask", &CTodoItem::SetHideInToDoThisTask))) return hr;
  if (FAILED(readSwitch(u"CompleteSubTasksInOrder", &CTodoItem::SetCompleteInOrder))) return hr;
  if (FAILED(readSwitch(u"IsProject", &CTodoItem::SetIsProject))) return hr;
  LONG scheduleType = 0;
  hr = ReadElementInt(node, u"ScheduleType", &scheduleType, &missing);
  if (FAILED(hr)) return hr;
  // The date rules below need the type in effect, so a missing element falls back to the one the
  // new task already has.
  if (missing) scheduleType = item->GetScheduleType();
  item->SetScheduleType(scheduleType);

  // Dates count only for a scheduled task, by the type this node gave.
  DATE date = 0.0;
  hr = ReadElementDate(node, u"DueDateTime", &date, &missing);
  if (FAILED(hr)) return hr;
  // A due date in a task of schedule type 0 is dropped and the field set to null.
  if (!missing && scheduleType != 0) {
    item->SetDueDateTime(ValidDate(date));
  } else {
    item->SetDueDateTimeNull();
  }
  if (m_fileVersion > kVersionWithStartDates) {
    hr = ReadElementDate(node, u"StartDateTime", &date, &missing);
    if (FAILED(hr)) return hr;
    if (!missing && scheduleType != 0) {
      item->SetStartDateTime(ValidDate(date));
    } else {
      item->SetStartDateTimeNull();
    }
  } else if (!item->IsDueDateTimeNull()) {
    // Reached only in files up to version 1.0 and only with a due date, as set just above. A
    // missing lead time becomes 1.0.
    double lead = 1.0;
    if (FAILED(readDouble(u"LeadTime", &lead))) return hr;
    item->SetLeadTime(missing ? 1.0 : lead);
  }
  hr = ReadElementDate(node, u"CompletionDateTime", &date, &missing);
  if (FAILED(hr)) return hr;
  if (!missing) {
    item->SetCompletionDateTime(ValidDate(date));
    // A completion date wins over "IsComplete": a task with 0 there and a valid date ends as
    // complete. This must stay after the switches are read, or the element would undo it.
    if (!item->IsCompletionDateTimeNull()) item->SetIsComplete(TRUE);
  }
  LONG noteID = item->GetNoteID();
  hr = ReadNote(node, notes, &noteID);
  if (FAILED(hr)) return hr;
  item->SetNoteID(noteID);

  // Older files end here, so the star and flag fields keep the values of a new task.
  if (m_fileVersion <= kVersionWithFlags) return S_OK;
  hr = ReadElementDate(node, u"StarToggleDateTime", &date, &missing);
  if (FAILED(hr)) return hr;
  if (missing) {
    item->SetStarToggleDateTimeNull();
  } else {
    item->SetStarToggleDateTime(ValidDate(date));
  }
  if (FAILED(readSwitch(u"Starred", &CTodoItem::SetStarred))) return hr;
  hr = ReadElementText(node, u"Flag", &text, &missing);
  if (FAILED(hr)) return hr;
  // An unknown flag caption is no error; the task just gets no flag ID. The lookup relies on
  // ReadFlags having filled the list.
  const CFlagItem* flag = missing ? nullptr : flags->FindByCaption(text);
  if (flag != nullptr) item->SetFlagID(flag->GetID());
  return S_OK;
}

HRESULT CImporterVorbel::ReadRecurrence(const CXmlNode& node, CTodoItem* item) {
  CXmlNode rec;
  HRESULT hr = node.SelectSingleNode(u"Recurrence", &rec);
  // No "Recurrence" element is the normal case of a task that doesn't recur and is reported as
  // success.
  if (hr != S_OK) return SUCCEEDED(hr) ? S_OK : hr;
  BOOL missing = TRUE;
  LONG value = 0;
  double number = 0.0;
  // Each attribute in order; the first failing read ends the task.
  auto readInt = [&](LPCTSTR name, auto apply) {
    // After a failure, this test turns all later calls into no-ops, so the list below needs no
    // checks of its own and the first error is the one returned.
    if (SUCCEEDED(hr)) hr = ReadAttributeInt(rec, name, &value, &missing);
    if (SUCCEEDED(hr) && !missing) apply(value);
  };
  auto readDouble = [&](LPCTSTR name, auto apply) {
    if (SUCCEEDED(hr)) hr = ReadAttributeDouble(rec, name, &number, &missing);
    if (SUCCEEDED(hr) && !missing) apply(number);
  };
  readInt(u"RecurrenceType", [&](LONG v) {
    // -1 is skipped, so the task keeps its default type.
    if (v != -1) item->SetRecType(v);
  });
  readDouble(u"PatternStartDate", [&](double v) { item->SetRecStartDate(ValidDate(v)); });
  readDouble(u"PatternEndDate", [&](double v) { item->SetRecEndDate(ValidDate(v)); });
  readInt(u"Occurrences", [&](LONG v) { item->SetRecOccurrences(v); });
  readInt(u"Interval", [&](LONG v) { item->SetRecInterval(v); });
  readInt(u"PatternInstance", [&](LONG v) { item->SetRecInstance(v); });
  readInt(u"DayOfWeekMask", [&](LONG v) { item->SetRecDOWMask(v); });
  readInt(u"DayOfMonth", [&](LONG v) { item->SetRecDayOfMonth(v); });
  readInt(u"MonthOfYear", [&](LONG v) { item->SetRecMonthOfYear(v); });
  readInt(u"UseCompletionDate", [&](LONG v) { item->SetRecUseCompletionDate(v != 0); });
  readInt(u"UncompleteSubtasks", [&](LONG v) { item->SetRecUncompleteSubtasks(v != 0); });
  readInt(u"UncompleteSubtasksIfChecked", [&](LONG v) { item->SetRecUncomplIfCompl(v != 0); });
  readInt(u"GeneratedCount", [&](LONG v) { item->SetRecGeneratedCount(v); });
  // The span is counted in days: 0.25 is six hours.
  readDouble(u"HourlyDelta", [&](double v) { item->SetRecHourDelta(COleDateTimeSpan(v)); });
  readInt(u"DoNotCreateCompletedCopy", [&](LONG v) { item->SetRecDNCCCopy(v != 0); });
  // Passed on as a number, unlike the switches above, which are reduced to true or false.
  readInt(u"RecurWhenSubtaskCompleted", [&](LONG v) { item->SetRecRecurWSC(v); });
  return hr;
}

HRESULT CImporterVorbel::ReadReminder(const CXmlNode& node, CTodoItem* item, CDataProvider* provider) {
  if (node.IsNull() || item == nullptr || provider == nullptr) return S_FALSE;
  BOOL missing = TRUE;
  double date = 0.0;
  HRESULT hr = ReadAttributeDouble(node, u"ReminderDateTime", &date, &missing);
  // Without a date above zero the task gets no reminder, and the "Alert" children are ignored as
  // well. This is not a failure.
  if (FAILED(hr) || missing || date <= 0.0) return hr;
  item->SetReminder(std::make_unique<CReminderItem>());
  CReminderItem* reminder = item->GetReminder();
  reminder->SetReminderDateTime(date);
  // The first alert defaults to the reminder's own time; "NextAlertDateTime" replaces it below
  // when present.
  reminder->SetNextAlertDateTime(date);

  // The later attributes in order; a failing read skips the rest of them.
  [&] {
    double number = 0.0;
    LONG value = 0;
    if (FAILED(ReadAttributeDouble(node, u"NextAlertDateTime", &number, &missing))) return;
    if (!missing) reminder->SetNextAlertDateTime(number);
    if (FAILED(ReadAttributeInt(node, u"IsAutoAlertEnabled", &value, &missing))) return;
    if (!missing) reminder->SetIsAutoAlertEnabled(value != 0);
    if (FAILED(ReadAttributeDouble(node, u"AutoAlertDelta", &number, &missing))) return;
    if (!missing) reminder->SetAutoAlertDelta(number);
    if (FAILED(ReadAttributeInt(node, u"LimitAutoAlertCount", &value, &missing))) return;
    if (!missing) reminder->SetLimitAutoAlertCount(value != 0);
    if (FAILED(ReadAttributeInt(node, u"MaxAutoAlertCount", &value, &missing))) return;
    if (!missing) reminder->SetMaxAutoAlertCount(value);
    if (FAILED(ReadAttributeInt(node, u"AutoAlertIndex", &value, &missing))) return;
    if (!missing) reminder->SetAutoAlertIndex(value);
    if (FAILED(ReadAttributeInt(node, u"ReminderState", &value, &missing))) return;
    if (!missing) reminder->SetReminderState(value);
  }();

  CXmlNodeList alerts;
  hr = node.SelectNodes(u"Alert", &alerts);
  if (FAILED(hr)) return hr;
  // Each alert adds its bit to the reminder's default.
  for (LONG i = 0; i < alerts.GetLength(); ++i) {
    LONG type = -1;
    // A failing read ends the alerts but keeps the reminder with those already added.
    if (FAILED(ReadAttributeInt(alerts.GetItem(i), u"AlertType", &type, &missing))) break;
    if (missing) continue;
    const auto kind = std::find_if(std::begin(kAlertKinds), std::end(kAlertKinds),
                                   [type](const AlertKind& k) { return k.type == type && k.imported; });
    if (kind == std::end(kAlertKinds)) continue;  // any other type is ignored
    // With a default of 0x1, for example, alerts of type 2 and 5 give 0x1 | 0x4 | 0x20 = 0x25.
    // Bits of the default can't be cleared by a file.
    reminder->SetAlertAction(reminder->GetAlertAction() | kind->bit);
    if (kind->attribute == nullptr) continue;
    CString text;
    if (FAILED(ReadAttribute(alerts.GetItem(i), kind->attribute, &text, &missing))) break;
    if (!missing) (reminder->*kind->setText)(text);
  }
  // Still the result of the "Alert" query: failures inside the loop or the lambda are not passed
  // on.
  return hr;
}

HRESULT CImporterVorbel::ReadCustomFormat(const CXmlNode& node, CTodoItem* item, CDataProvider* provider) {
  if (node.IsNull() || item == nullptr || provider == nullptr) return S_FALSE;
  // The format is attached before its children are read, so an empty "CustomFormat" still gives
  // the task one with default values.
  item->SetColorCoding(std::make_unique<CColorCodingItem>());
  CColorCodingItem* coding = item->GetColorCoding();
  BOOL missing = TRUE;
  CString font;
  HRESULT hr = ReadElementText(node, u"Font", &font, &missing);
  if (SUCCEEDED(hr) && !missing) coding->SetFont(font);
  // Each child on its own; the result is that of the last one.
  for (const FormatValue& format : kFormatValues) {
    LONG value = 0;
    hr = ReadElementInt(node, format.element, &value, &missing);
    // A bad or missing child leaves its value at the default and the loop goes on with the next.
    if (FAILED(hr) || missing) continue;
    // A switch of 5 is stored as 1, while a size or colour is stored as read.
    coding->SetValue(format.value, format.styleSwitch ? (value != 0 ? 1 : 0) : value);
  }
  return hr;
}

// noteID is written only when a note is added, so callers pass in the record's present ID and set
// it back unconditionally. A missing or blank note is a success without a new entry.
HRESULT CImporterVorbel::ReadNote(const CXmlNode& node, CNoteItemList* notes, LONG* noteID) {
  CString text;
  BOOL missing = TRUE;
  HRESULT hr = ReadElementText(node, u"Note", &text, &missing);
  if (FAILED(hr) || missing || IsBlankNote(text)) return hr;
  auto note = std::make_unique<CNoteItem>();
  note->SetNote(text);
  // The list holds plain pointers and owns the note from here on. The ID stored below is its
  // position counted from 1, so it must be taken after this call.
  notes->push_back(note.get());
  note.release();
  *noteID = static_cast<LONG>(notes->size());
  return S_OK;
}

HRESULT CImporterVorbel::GetVersionStamp(CDataProvider* provider, LONGLONG* stamp) {
  // Zero means not yet fetched. The first record asks the provider, and the later ones share that
  // number, also in further imports through the same object.
  if (m_versionStamp == 0) {
    if (provider == nullptr) return E_POINTER;
    HRESULT hr = provider->GetNextVersion(&m_versionStamp);
    if (FAILED(hr)) {
      // Reset in case the failing call wrote something, so that the next call asks the provider
      // again.
      m_versionStamp = 0;
      return hr;
    }
  }
  *stamp = m_versionStamp;
  return S_OK;
}
