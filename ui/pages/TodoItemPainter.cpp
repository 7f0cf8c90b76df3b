// The row painter's bookkeeping: row texts, state images, walking and
// selecting, find, Task Properties with Previous and Next, the row menu and
// the tree's notifications. Drawing is in TodoItemPainterDraw.cpp.
#include "ui/pages/TodoItemPainter.h"

#include "app/AppContext.h"
#include "model/TodoItem.h"
#include "platform/base/Bstr.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/Message.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/task_rows.rh"
#include "storage/DatabaseConfig.h"
#include "ui/pages/ControlGestures.h"
#include "ui/pages/DisplayHelpers.h"
#include "ui/pages/MyTreeCtrl.h"
#include "ui/pages/TaskDialogs.h"

#include <memory>
#include <new>
#include <vector>

namespace {

// The row texts of all painters go through one buffer: the tree copies a
// text at once, so one is enough.
struct SharedRowBuffer {
  // size counts TCHARs including the terminating null and is 0 whenever text is null. painters
  // counts the living painters, so the first one allocates the buffer and the last one frees it.
  std::unique_ptr<TCHAR[]> text;
  size_t size = 0;
  int painters = 0;
};
SharedRowBuffer& RowBuffer() {
  static SharedRowBuffer buffer;
  return buffer;
}
// Only a starting size: OnGetDispInfo replaces the buffer when a row text needs more.
constexpr size_t kInitialRowBuffer = 333;

// " (i: 12, v: 3456)" at the very end of a text: where it starts, or -1.
int StampStart(const CString& text) {
  // The shortest stamp, " (i: 1, v: 2)", has 13 characters, so a shorter text cannot hold one. The
  // scan then runs backwards from the closing bracket, with pos on the next character still to be
  // matched.
  const int length = text.GetLength();
  if (length < 13 || text[length - 1] != u')') return -1;
  int pos = length - 2;
  auto digits = [&](int& at) {  // an optional minus sign and at least one digit, scanning back
    int end = at;
    while (at >= 0 && text[at] >= u'0' && text[at] <= u'9') --at;
    if (at == end) return false;
    if (at >= 0 && text[at] == u'-') --at;
    return true;
  };
  // Compares word with the characters that end at `at` and moves `at` before them only on a full
  // match. The bounds test comes first because a short caption may run out of characters here.
  auto literal = [&](int& at, const char16_t* word) {
    int n = static_cast<int>(std::char_traits<char16_t>::length(word));
    if (at - n + 1 < 0) return false;
    for (int i = 0; i < n; ++i)
      if (text[at - n + 1 + i] != word[i]) return false;
    at -= n;
    return true;
  };
  // The parts are tested in reverse order, since each one moves pos further left. For "Buy (i: 12,
  // v: 3456)" pos ends at 2, the "y", so the answer is 3, the blank that opens the stamp. A
  // caption ending in "(v: 3)" fails at a literal and gives -1.
  if (!digits(pos) || !literal(pos, u", v: ") || !digits(pos) || !literal(pos, u" (i: ")) return -1;
  return pos + 1;
}

}  // namespace

// The tree pointer is only stored here. When the tree is a member of the deriving owner it is
// constructed after this base class, so the constructor must not call into it.
CTodoItemPainter::CTodoItemPainter(CMyTreeCtrl* tree, CAppContext& context) : m_pTree(tree), m_context(context) {
  SharedRowBuffer& buffer = RowBuffer();
  if (buffer.painters++ == 0) {
    buffer.text.reset(new (std::nothrow) TCHAR[kInitialRowBuffer]);
    // A failed allocation leaves size at 0, which makes the next text request in OnGetDispInfo try
    // again.
    buffer.size = buffer.text ? kInitialRowBuffer : 0;
  }
  m_nIconSize = GetItemIconSize(context);
  m_hBackgroundPen = CreatePen(PS_NULL, 0, GetSysColor(COLOR_WINDOW));
  m_hBackgroundBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  m_strUnnamed.LoadString(IDS_UNNAMED_ITEM);
  if (m_strUnnamed.IsEmpty()) m_strUnnamed = u"<unnamed item>";
}

