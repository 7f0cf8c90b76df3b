// CImporterVorbel: the export. The in-memory outline, contexts and flags
// become one DOM document, saved only when every part was written.
#include "inetsync/ImporterVorbel.h"

#include "inetsync/ImporterVorbelFormat.h"
#include "model/Base64.h"
#include "model/ColorCodingItem.h"
#include "model/FlagItems.h"
#include "model/NoteItem.h"
#include "model/PlaceItems.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "resources/include/xml_strings.rh"
#include "storage/MainLog.h"

#include <algorithm>
#include <memory>

namespace {

// "HH:MM" of the start of quarter `quarter` (0..96; 96, the end of the day, is "00:00").
CString QuarterTime(int quarter) {
  static constexpr const char16_t* kMinutes[4] = {u"00", u"15", u"30", u"45"};
  CString text;
  // Quarter 37 gives hour 37 / 4 = 9 and minute index 37 % 4 = 1, so "09:15". The % 24 turns hour
  // 24 of quarter 96 into "00".
  text.Format(u"%.2i:%s", (quarter / 4) % 24, kMinutes[quarter % 4]);
  return text;
}

// The note's text when the store returns it with a result `accepted` allows.
bool ReadNoteText(CDataProvider* provider, LONG noteID, bool anySuccess, CString* text) {
  // Without a provider or a positive ID there is no note, and the callers then leave the Note
  // element out.
  if (provider == nullptr || noteID <= 0) return false;
  auto note = std::make_unique<CNoteItem>();
  const HRESULT hr = provider->GetNote(noteID, note.get());
  // Tasks pass false and need exactly S_OK; contexts pass true and also accept other success codes
  // such as S_FALSE.
  if (anySuccess ? FAILED(hr) : hr != S_OK) return false;
  *text = note->GetNote();
  return true;
}

}  // namespace

HRESULT CImporterVorbel::ExportToFile(LPCTSTR path, CDataProvider* provider, CTodoTree* tree, CTodoItem* branch,
                                      CPlaceItems* places, CFlagItems* flags) {
  // Provider, branch and flags may be null: no provider means no notes, no branch means the whole
  // outline. From here on one running result gates every step, so after the first failure the
  // remaining blocks and loops are skipped.
  if (path == nullptr || tree == nullptr || places == nullptr) return E_POINTER;
  PostProgressText(IDS_XML_CREATING_DOCUMENT);
  CXmlDocument doc;
  if (doc.GetNode().IsNull()) return E_OUTOFMEMORY;
  // The declaration is written by the document's save.
  CXmlNode root;
  HRESULT hr = AddElement(doc.GetNode(), u"Quendrix-xml", nullptr, &root);
  if (SUCCEEDED(hr)) hr = SetAttribute(root, u"ver", u"1.2");
  PostProgressText(IDS_XML_EXPORTING_TASKS);

  if (SUCCEEDED(hr) && tree->GetCount() > 0) {
    PostProgressPos(0);
    PostProgressRange(0, tree->GetItemCount(nullptr));
    CXmlNode taskTree;
    hr = AddElement(root, u"TaskTree", nullptr, &taskTree);
    // Shared by pointer through the whole recursion, so the progress position keeps rising across
    // branches instead of restarting in each subtree.
    LONG count = 0;
    if (SUCCEEDED(hr) && branch != nullptr) {
      // A single branch goes straight under TaskTree, so its own caption is kept as the top-level
      // task.
      hr = AddTodoItem(taskTree, branch, places, provider, &count, flags);
    } else if (SUCCEEDED(hr)) {
      // The whole outline goes under one TaskNode with an empty caption. The import recognises
      // this wrapper by the missing caption and hands over its subtasks as the top level, so the
      // caption must stay empty. The wrapper is not counted in the progress.
      CXmlNode container;
      hr = AddElement(taskTree, u"TaskNode", nullptr, &container);
      if (SUCCEEDED(hr)) hr = SetAttribute(container, u"Caption", u"");
      for (int i = 0; SUCCEEDED(hr) && i < tree->GetCount(); ++i) {
        hr = AddTodoItem(container, tree->GetAt(i), places, provider, &count, flags);
      }
    }
  }

  // Contexts are written in full even when only a branch is exported. Tasks refer to them by
  // caption, so the names in a task's Places have their definitions here.
  if (SUCCEEDED(hr) && places->GetCount() > 0) {
    PostProgressText(IDS_XML_EXPORTING_CONTEXTS);
    CXmlNode list;
    hr = AddElement(root, u"PlacesList", nullptr, &list);
    PostProgressPos(0);
    PostProgressRange(0, places->GetCount());
    for (int i = 0; SUCCEEDED(hr) && i < places->GetCount(); ++i) {
      hr = AddPlace(list, places, places->GetAt(i), provider);
      PostProgressPos(i);
    }
  }

  // Like the contexts, the flags are written whatever the branch; without any flag the element is
  // left out.
  if (SUCCEEDED(hr) && flags != nullptr && flags->GetCount() > 0) {
    PostProgressText(IDS_XML_EXPORTING_FLAGS);
    CXmlNode list;
    hr = AddElement(root, u"Flags", nullptr, &list);
    PostProgressPos(0);
    PostProgressRange(0, flags->GetCount());
    for (int i = 0; SUCCEEDED(hr) && i < flags->GetCount(); ++i) {
      hr = AddFlag(list, flags, flags->GetAt(i));
      PostProgressPos(i);
    }
  }

  if (FAILED(hr)) return hr;  // nothing is saved after a failure
  return doc.Save(path);
}

