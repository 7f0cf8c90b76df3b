/*
 * Drives the contexts page over a real database file and reports what it shows and what was saved.
 * SetUp creates the file, and StartPlacesScreen lends the store to the application context and
 * loads its places and tasks into memory. The Add and Include helpers write through that store and
 * update the objects in memory, so they belong before MakePlacesPage, which fills its list from
 * there. Actions on the page send messages or taps and then pump, so their effects can be checked
 * at once. The File methods open the same path through a separate provider, independent of the
 * objects in memory.
 */
#include "tests/ui/ContextsPageTestSupport.h"

#include "model/DeletedItem.h"
#include "model/NoteItem.h"
#include "model/PlaceRelationItem.h"
#include "model/TodoItemPlace.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/system/Path.h"
#include "storage/CommonHelpers.h"
#include "storage/MessageBoxHost.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"

#include <algorithm>

namespace vorbel::test {

void ContextsPageTest::SetUp() {
  OutlinePageTest::SetUp();
  path_ = platform::PlatformPath(TempDir() / "Contexts.vbd");
  {
    // The creating provider lives only in this block, so it is gone before store_ opens the same
    // path.
    CSQLiteDataProvider creator;
    ASSERT_EQ(creator.CreateDatabase(path_.c_str(), u"", u""), S_OK);
  }
  ASSERT_EQ(store_.Open(path_.c_str(), u"", u"", -1, TRUE), S_OK);
  StartPlacesScreen(width_, height_);
}

// Any page goes first, since it refers to the context whose provider and lists change here. The
// places are then emptied and read back from the file, so contexts saved earlier reappear while
// unsaved changes do not carry over.
void ContextsPageTest::StartPlacesScreen(int width, int height) {
  DestroyPlacesPage();
  // SetUp passes the current size, so its call skips this branch; only a different size starts the
  // screen again, with the store withdrawn first and lent again below.
  if (context_ != nullptr && (width != width_ || height != height_)) {
    context_->SetDataProvider(nullptr);
    StartScreen(width, height);
  }
  context_->LendDataProvider(&store_);
  if (context_->GetPlaces() == nullptr) context_->SetPlaceItems(std::make_unique<CPlaceItems>());
  CPlaceItems* places = context_->GetPlaces();
  places->RemoveAll();
  ASSERT_EQ(store_.GetPlaceList(places), S_OK);
  ASSERT_EQ(store_.GetTodoItemList(tree_), S_OK);
  // The answer is read when a question comes up, so a test may change answer_ between two actions
  // without installing this again.
  autoAnswer_.emplace([this](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
    questions_.push_back(q.text);
    return platform::DialogAnswer{answer_, {}, 0};
  });
}

// The order matters: the page goes while its context still has a provider, the context lets go of
// store_ before it closes, and the base class finishes last.
void ContextsPageTest::TearDown() {
  DestroyPlacesPage();
  if (context_) context_->SetDataProvider(nullptr);
  store_.Close();
  OutlinePageTest::TearDown();
}

// The version is drawn from the store before the save, so it is written with the place. The
// returned pointer is the very object put into the list in memory.
CPlaceItem* ContextsPageTest::AddContext(LPCTSTR caption) {
  auto* place = new CPlaceItem();
  place->SetCaption(caption);
  EXPECT_EQ(place->GenerateUID(), S_OK);
  LONGLONG version = 0;
  EXPECT_EQ(store_.GetNextVersion(&version), S_OK);
  place->SetVer(version);
  EXPECT_EQ(store_.SavePlace(place), S_OK);
  context_->GetPlaces()->Add(place);
  return place;
}

CTodoItem* ContextsPageTest::AddTask(LPCTSTR caption, CPlaceItem* place) {
  auto* task = new CTodoItem();
  task->SetCaption(caption);
  task->SetParentItemID(-1);
  // Indexes are spaced by the tree's count: with no tasks the first gets 100, and with one already
  // there the next gets 200.
  task->SetItemIndex((tree_->GetCount() + 1) * 100);
  EXPECT_EQ(task->CreateUID(), S_OK);
  EXPECT_EQ(store_.SaveTodoItem(task, TRUE), S_OK);
  tree_->Add(task);
  // The link needs the task's ID, so the task is saved before it.
  if (place != nullptr) {
    auto* link = new CTodoItemPlace();
    link->SetTodoItemID(task->GetID());
    link->SetPlaceID(place->GetID());
    EXPECT_EQ(store_.SaveTodoItemPlace(link), S_OK);
    task->AddPlace(link);
  }
  return task;
}

// The parent ID is the including context and the place ID the included one; Include(home, garden)
// reads back from FileInclusions as "Home > Garden". Both contexts must already be saved, as the
// link holds only their IDs.
void ContextsPageTest::Include(CPlaceItem* owner, const CPlaceItem* included) {
  auto* link = new CPlaceRelationItem();
  link->SetPlaceID(included->GetID());
  link->SetParentPlaceID(owner->GetID());
  EXPECT_EQ(store_.SavePlaceRelation(link), S_OK);
  owner->AddRelation(link);
}

LONG ContextsPageTest::AddNote(CPlaceItem* place, LPCTSTR text) {
  CNoteItem note;
  note.SetNote(text);
  // The note is saved first so that its ID can be stored in the place, which is then saved a
  // second time with its version unchanged.
  EXPECT_EQ(store_.SaveNote(&note), S_OK);
  place->SetNoteID(note.GetID());
  EXPECT_EQ(store_.SavePlace(place), S_OK);
  return note.GetID();
}

std::unique_ptr<CTestPlacesPage> ShowPlacesPage(CWnd* host, CAppContext& context, int width, int height) {
  auto page = std::make_unique<CTestPlacesPage>(host, context);
  EXPECT_TRUE(page->Create(host));
  // The strip takes 52 pixels on a VGA screen and 26 otherwise: a height of 640 leaves 588 or 614
  // for the page.
  page->MoveWindow(0, 0, width, height - (IsVGAScreen() ? 52 : 26));
  page->ShowWindow(SW_SHOW);
  page->FillContextList();
  return page;
}

// The returned reference holds until the next MakePlacesPage, StartPlacesScreen or
// DestroyPlacesPage, since each of them destroys this page.
CTestPlacesPage& ContextsPageTest::MakePlacesPage() {
  DestroyPlacesPage();
  host_.MoveWindow(0, 0, width_, height_);
  places_ = std::make_unique<CTestPlacesPage>(&host_, *context_);
  EXPECT_TRUE(places_->Create(&host_));
  const int strip = IsVGAScreen() ? 52 : 26;
  places_->MoveWindow(0, 0, width_, height_ - strip);
  places_->ShowWindow(SW_SHOW);
  host_.SetForegroundWindow();
  places_->SendMessage(WM_SETFOCUS);
  places_->FillContextList();
  Pump();
  return *places_;
}

// Calling this with no page is fine: it only pumps. Otherwise the window is destroyed before the
// object behind it.
void ContextsPageTest::DestroyPlacesPage() {
  if (places_) {
    if (places_->GetSafeHwnd() != nullptr) places_->DestroyWindow();
    places_.reset();
  }
  Pump();
}

std::vector<std::u16string> ContextsPageTest::Rows() const {
  std::vector<std::u16string> rows;
  CMyListCtrl& list = places_->GetList();
  for (int i = 0; i < list.GetItemCount(); ++i) rows.emplace_back(static_cast<LPCTSTR>(list.GetItemText(i, 0)));
  return rows;
}

std::vector<std::u16string> ContextsPageTest::InclusionRows() const {
  std::vector<std::u16string> rows;
  CMyListCtrl& list = places_->GetInclusionList();
  for (int i = 0; i < list.GetItemCount(); ++i) {
    // The check mark is kept as a state image index inside the item's state bits; any index other
    // than kChecked is shown as "[ ] ".
    const UINT state = STATEIMAGEMASKTOINDEX(list.GetItemState(i, LVIS_STATEIMAGEMASK));
    std::u16string row = state == CDlgPagePlaces::kChecked ? u"[x] " : u"[ ] ";
    rows.push_back(row + static_cast<LPCTSTR>(list.GetItemText(i, 0)));
  }
  return rows;
}

// Searches the places in memory, not the rows on the screen; with duplicate captions the first one
// wins.
CPlaceItem* ContextsPageTest::Find(LPCTSTR caption) const {
  CPlaceItems* places = context_->GetPlaces();
  for (int i = 0; i < places->GetCount(); ++i)
    if (places->GetAt(i)->GetCaption() == caption) return places->GetAt(i);
  return nullptr;
}

void ContextsPageTest::SelectContext(LPCTSTR caption) {
  CPlaceItem* place = Find(caption);
  // A failed assertion leaves only this helper, and the calling test runs on.
  ASSERT_NE(place, nullptr) << "no such context";
  places_->SendMessage(WM_SELECT_ITEM, static_cast<WPARAM>(place->GetID()));
  Pump();
}

void ContextsPageTest::TapInclusion(LPCTSTR caption) {
  CMyListCtrl& list = places_->GetInclusionList();
  for (int i = 0; i < list.GetItemCount(); ++i) {
    if (list.GetItemText(i, 0) != caption) continue;
    CRect rc;
    list.GetItemRect(i, &rc, LVIR_BOUNDS);
    // The row's rectangle is in the list's client coordinates, so its middle is converted to a
    // screen point before the tap.
    ui_test::Tap(ui_test::ScreenPoint(list.m_hWnd, rc.left + rc.Width() / 2, rc.CenterPoint().y));
    Pump();
    return;
  }
  ADD_FAILURE() << "no inclusion row for the context";
}

// Null cancels with Escape, while an empty string is a real text: it clears the field and presses
// Enter. A caption must already be in editing, or there is no edit control to find.
void ContextsPageTest::TypeCaption(const char16_t* text) {
  auto edit = reinterpret_cast<HWND>(places_->GetList().SendMessage(LVM_GETEDITCONTROL));
  ASSERT_NE(edit, nullptr) << "no caption is being edited";
  if (text != nullptr) ::SetWindowText(edit, text);
  ::SendMessage(edit, WM_KEYDOWN, text != nullptr ? VK_RETURN : VK_ESCAPE, 1);
  Pump();
}

void ContextsPageTest::Command(UINT id) {
  places_->SendMessage(WM_COMMAND, id);
  Pump();
}

// --- the file as a second reader sees it --------------------------------------

namespace {

// Closing in the destructor covers the early returns of the File methods; ok must be checked
// before the store is read.
struct Reader {
  explicit Reader(const std::u16string& path) { ok = store.Open(path.c_str(), u"", u"", 0, FALSE) == S_OK; }
  ~Reader() { store.Close(); }
  CSQLiteDataProvider store;
  bool ok = false;
};

}  // namespace

// An unreadable file gives one "<cannot read>" row, so it differs from a file without contexts,
// which gives none. Sorting frees expectations from the order in the file.
std::vector<std::u16string> ContextsPageTest::FileContexts() {
  Reader reader(path_);
  CPlaceItems places;
  if (!reader.ok || reader.store.GetPlaceList(&places) != S_OK) return {u"<cannot read>"};
  std::vector<std::u16string> captions;
  for (int i = 0; i < places.GetCount(); ++i) captions.emplace_back(static_cast<LPCTSTR>(places.GetAt(i)->GetCaption()));
  std::sort(captions.begin(), captions.end());
  return captions;
}

std::vector<std::u16string> ContextsPageTest::FileInclusions() {
  Reader reader(path_);
  CPlaceItems places;
  if (!reader.ok || reader.store.GetPlaceList(&places) != S_OK) return {u"<cannot read>"};
  std::vector<std::u16string> links;
  for (int i = 0; i < places.GetCount(); ++i) {
    const CPlaceItem* owner = places.GetAt(i);
    for (int r = 0; r < owner->GetRelationCount(); ++r) {
      // An included context that is absent from the loaded places appears as "?", so a dangling
      // link still shows in the result.
      const CPlaceItem* included = places.FindByID(owner->GetRelationAt(r)->GetPlaceID());
      links.push_back(std::u16string(owner->GetCaption()) + u" > " +
                      (included != nullptr ? std::u16string(included->GetCaption()) : u"?"));
    }
  }
  std::sort(links.begin(), links.end());
  return links;
}

// Returns -1 both when the file cannot be read and when it has no such place.
LONGLONG ContextsPageTest::FileVersion(LONG placeId) {
  Reader reader(path_);
  CPlaceItems places;
  if (!reader.ok || reader.store.GetPlaceList(&places) != S_OK) return -1;
  const CPlaceItem* place = places.FindByID(placeId);
  return place != nullptr ? place->GetVer() : -1;
}

LONG ContextsPageTest::FileNoteId(LONG placeId) {
  Reader reader(path_);
  CPlaceItems places;
  // Failure is -2 here, so a returned -1 is the value held by the place itself.
  if (!reader.ok || reader.store.GetPlaceList(&places) != S_OK) return -2;
  const CPlaceItem* place = places.FindByID(placeId);
  return place != nullptr ? place->GetNoteID() : -2;
}

SHORT ContextsPageTest::FileTombstone(LPCTSTR uid) {
  Reader reader(path_);
  CDeletedItem item;
  // 0 stands for an unreadable file as well as for a UID without a tombstone.
  if (!reader.ok || reader.store.GetDeletedItem(uid, &item) != S_OK) return 0;
  return item.GetObjectType();
}

// Captions keep the order of the task's links, unsorted. A task that is not in the file gives an
// empty list, just as one without contexts does.
std::vector<std::u16string> ContextsPageTest::FileTaskContexts(LONG taskId) {
  Reader reader(path_);
  CTodoTree tree;
  CPlaceItems places;
  if (!reader.ok || reader.store.GetTodoItemList(&tree) != S_OK || reader.store.GetPlaceList(&places) != S_OK)
    return {u"<cannot read>"};
  std::vector<std::u16string> captions;
  for (int i = 0; i < tree.GetCount(); ++i) {
    const CTodoItem* task = tree.GetAt(i);
    if (task->GetID() != taskId) continue;
    for (int p = 0; p < task->GetPlaceCount(); ++p) {
      const CPlaceItem* place = places.FindByID(task->GetPlace(p)->GetPlaceID());
      captions.emplace_back(place != nullptr ? static_cast<LPCTSTR>(place->GetCaption()) : u"?");
    }
  }
  return captions;
}

std::u16string ContextsPageTest::FileNote(LONG noteId) {
  Reader reader(path_);
  CNoteItem note;
  if (!reader.ok || noteId < 1 || reader.store.GetNote(noteId, &note) != S_OK) return u"<none>";
  return static_cast<LPCTSTR>(note.GetNote());
}

}  // namespace vorbel::test