// A tree that is a member of the deriving owner is already destroyed at this point, so cleanup
// must not go through m_pTree.
CTodoItemPainter::~CTodoItemPainter() {
  if (m_hBackgroundPen) DeleteObject(m_hBackgroundPen);
  if (m_hBackgroundBrush) DeleteObject(m_hBackgroundBrush);
  if (m_hPopupMenu) DestroyMenu(m_hPopupMenu);
  DeleteFonts();
  SharedRowBuffer& buffer = RowBuffer();
  if (--buffer.painters == 0) {
    buffer.text.reset();
    buffer.size = 0;
  }
}

// Looks the configuration up on each call, so a change of the open file takes effect at once. With
// no file open, all painters share one default object that lives until the process ends.
CDatabaseConfig& CTodoItemPainter::FileSettings() const {
  if (CDatabaseConfig* config = m_context.GetDatabaseConfig()) return *config;
  static CDatabaseConfig defaults(nullptr);
  return defaults;
}

// The box and the recurrence sign exclude each other: recurring tasks get their own check box
// image only while the sign is switched off.
BOOL CTodoItemPainter::ShowsRecurringBox() const { return !FileSettings().GetShowRecurSign(); }

// --- row text ----------------------------------------------------------------

CString CTodoItemPainter::GetRowText(const CTodoItem& task) const {
  // text stays empty unless a project name is really encoded, and line by line the later steps
  // rely on that: an empty text falls back to the caption or the unnamed label. The stamp must
  // come before the spacer, because StripCaption trims the blanks first and then expects the stamp
  // at the very end.
  CString text;
  if (m_pTree->IsItemsAreRows() && task.GetIsProject(TRUE)) {
    CDatabaseConfig& config = FileSettings();
    if (config.GetEncodeProjectName()) {
      if (CTodoItem* project = task.GetParentProject(config.GetEncodeTopLevelProject())) {
        // These strings belong to this function and are freed once the name is built.
        // SysFreeString accepts null, so an unset prefix or suffix needs no test.
        BSTR prefix = config.GetProjectPrefix();
        BSTR suffix = config.GetProjectSuffix();
        text = EncodeProjectName(prefix, suffix, project->GetCaption(), task.GetCaption(), config.GetPrefixNotation());
        SysFreeString(prefix);
        SysFreeString(suffix);
      }
    }
  }
  if (text.IsEmpty()) text = task.IsCaptionEmpty() ? m_strUnnamed : task.GetCaption();
  if (m_context.GetSettings().m_bShowTaskStamps)
    text.AppendFormat(u" (i: %i, v: %I64i)", static_cast<int>(task.GetItemIndex()), task.GetVer());
  text += m_strSpacer;
  return text;
}

BOOL CTodoItemPainter::OnGetDispInfo(NMTVDISPINFO* info) {
  // Asked for rows whose children are entered when wanted.
  if (info->item.mask & TVIF_CHILDREN) info->item.cChildren = m_pTree->HasChildRows(info->item.hItem) ? 1 : 0;
  // Without a text request the notification counts as handled only if the child count was asked
  // for and has been filled in above.
  if (!(info->item.mask & TVIF_TEXT)) return (info->item.mask & TVIF_CHILDREN) != 0;
  CTodoItem* task = m_pTree->GetItemData(static_cast<DWORD_PTR>(info->item.lParam));
  if (!task) return FALSE;
  CString text = GetRowText(*task);
  SharedRowBuffer& buffer = RowBuffer();
  // One more than the length, for the terminating null that is copied along with the text.
  const size_t needed = static_cast<size_t>(text.GetLength()) + 1;
  // The buffer only grows: a text of 400 characters needs 401 and replaces the first 333, and
  // shorter texts then reuse the larger block. The old content is not kept, as each request writes
  // its text anew.
  if (needed > buffer.size) {
    buffer.text.reset(new (std::nothrow) TCHAR[needed]);
    buffer.size = buffer.text ? needed : 0;
  }
  if (!buffer.text) return TRUE;  // no room: the row shows no text
  std::copy_n(text.GetString(), needed, buffer.text.get());
  // The pointer stays good only until the next row text is requested by any painter, since that
  // overwrites or replaces the buffer.
  info->item.pszText = buffer.text.get();
  info->item.cchTextMax = static_cast<int>(needed - 1);
  return TRUE;
}