HRESULT CImporterVorbel::AddTodoItem(CXmlNode parent, CTodoItem* item, CPlaceItems* places, CDataProvider* provider,
                                     LONG* count, CFlagItems* flags) {
  GetLog()->Write(u"CImporterVorbel::AddTodoItem(`%s`)", static_cast<LPCTSTR>(item->GetCaption()));
  // Posted before the count goes up, so the first task reports 0. A parent is counted before its
  // subtasks.
  PostProgressPos(*count);
  ++*count;
  CXmlNode node;
  HRESULT hr = AddElement(parent, u"TaskNode", nullptr, &node);
  if (SUCCEEDED(hr)) hr = SetAttribute(node, u"Caption", item->GetCaption());
  if (SUCCEEDED(hr)) hr = AddTodoItemFields(node, item, provider, flags);
  // Type 0 is a recurrence too; only a negative type means that the task has none.
  if (SUCCEEDED(hr) && item->GetRecType() >= 0) hr = AddRecurrence(node, item);
  if (SUCCEEDED(hr) && item->GetReminder() != nullptr) hr = AddReminder(node, item);
  if (SUCCEEDED(hr) && item->GetColorCoding() != nullptr) hr = AddCustomFormat(node, item);
  if (SUCCEEDED(hr) && item->GetPlaceCount() > 0) {
    CXmlNode list;
    hr = AddElement(node, u"Places", nullptr, &list);
    for (int i = 0; SUCCEEDED(hr) && i < item->GetPlaceCount(); ++i) {
      // Links are written as captions because IDs do not survive the exchange: an import gives
      // contexts new temporary ones. A link whose context is not in the list is skipped without an
      // error, which can leave the Places element empty.
      const CPlaceItem* place = places->FindByID(item->GetPlace(i)->GetPlaceID());
      if (place != nullptr) hr = AddElementText(list, u"Place", place->GetCaption());
    }
  }
  // Subtasks become TaskNode elements inside this one, after the task's own data. The nesting of
  // the elements is what records the hierarchy; no parent ID is written.
  for (int i = 0; SUCCEEDED(hr) && i < item->GetChildCount(); ++i) {
    hr = AddTodoItem(node, item->GetChild(i), places, provider, count, flags);
  }
  return hr;
}