CString CTodoItemPainter::StripCaption(LPCTSTR text, BOOL stampsShown) {
  CString caption = text ? text : u"";
  // The trim removes the spacer that GetRowText appended, and must come first because StampStart
  // looks for the closing bracket as the last character. Blanks typed at the end of a caption go
  // with it.
  caption.TrimRight(u' ');
  // With stamps hidden, a caption that happens to end like a stamp is the user's own text and is
  // kept whole.
  if (stampsShown) {
    int start = StampStart(caption);
    if (start >= 0) caption = caption.Left(start);
  }
  return caption;
}

void CTodoItemPainter::PrepareLabelEdit(CEdit* edit) {
  if (!edit || !edit->GetSafeHwnd()) return;
  CString text;
  edit->GetWindowText(text);
  // The box opens with the whole row text, spacer and stamp included, so it is replaced before the
  // user can edit it. Selecting comes afterwards, because setting the text resets the selection.
  edit->SetWindowText(StripCaption(text, m_context.GetSettings().m_bShowTaskStamps));
  edit->SendMessage(EM_SETSEL, 0, -1);
  if (!m_context.GetSettings().m_bDisableSIP) SipShowIM(SIPF_ON);
}

void CTodoItemPainter::EndLabelEdit() {
  if (m_pTree->GetSafeHwnd() && m_pTree->GetEditControl()) m_pTree->EndEditLabelNow(FALSE);
}

// --- walking -----------------------------------------------------------------

CTodoItem* CTodoItemPainter::GetEntryTask(HTREEITEM entry) const {
  return entry ? m_pTree->GetItemTask(entry) : nullptr;
}

// Walks without recursion, so deep trees cost heap and not call stack. Entry handles wait in
// pending while the visitor runs, so a visitor must not delete entries that are still to come.
void CTodoItemPainter::WalkTree(const TreeVisitor& visitor, HTREEITEM start, BOOL enterPending) const {
  if (!m_pTree->GetSafeHwnd()) return;
  // Entries still to visit after a subtree: (next sibling, its depth).
  std::vector<std::pair<HTREEITEM, int>> pending;
  HTREEITEM entry = start ? start : m_pTree->GetRootItem();
  int depth = 0;
  while (entry) {
    HTREEITEM next = nullptr;
    // On TRUE, next stays null, which drops both the children and the later siblings. The walk
    // then resumes at the most recently stored ancestor's sibling, or ends.
    if (!visitor(entry, depth)) {
      // Must precede GetChildItem below, or children not entered yet would be missed.
      if (enterPending) m_pTree->EnterPendingChildren(entry);
      // The siblings of a given start lie outside its subtree, so they are left out at depth 0.
      HTREEITEM sibling = start && depth == 0 ? nullptr : m_pTree->GetNextSiblingItem(entry);
      if (HTREEITEM child = m_pTree->GetChildItem(entry)) {
        // For A with child A1, followed by B: at A the pair (B, 0) is stored and the walk goes to
        // A1 at depth 1. A1 has nothing after it, so B is taken back together with depth 0.
        if (sibling) pending.emplace_back(sibling, depth);
        entry = child;
        ++depth;
        continue;
      }
      next = sibling;
    }
    if (!next && !pending.empty()) {
      std::tie(next, depth) = pending.back();
      pending.pop_back();
    }
    entry = next;
  }
}

// Keeps no state between calls, so a loop may start at any entry and may add children to the
// current entry before stepping on. It sees only entries already in the tree. After a last child
// it climbs until some ancestor has a next sibling, and null means the end of the tree.
HTREEITEM CTodoItemPainter::NextInPreOrder(HTREEITEM entry) const {
  if (HTREEITEM child = m_pTree->GetChildItem(entry)) return child;
  for (HTREEITEM e = entry; e; e = m_pTree->GetParentItem(e))
    if (HTREEITEM sibling = m_pTree->GetNextSiblingItem(e)) return sibling;
  return nullptr;
}

namespace {

// Whether a task with `id` is below `task`.
bool HasDescendant(const CTodoItem* task, LONG id) {
  std::vector<const CTodoItem*> pending{task};
  while (!pending.empty()) {
    const CTodoItem* t = pending.back();
    pending.pop_back();
    for (int i = 0; i < t->GetChildCount(); ++i) {
      const CTodoItem* child = t->GetChild(i);
      if (child == nullptr) continue;
      if (child->GetID() == id) return true;
      pending.push_back(child);
    }
  }
  return false;
}

}  // namespace

HTREEITEM CTodoItemPainter::FindEntryById(LONG id) const {
  if (!m_pTree->GetSafeHwnd()) return nullptr;
  // The children are entered before NextInPreOrder steps on, so the walk goes straight down into
  // them. For a grandchild this happens twice, once at each level, while branches without the task
  // stay unentered.
  for (HTREEITEM e = m_pTree->GetRootItem(); e; e = NextInPreOrder(e)) {
    CTodoItem* task = GetEntryTask(e);
    if (task && task->GetID() == id) return e;
    // Children not entered yet are entered when the task is among them.
    if (task && m_pTree->HasPendingChildren(e) && HasDescendant(task, id)) m_pTree->EnterPendingChildren(e);
  }
  return nullptr;
}

HTREEITEM CTodoItemPainter::FindEntryByTask(const CTodoItem* task) const {
  // Compares by id, so a different object with the same id finds the entry too.
  return task ? FindEntryById(task->GetID()) : nullptr;
}

CTodoItem* CTodoItemPainter::GetSelectedItem() const {
  return m_pTree->GetSafeHwnd() ? GetEntryTask(m_pTree->GetSelectedItem()) : nullptr;
}

BOOL CTodoItemPainter::SelectItemById(LONG id, BOOL* found) {
  HTREEITEM entry = FindEntryById(id);
  if (found) *found = entry != nullptr;
  BOOL selected = FALSE;
  if (entry) {
    if (m_pTree->IsWindowVisible()) m_pTree->SetFocus();
    selected = m_pTree->SelectItem(entry) && m_pTree->EnsureVisible(entry);
  }
  UpdateToolbars();
  return selected;
}

int CTodoItemPainter::CountSelected() const {
  int count = 0;
  if (!m_pTree->GetSafeHwnd()) return 0;
  // Rows whose children are still pending are not entered for this, so only existing entries are
  // counted.
  for (HTREEITEM e = m_pTree->GetRootItem(); e; e = NextInPreOrder(e))
    if (m_pTree->GetItemState(e, TVIS_SELECTED) & TVIS_SELECTED) ++count;
  return count;
}

// --- state images ------------------------------------------------------------

int CTodoItemPainter::GetCheckStateImage(BOOL folder, BOOL complete, BOOL openFolder, BOOL recurringBox) {
  if (folder) return openFolder ? kStateFolderOpen : kStateFolder;
  if (complete) return kStateComplete;
  return recurringBox ? kStateRecurring : kStateOpen;
}

BOOL CTodoItemPainter::IsTreeItemChecked(HTREEITEM entry) const {
  // The state image index sits in bits 12 to 15 of the item state, so 0x4000 becomes 4, the open
  // folder.
  const int image = static_cast<int>(m_pTree->GetItemState(entry, TVIS_STATEIMAGEMASK) >> 12);
  return image == kStateFolder || image == kStateFolderOpen;
}

// Index 0 means no state image, so the row shows no check box.
void CTodoItemPainter::ClearStateImage(HTREEITEM entry) { m_pTree->SetItemState(entry, 0, TVIS_STATEIMAGEMASK); }

void CTodoItemPainter::SetStateImage(HTREEITEM entry, int image, BOOL bold, BOOL setBold) {
  // Only bits in the mask change. Without setBold the row keeps its present weight, whatever bold
  // says.
  UINT mask = TVIS_STATEIMAGEMASK | (setBold ? TVIS_BOLD : 0);
  m_pTree->SetItemState(entry, INDEXTOSTATEIMAGEMASK(image) | (bold ? TVIS_BOLD : 0), mask);
}