HRESULT CImporterVorbel::AddTodoItemFields(CXmlNode node, CTodoItem* item, CDataProvider* provider,
                                           CFlagItems* flags) {
  HRESULT hr = S_OK;
  // Runs the writer only if the condition holds and nothing has failed before, so the first error
  // is kept. The condition itself is evaluated by the caller each time, even after a failure, and
  // therefore must not rely on an earlier write having succeeded.
  auto add = [&hr](bool condition, auto write) {
    if (SUCCEEDED(hr) && condition) hr = write();
  };
  // Withholds due date, start date and lead time from an unscheduled task. The completion date
  // does not depend on it.
  const bool scheduled = !item->IsUnscheduled();
  // Values equal to the default are left out: 100 for importance and urgency, 50 for effort. A
  // missing element thus stands for that number, and changing a default here would alter the
  // meaning of files without the element.
  add(item->GetImportance() != 100, [&] { return AddElementInt(node, u"Importance", item->GetImportance()); });
  add(item->GetUrgency() != 100, [&] { return AddElementInt(node, u"Urgency", item->GetUrgency()); });
  add(item->GetEffort() != 50, [&] { return AddElementInt(node, u"Effort", item->GetEffort()); });
  // Zero or a negative estimate counts as not set and is left out.
  add(item->GetEstimateMin() > 0.0, [&] { return AddElementDouble(node, u"EstimateMin", item->GetEstimateMin(), 9); });
  add(item->GetEstimateMax() > 0.0, [&] { return AddElementDouble(node, u"EstimateMax", item->GetEstimateMax(), 9); });
  add(item->GetHideInToDo(FALSE), [&] { return AddElementBool(node, u"HideInToDo", TRUE); });
  add(item->GetHideInToDoThisTask(), [&] { return AddElementBool(node, u"HideInToDoThisTask", TRUE); });
  add(item->GetCompleteInOrder(), [&] { return AddElementBool(node, u"CompleteSubTasksInOrder", TRUE); });
  add(scheduled && !item->IsDueDateTimeNull(),
      [&] { return AddElementDate(node, u"DueDateTime", item->GetDueDateTime(FALSE)); });
  add(scheduled && !item->IsStartDateTimeNull(),
      [&] { return AddElementDate(node, u"StartDateTime", item->GetStartDateTime(FALSE)); });
  add(!item->IsCompletionDateTimeNull(),
      [&] { return AddElementDate(node, u"CompletionDateTime", item->GetCompletionDateTime()); });
  // A task marked complete without a completion date would come back open;
  // readers of every version take "IsComplete".
  add(item->GetIsComplete() && item->IsCompletionDateTimeNull(),
      [&] { return AddElementBool(node, u"IsComplete", TRUE); });
  // Only a task with both dates has a lead time to write.
  add(scheduled && !item->IsDueDateTimeNull() && !item->IsStartDateTimeNull() && item->GetLeadTime() != 1.0,
      [&] { return AddElementDouble(node, u"LeadTime", item->GetLeadTime(), 9); });
  // For this and the similar numeric fields below, 0 is the unset state, expressed by the missing
  // element.
  add(item->GetScheduleType() > 0, [&] { return AddElementInt(node, u"ScheduleType", item->GetScheduleType()); });
  add(item->GetGoalFor() > 0, [&] { return AddElementInt(node, u"TheGoal", item->GetGoalFor()); });
  add(item->GetIsProject(FALSE), [&] { return AddElementBool(node, u"IsProject", TRUE); });
  add(item->GetProjectStatus() > 0, [&] { return AddElementInt(node, u"ProjectStatus", item->GetProjectStatus()); });
  add(item->GetSatisfaction() > 0, [&] { return AddElementInt(node, u"Satisfaction", item->GetSatisfaction()); });
  CString note;
  // The condition also fetches the text: as an argument it is evaluated before the call, so the
  // note is filled by the time the writer reads it.
  add(ReadNoteText(provider, item->GetNoteID(), false, &note), [&] { return AddElementText(node, u"Note", note); });
  add(item->GetStarred(), [&] { return AddElementBool(node, u"Starred", TRUE); });
  add(!item->IsStarToggleDateTimeNull(),
      [&] { return AddElementDate(node, u"StarToggleDateTime", item->GetStarToggleDateTime()); });
  // Null when there is no flag list, no positive flag ID or no match in the list. The condition on
  // the next line then keeps the writer from dereferencing it.
  const CFlagItem* flag = flags != nullptr && item->GetFlagID() > 0 ? flags->FindByID(item->GetFlagID()) : nullptr;
  add(flag != nullptr, [&] { return AddElementText(node, u"Flag", flag->GetCaption()); });
  return hr;
}