void CTodoItemPainter::RepairFolderState(HTREEITEM entry, const CTodoItem& task) {
  // Acts only when the row and the task disagree about being a folder. A row that differs merely
  // in open, closed or completed is left as it is.
  if (IsTreeItemChecked(entry) == task.GetHideInToDoThisTask()) return;
  const BOOL folder = task.GetHideInToDoThisTask();
  const LONG recType = task.GetRecType();
  // Recurrence types 0 to 7 count as recurring here, and any value outside that range does not.
  const BOOL recurringBox = recType >= 0 && recType <= 7 && ShowsRecurringBox();
  const int image = GetCheckStateImage(folder, task.GetIsComplete(), task.GetIsExpanded(), recurringBox);
  // Bold is always written here, so a row that stops being a folder also loses its bold text.
  SetStateImage(entry, image, folder && m_context.GetSettings().m_bFolderBold, TRUE);
}

void CTodoItemPainter::RefreshStateImages(BOOL recurringBox, BOOL boldFolders) {
  if (!m_pTree->GetSafeHwnd()) return;
  for (HTREEITEM e = m_pTree->GetRootItem(); e; e = NextInPreOrder(e)) {
    CTodoItem* task = GetEntryTask(e);
    if (!task) continue;
    if (task->GetHideInToDoThisTask()) {
      // Only the weight is in the mask, so the folder keeps its open or closed image.
      m_pTree->SetItemState(e, boldFolders ? TVIS_BOLD : 0, TVIS_BOLD);
    } else if (!task->GetIsComplete()) {
      const LONG recType = task->GetRecType();
      const BOOL recurs = recType >= 0 && recType <= 7;
      // With recurringBox set, type 7 gets image 5 and type 8 gets image 1. Bold is not touched on
      // these rows.
      SetStateImage(e, recurs && recurringBox ? kStateRecurring : kStateOpen, FALSE, FALSE);
    }
  }
}

// --- find --------------------------------------------------------------------

BOOL CTodoItemPainter::Matches(HTREEITEM entry, const CString& text, BOOL matchCase, BOOL wholeCaption) const {
  CTodoItem* task = GetEntryTask(entry);
  if (!task) return FALSE;
  // The bare caption is searched, so project names, stamps and the unnamed label shown in the row
  // never match.
  CString caption = task->GetCaption();
  if (wholeCaption) return matchCase ? caption == text : caption.CompareNoCase(text) == 0;
  if (matchCase) return caption.Find(text) >= 0;
  // MakeLower changes the string it is called on, and text is const, so the needle is lowered in a
  // copy.
  CString needle = text;
  return caption.MakeLower().Find(needle.MakeLower()) >= 0;
}

// Starts at the caret. The first search of a painter starts just before it
// (its previous sibling, else its parent), so that the caret's own row can
// match; later ones start at the caret and, for Find Next, skip it.
BOOL CTodoItemPainter::FindNext(LPCTSTR text, BOOL matchCase, BOOL wholeCaption, BOOL findNext) {
  if (!m_pTree->GetSafeHwnd()) return FALSE;
  const CString needle = text ? text : u"";
  const BOOL fromStart = m_bFindFromStart;
  // Cleared before the search, so a first search that finds nothing is used up as well.
  // MarkNextFindFirst sets it again.
  m_bFindFromStart = FALSE;
  HTREEITEM caret = m_pTree->GetSelectedItem();
  HTREEITEM start = caret;
  if (fromStart && caret) {
    start = m_pTree->GetPrevSiblingItem(caret);
    if (!start) start = m_pTree->GetParentItem(caret);
  }
  // Reached without a caret, or when the caret is the very first row and has nothing before it.
  if (!start) start = m_pTree->GetRootItem();
  HTREEITEM found = nullptr;
  bool first = true;
  for (HTREEITEM e = start; e && !found; e = NextInPreOrder(e)) {
    // Only the starting row of a repeated Find Next is passed over, since it is usually the
    // previous hit. Its children are still entered and searched.
    const bool skip = first && findNext && !fromStart;
    first = false;
    if (!skip && Matches(e, needle, matchCase, wholeCaption)) found = e;
    // Done before the loop steps on, so that NextInPreOrder can go down into the new children. The
    // search does not wrap round: without a match it ends at the last row, having entered
    // everything on its way.
    if (!found) m_pTree->EnterPendingChildren(e);  // the search goes on below it
  }
  if (!found && fromStart && caret && Matches(caret, needle, matchCase, wholeCaption)) found = caret;
  if (!found) {
    CString message;
    message.LoadString(IDS_STRING_NOT_FOUND);
    if (message.IsEmpty()) message = u"The specified string was not found.";
    AfxMessageBox(message, MB_OK | MB_ICONINFORMATION);
    return FALSE;
  }
  m_pTree->EnsureVisible(found);
  m_pTree->SelectItem(found);
  m_pTree->SetFocus();
  return TRUE;
}

// --- properties and neighbours -----------------------------------------------

HTREEITEM CTodoItemPainter::AdjacentTaskEntry(HTREEITEM entry, int direction) const {
  if (!entry) return nullptr;
  for (HTREEITEM e = entry;;) {
    e = direction == 0 ? m_pTree->GetPrevVisibleItem(e) : m_pTree->GetNextVisibleItem(e);
    if (!e || GetEntryTask(e)) return e;
  }
}

void CTodoItemPainter::ShowItemProperties(CWnd* owner, ADJACENT_ITEM_DATA* record) {
  if (!record) record = &m_adjacent;
  CTodoItem* task = GetSelectedItem();
  if (!task) return;
  // An open caption edit is ended first, so that its text is kept before the dialog opens.
  EndLabelEdit();
  HTREEITEM entry = m_pTree->GetSelectedItem();
  record->pOwner = owner;
  record->pItem = task;
  record->entry = reinterpret_cast<UINT_PTR>(entry);
  record->bHasPrevious = AdjacentTaskEntry(entry, 0) != nullptr;
  record->bHasNext = AdjacentTaskEntry(entry, 1) != nullptr;
  if (GetCapture()) ReleaseCapture();
  const BOOL created = GetTaskDialogs().ShowItemProperties(record, m_context.GetProvider(), m_context.GetTodoTree(),
                                                           m_context.GetPlaces());
  // The entry is read back from the record because MoveToAdjacentItem may have changed it while
  // the dialog was up. Rows left by paging were repaired at each move, so only the last one shown
  // remains.
  auto current = reinterpret_cast<HTREEITEM>(record->entry);
  if (CTodoItem* shown = m_pTree->GetSafeHwnd() ? GetEntryTask(current) : nullptr) RepairFolderState(current, *shown);
  if (created) {
    m_context.SetTodoContextsChanged(TRUE);
    m_context.SetPlacesPageContextsChanged(TRUE);
  }
}

BOOL CTodoItemPainter::MoveToAdjacentItem(int direction, ADJACENT_ITEM_DATA* record) {
  if (!record || !m_pTree->GetSafeHwnd()) return FALSE;
  auto current = reinterpret_cast<HTREEITEM>(record->entry);
  CTodoItem* task = GetEntryTask(current);
  if (!task) return FALSE;  // the entry went meanwhile
  // The row being left is repaired now, as the record will no longer point at it after the move.
  RepairFolderState(current, *task);
  BOOL moved = FALSE;
  if (HTREEITEM next = AdjacentTaskEntry(current, direction)) {
    m_pTree->EnsureVisible(next);
    m_pTree->SelectItem(next);
    record->entry = reinterpret_cast<UINT_PTR>(next);
    record->pItem = GetEntryTask(next);
    current = next;
    moved = TRUE;
  }
  // Worked out again even when nothing moved, as rows may have come or gone since. On the last
  // task row a request for the next one returns FALSE and leaves bHasNext FALSE, with entry and
  // pItem unchanged.
  record->bHasPrevious = AdjacentTaskEntry(current, 0) != nullptr;
  record->bHasNext = AdjacentTaskEntry(current, 1) != nullptr;
  return moved;
}

// --- row menu and notifications ----------------------------------------------

void CTodoItemPainter::SetPopupMenu(HMENU menu) {
  // Setting the same menu again must not destroy it, or the member would hold a dead handle.
  // Passing null destroys the old menu and leaves none.
  if (m_hPopupMenu && m_hPopupMenu != menu) DestroyMenu(m_hPopupMenu);
  m_hPopupMenu = menu;
}