HRESULT CImporterVorbel::AddRecurrence(CXmlNode node, CTodoItem* item) {
  CXmlNode rec;
  HRESULT hr = AddElement(node, u"Recurrence", nullptr, &rec);
  // Negative numbers are written as 0: -1 gives 0, while 5 stays 5. The day helper does the same
  // for dates and fractions. Unlike the task fields, all recurrence attributes are written,
  // including zeros.
  auto positive = [](LONG value) { return value < 1 ? 0 : value; };
  auto day = [](DATE value) { return value > 0.0 ? value : 0.0; };
  if (SUCCEEDED(hr)) hr = SetAttributeInt(rec, u"RecurrenceType", item->GetRecType());
  // No decimals: the start is a plain day number without a time of day. The end date below keeps
  // nine decimals, where one unit in the last place is less than a tenth of a millisecond.
  if (SUCCEEDED(hr)) hr = SetAttributeDouble(rec, u"PatternStartDate", day(item->GetRecStartDate()), 0);
  if (SUCCEEDED(hr)) hr = SetAttributeDouble(rec, u"PatternEndDate", day(item->GetRecEndDate()), 9);
  // Not passed through the clamp, so a negative count reaches the file as it is. The same holds
  // for the recurrence type and RecurWhenSubtaskCompleted.
  if (SUCCEEDED(hr)) hr = SetAttributeInt(rec, u"Occurrences", item->GetRecOccurrences());
  if (SUCCEEDED(hr)) hr = SetAttributeInt(rec, u"Interval", positive(item->GetRecInterval()));
  if (SUCCEEDED(hr)) hr = SetAttributeInt(rec, u"PatternInstance", positive(item->GetRecInstance()));
  if (SUCCEEDED(hr)) hr = SetAttributeInt(rec, u"DayOfWeekMask", positive(item->GetRecDOWMask()));
  if (SUCCEEDED(hr)) hr = SetAttributeInt(rec, u"DayOfMonth", positive(item->GetRecDayOfMonth()));
  if (SUCCEEDED(hr)) hr = SetAttributeInt(rec, u"MonthOfYear", positive(item->GetRecMonthOfYear()));
  if (SUCCEEDED(hr)) hr = SetAttribute(rec, u"UseCompletionDate", item->GetRecUseCompletionDate() ? u"-1" : u"0");
  if (SUCCEEDED(hr)) hr = SetAttribute(rec, u"UncompleteSubtasks", item->GetRecUncompleteSubtasks() ? u"-1" : u"0");
  if (SUCCEEDED(hr)) {
    hr = SetAttribute(rec, u"UncompleteSubtasksIfChecked", item->GetRecUncomplIfCompl() ? u"-1" : u"0");
  }
  if (SUCCEEDED(hr)) hr = SetAttributeInt(rec, u"GeneratedCount", positive(item->GetRecGeneratedCount()));
  if (SUCCEEDED(hr)) hr = SetAttributeDouble(rec, u"HourlyDelta", day(item->GetRecHourDelta()), 9);
  // The stored value is a number, not a plain boolean: 1 and above become -1, while 0 and negative
  // values become "0".
  if (SUCCEEDED(hr)) hr = SetAttribute(rec, u"DoNotCreateCompletedCopy", item->GetRecDNCCCopy() >= 1 ? u"-1" : u"0");
  if (SUCCEEDED(hr)) hr = SetAttributeInt(rec, u"RecurWhenSubtaskCompleted", item->GetRecRecurWSC());
  return hr;
}

HRESULT CImporterVorbel::AddReminder(CXmlNode node, CTodoItem* item) {
  // The caller has checked that a reminder exists; it is dereferenced here without another test.
  const CReminderItem* reminder = item->GetReminder();
  CXmlNode element;
  HRESULT hr = AddElement(node, u"Reminder", nullptr, &element);
  // Reminder times are written as OLE day numbers with a fraction, not in the calendar form that
  // AddElementDate gives the task's dates.
  if (SUCCEEDED(hr)) hr = SetAttributeDouble(element, u"ReminderDateTime", reminder->GetReminderDateTime(), 9);
  if (SUCCEEDED(hr)) hr = SetAttributeDouble(element, u"NextAlertDateTime", reminder->GetNextAlertDateTime(), 9);
  if (SUCCEEDED(hr)) hr = SetAttribute(element, u"IsAutoAlertEnabled", reminder->GetIsAutoAlertEnabled() ? u"-1" : u"0");
  if (SUCCEEDED(hr)) hr = SetAttributeDouble(element, u"AutoAlertDelta", reminder->GetAutoAlertDelta(), 9);
  if (SUCCEEDED(hr)) {
    hr = SetAttribute(element, u"LimitAutoAlertCount", reminder->GetLimitAutoAlertCount() ? u"-1" : u"0");
  }
  if (SUCCEEDED(hr)) hr = SetAttributeInt(element, u"MaxAutoAlertCount", reminder->GetMaxAutoAlertCount());
  if (SUCCEEDED(hr)) hr = SetAttributeInt(element, u"AutoAlertIndex", reminder->GetAutoAlertIndex());
  if (SUCCEEDED(hr)) hr = SetAttributeInt(element, u"ReminderState", reminder->GetReminderState());
  // The alert actions are a bit mask, written as one Alert element per set bit in the order of the
  // table. A bit without a table entry leaves no trace in the file, so a new action needs an entry
  // there.
  for (const AlertKind& kind : kAlertKinds) {
    if (FAILED(hr)) break;
    if ((reminder->GetAlertAction() & kind.bit) == 0) continue;
    CXmlNode alert;
    hr = AddElement(element, u"Alert", nullptr, &alert);
    if (SUCCEEDED(hr)) hr = SetAttributeInt(alert, u"AlertType", kind.type);
    // The text is fetched through the table's member pointer, and only for kinds that name an
    // attribute; for the others the type number is all there is.
    if (SUCCEEDED(hr) && kind.attribute != nullptr) hr = SetAttribute(alert, kind.attribute, (reminder->*kind.text)());
  }
  return hr;
}

HRESULT CImporterVorbel::AddCustomFormat(CXmlNode node, CTodoItem* item) {
  // As with the reminder, the caller guarantees that colour coding is present.
  const CColorCodingItem* coding = item->GetColorCoding();
  CXmlNode element;
  HRESULT hr = AddElement(node, u"CustomFormat", nullptr, &element);
  if (SUCCEEDED(hr) && !coding->IsFontEmpty()) hr = AddElementText(element, u"Font", coding->GetFont());
  for (const FormatValue& format : kFormatValues) {
    if (FAILED(hr)) break;
    const LONG value = coding->GetValue(format.value);
    // For a colour only -1 means unset, so other negative values are written; for the remaining
    // values any negative number means unset. A value of -2 is therefore kept for a colour and
    // dropped elsewhere, and 0 is written in both cases.
    if (format.colour ? value != -1 : value >= 0) hr = AddElementInt(element, format.element, value);
  }
  return hr;
}

HRESULT CImporterVorbel::AddPlace(CXmlNode parent, CPlaceItems* places, CPlaceItem* place, CDataProvider* provider) {
  CXmlNode node;
  HRESULT hr = AddElement(parent, u"TaskPlace", nullptr, &node);
  if (SUCCEEDED(hr)) hr = SetAttribute(node, u"Caption", place->GetCaption());
  CString note;
  // A context's note is accepted with any success code, unlike a task's. If it cannot be read, the
  // context is still exported, just without the note.
  if (SUCCEEDED(hr) && ReadNoteText(provider, place->GetNoteID(), true, &note)) {
    hr = AddElementText(node, u"Note", note);
  }
  if (SUCCEEDED(hr) && place->GetHideFromTodo()) hr = SetAttribute(node, u"DoNotShowInToDoFilter", u"-1");
  if (SUCCEEDED(hr) && place->GetHideFromItemProps()) hr = SetAttribute(node, u"DoNotShowInPlaceSelector", u"-1");
  const double latitude = place->GetLatitude();
  const double longitude = place->GetLongitude();
  // A value outside the geographic range means no position and is left out. Latitude and longitude
  // are tested separately, so one can appear without the other. Six decimals of a degree resolve
  // to about a tenth of a metre.
  if (SUCCEEDED(hr) && latitude >= -90.0 && latitude <= 90.0) hr = SetAttributeDouble(node, u"Latitude", latitude, 6);
  if (SUCCEEDED(hr) && longitude >= -180.0 && longitude <= 180.0) {
    hr = SetAttributeDouble(node, u"Longitude", longitude, 6);
  }
  // A radius of 0 is written; -1 and below count as not set.
  if (SUCCEEDED(hr) && place->GetRadius() > -1) hr = SetAttributeInt(node, u"Radius", place->GetRadius());

  if (SUCCEEDED(hr)) {
    switch (place->GetOpenHoursState()) {
      case -1:
        // The element carries neither text nor attributes; its presence alone says closed. Without
        // it, a context that is never open would look the same as one open at all times, for which
        // nothing is written.
        hr = AddElement(node, u"AlwaysClosed", nullptr, nullptr);
        break;
      case 0:
        hr = AddOpenElements(node, GetOpenRanges(place));
        break;
      default:
        break;  // open at all times: nothing written
    }
  }
  // Included contexts are written from the last relation to the first, again by caption. A
  // relation whose context is not in the list is skipped.
  for (int i = place->GetRelationCount() - 1; SUCCEEDED(hr) && i >= 0; --i) {
    const CPlaceItem* included = places->FindByID(place->GetRelationAt(i)->GetPlaceID());
    if (included == nullptr) continue;
    CXmlNode include;
    hr = AddElement(node, u"Includes", nullptr, &include);
    if (SUCCEEDED(hr)) hr = SetAttribute(include, u"Place", included->GetCaption());
  }
  return hr;
}