UINT CTodoItemPainter::TrackContextMenu(CWnd* window, int x, int y) {
  if (x == -1 && y == -1) {
    DWORD pos = GetMessagePos();
    // These macros keep the sign, so points on a monitor left of or above the main one stay
    // correct.
    x = GET_X_LPARAM(pos);
    y = GET_Y_LPARAM(pos);
  }
  if (!m_hPopupMenu) return 0;
  // The alignment names the menu edge placed at x: left aligned it opens to the right of the
  // point, right aligned to the left.
  const UINT align = m_context.GetSettings().m_bLeftHandPopupMenus ? TPM_LEFTALIGN : TPM_RIGHTALIGN;
  HWND owner = window ? window->GetSafeHwnd() : m_pTree->GetSafeHwnd();
  // With TPM_RETURNCMD the chosen id is returned and no WM_COMMAND is sent, so the caller has to
  // carry the command out.
  UINT command = static_cast<UINT>(TrackPopupMenu(m_hPopupMenu, TPM_RETURNCMD | align, x, y, 0, owner, nullptr));
  // The window is tested again because messages are dispatched while the menu is open and the tree
  // may have gone.
  if (!command && m_pTree->GetSafeHwnd()) {
    CPoint point(x, y);
    m_pTree->ScreenToClient(&point);
    if (HTREEITEM entry = m_pTree->HitTest(point)) m_pTree->SelectItem(entry);
  }
  return command;
}

BOOL CTodoItemPainter::OnTapAndHold(NMRGINFO* gesture) {
  // Without the focus, or during a caption edit, the gesture is reported as not handled and no row
  // menu opens.
  if (CWnd::GetFocus() != m_pTree || m_pTree->GetEditControl()) return FALSE;
  CPoint point = gesture->ptAction;
  if (!m_pTree->IsEmulatingTap()) {
    DWORD pos = GetMessagePos();
    CPoint tap(GET_X_LPARAM(pos), GET_Y_LPARAM(pos));
    m_pTree->ScreenToClient(&tap);
    // The row under the tap becomes the caret first, so the menu applies to the row that was held.
    if (HTREEITEM entry = m_pTree->HitTest(tap)) m_pTree->SelectItem(entry);
  } else if (HTREEITEM caret = m_pTree->GetSelectedItem()) {
    CRect text;
    // An emulated tap has no useful position, so the menu opens at the top left of the caret's
    // text. If the rectangle is not available, the gesture's own point is used.
    if (m_pTree->GetItemRect(caret, &text, TRUE)) {
      point = text.TopLeft();
      m_pTree->ClientToScreen(&point);
    }
  }
  OnContextMenuManual(point.x, point.y);
  return TRUE;
}

BOOL CTodoItemPainter::OnTreeNotify(NMHDR* header, LRESULT* result) {
  if (!header) return FALSE;
  // The first test matters: without a tree window its null handle would equal a null hwndFrom.
  const bool fromTree = m_pTree->GetSafeHwnd() && header->hwndFrom == m_pTree->GetSafeHwnd();
  if (header->code == ui::kContextMenuGesture) {
    *result = 0;
    if (!fromTree) return TRUE;  // another window's gesture: not ours to act on
    return OnTapAndHold(reinterpret_cast<NMRGINFO*>(header));
  }
  if (!fromTree) return FALSE;
  switch (header->code) {
    case TVN_KEYDOWN:
      // A nonzero result keeps the space out of the tree control's incremental search. Other keys
      // are left to the owner.
      if (reinterpret_cast<NMTVKEYDOWN*>(header)->wVKey != VK_SPACE) return FALSE;
      *result = 1;
      return TRUE;
    case TVN_GETDISPINFO:
      if (!OnGetDispInfo(reinterpret_cast<NMTVDISPINFO*>(header))) return FALSE;
      *result = 0;
      return TRUE;
    case NM_CUSTOMDRAW:
      *result = OnCustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(header));
      return TRUE;
    default:
      return FALSE;
  }
}