std::vector<OpenRange> CImporterVorbel::GetOpenRanges(const CPlaceItem* place) {
  // Overwrites the member work area, so each call discards the previous context's hours. The array
  // holds 7 days of 96 quarters, and day d starts at index d * 96.
  place->GetOpenHoursArray(m_week);
  std::vector<OpenRange> ranges;
  for (int day = 0; day < 7; ++day) {
    const int* quarters = m_week + day * 96;
    // Walks runs of equal quarters and keeps the open ones. With only quarters 36 to 47 open, the
    // closed run 0 to 35 is passed over, {day, 36, 47} is stored and the search goes on at 48.
    // Each day is scanned by itself, so opening hours across midnight become two ranges.
    for (int first = 0; first < 96;) {
      int last = first;
      while (last + 1 < 96 && quarters[last + 1] == quarters[first]) ++last;
      if (quarters[first] == 0) ranges.push_back({day, first, last});
      first = last + 1;
    }
  }
  return ranges;
}

HRESULT CImporterVorbel::AddOpenElements(CXmlNode placeNode, std::vector<OpenRange> ranges) {
  HRESULT hr = S_OK;
  // Marks ranges already merged into an earlier element, so that each range ends up in exactly one
  // Open element.
  std::vector<bool> written(ranges.size(), false);
  for (size_t i = 0; SUCCEEDED(hr) && i < ranges.size(); ++i) {
    if (written[i]) continue;
    const OpenRange& range = ranges[i];
    CString days = kOpenDayNames[range.day];
    for (size_t j = i + 1; j < ranges.size(); ++j) {
      // Days with the same hours share one element. If Monday to Friday all have the range 36 to
      // 47, the result is a single Open with five day names, StartTime "09:00" and EndTime
      // "12:00". A day with two runs appears in two elements.
      if (!written[j] && ranges[j].first == range.first && ranges[j].last == range.last) {
        days += u" ";
        days += kOpenDayNames[ranges[j].day];
        written[j] = true;
      }
    }
    CXmlNode open;
    hr = AddElement(placeNode, u"Open", nullptr, &open);
    if (SUCCEEDED(hr)) hr = SetAttribute(open, u"Days", days);
    if (SUCCEEDED(hr)) hr = SetAttribute(open, u"StartTime", QuarterTime(range.first));
    // The range's last quarter is inclusive but the written end is exclusive, hence + 1. A range
    // ending with quarter 95 gives "00:00", so a day open throughout has the same start and end
    // time, and a reader must take that end as the end of the day.
    if (SUCCEEDED(hr)) hr = SetAttribute(open, u"EndTime", QuarterTime(range.last + 1));
  }
  return hr;
}

HRESULT CImporterVorbel::AddFlag(CXmlNode parent, CFlagItems* /*flags*/, CFlagItem* flag) {
  CXmlNode node;
  HRESULT hr = AddElement(parent, u"Flag", nullptr, &node);
  if (SUCCEEDED(hr)) hr = SetAttribute(node, u"Caption", flag->GetCaption());
  // Zero or less means no shortcut, and the attribute is left out.
  if (SUCCEEDED(hr) && flag->GetShortcut() > 0) hr = SetAttributeInt(node, u"Shortcut", flag->GetShortcut());
  const DWORD length = flag->GetIconLength();
  if (SUCCEEDED(hr) && length > 0) {
    // Works on a copy, so the flag's own icon bytes stay unchanged.
    std::vector<BYTE> complemented(flag->GetIcon(), flag->GetIcon() + length);
    // Each byte is stored inverted, 0x0F as 0xF0, as part of the file format. A reader has to
    // invert again after decoding.
    for (BYTE& b : complemented) b = static_cast<BYTE>(~b);
    DWORD size = 0;
    // The first call has no output buffer and only asks for the size.
    Base64Encode(complemented.data(), length, nullptr, &size, TRUE);
    // Takes the larger of the reported size and the plain Base64 length with a terminator, so the
    // buffer suffices even if the query leaves 0. For 10 bytes the latter is 4 * (12 / 3) + 1 =
    // 17.
    std::vector<TCHAR> text(std::max<DWORD>(size, 4 * ((length + 2) / 3) + 1), 0);
    // The size goes in as the capacity for the second call, so it must be set again to the real
    // buffer length.
    size = static_cast<DWORD>(text.size());
    Base64Encode(complemented.data(), length, text.data(), &size, TRUE);
    hr = node.SetText(text.data());
  }
  return hr;
}
