// The contexts page's frame: construction and initialisation, the command
// bar and menus, filling, sorting and laying out the two lists, the row
// signs, the selection memory, the inclusions and their toggling, the
// context search and the messages of the rest of the program. The editing
// commands are in DlgPagePlacesCommands.cpp.
#include "ui/pages/DlgPagePlaces.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/UndoActionPlace.h"
#include "model/UndoManager.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/MenuCmdUI.h"
#include "platform/gui/Message.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/contexts_page.rh"
#include "resources/include/outline_page.rh"
#include "resources/include/task_panels.rh"
#include "resources/include/task_rows.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/DatabaseConfig.h"
#include "storage/MainLog.h"
#include "ui/pages/ControlGestures.h"
#include "ui/pages/DisplayHelpers.h"
#include "ui/pages/EditNote.h"
#include "ui/pages/UiCommon.h"

#include <algorithm>
#include <memory>

namespace {


using ui_common::LoadText;

using ui_common::MenuText;

using ui_common::Check;

// The icon size of the page's signs, for the whole process.
int IconSize() { return IsVGAScreen() ? 32 : 16; }

// The sort callback gets two row IDs and one pointer-sized value, so whatever else the comparison
// needs travels in this record. It holds borrowed pointers and sits on the stack of
// FillInclusionList, which is enough because SortItems makes its comparisons before it returns.
struct InclusionSort {
  CPlaceItems* places;
  const CPlaceItem* selected;
  CDlgPagePlaces::Direction direction;
};

// Whether `other` is included by the selected context (direction 0) or
// includes it (direction 1).
BOOL IsIncluded(const CPlaceItem& selected, const CPlaceItem& other, CDlgPagePlaces::Direction direction) {
  // A link is kept by the including context and names the included one, so the direction decides
  // whose links are searched. With context 5 selected and 8 as the other, direction 0 looks for 8
  // among the links of 5, and direction 1 looks for 5 among the links of 8. A negative index means
  // no link.
  return direction == CDlgPagePlaces::kIncludedByIt ? selected.FindRelationIndex(other.GetID()) >= 0
                                                     : other.FindRelationIndex(selected.GetID()) >= 0;
}

// Puts the ticked contexts above the unticked ones and orders both groups by caption, ignoring
// case. `a` and `b` are the rows' item data, that is context IDs and not row numbers. An ID that
// the collection does not know compares as equal instead of being dereferenced.
int CompareInclusions(LPARAM a, LPARAM b, LPARAM data) {
  const auto* sort = reinterpret_cast<const InclusionSort*>(data);
  const CPlaceItem* first = sort->places->FindByID(static_cast<LONG>(a));
  const CPlaceItem* second = sort->places->FindByID(static_cast<LONG>(b));
  if (first == nullptr || second == nullptr || sort->selected == nullptr) return 0;
  const BOOL firstIn = IsIncluded(*sort->selected, *first, sort->direction);
  const BOOL secondIn = IsIncluded(*sort->selected, *second, sort->direction);
  if (firstIn != secondIn) return firstIn ? -1 : 1;
  return first->GetCaption().CompareNoCase(second->GetCaption());
}

}  // namespace

// The order of the context list, used by SortRows with the collection as `data`. It compares the
// stored captions, not the substitute text that the rows display for an empty one. Without a
// collection, or with an unknown ID, rows count as equal.
int ComparePlaceCaptions(LPARAM a, LPARAM b, LPARAM data) {
  const auto* places = reinterpret_cast<const CPlaceItems*>(data);
  const CPlaceItem* first = places != nullptr ? places->FindByID(static_cast<LONG>(a)) : nullptr;
  const CPlaceItem* second = places != nullptr ? places->FindByID(static_cast<LONG>(b)) : nullptr;
  if (first == nullptr || second == nullptr) return 0;
  return first->GetCaption().CompareNoCase(second->GetCaption());
}

// Menu and toolbar have separate IDs for the same action, so several handlers appear twice, and a
// new command needs both its command and its update entry. The three show switches are mapped as
// ranges of one ID because a range handler is passed the ID, which lets OnShowSwitch serve them
// all.
BEGIN_MESSAGE_MAP(CDlgPagePlaces, CDlgPage)
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_CANCELMODE()
  ON_WM_INITMENUPOPUP()
  ON_CBN_SELCHANGE(IDC_CONTEXTS_DIRECTION, &CDlgPagePlaces::OnDirectionChanged)
  ON_COMMAND(ID_CONTEXTS_NEW, &CDlgPagePlaces::OnNewContext)
  ON_COMMAND(ID_CONTEXTS_TB_NEW, &CDlgPagePlaces::OnNewContext)
  ON_COMMAND(ID_CONTEXTS_TB_EDIT, &CDlgPagePlaces::EditSelectedCaption)
  ON_COMMAND(ID_CONTEXTS_DELETE, &CDlgPagePlaces::OnDeleteContext)
  ON_COMMAND(ID_CONTEXTS_EDIT_NOTE, &CDlgPagePlaces::OnEditNote)
  ON_COMMAND(ID_CONTEXTS_TB_NOTE, &CDlgPagePlaces::OnEditNote)
  ON_COMMAND(ID_CONTEXTS_DELETE_NOTE, &CDlgPagePlaces::OnDeleteNote)
  ON_COMMAND(ID_CONTEXTS_DETAILS, &CDlgPagePlaces::ShowContextDetails)
  ON_COMMAND(ID_CONTEXTS_TB_DETAILS, &CDlgPagePlaces::ShowContextDetails)
  ON_COMMAND(ID_CONTEXTS_PASTE_TO_NOTES, &CDlgPagePlaces::OnPasteToNotes)
  ON_COMMAND_RANGE(ID_CONTEXTS_SHOW_NOTES, ID_CONTEXTS_SHOW_NOTES, &CDlgPagePlaces::OnShowSwitch)
  ON_COMMAND_RANGE(ID_CONTEXTS_SHOW_CLOSED, ID_CONTEXTS_SHOW_CLOSED, &CDlgPagePlaces::OnShowSwitch)
  ON_COMMAND_RANGE(ID_CONTEXTS_SHOW_INCLUSIONS, ID_CONTEXTS_SHOW_INCLUSIONS, &CDlgPagePlaces::OnShowSwitch)
  ON_UPDATE_COMMAND_UI(ID_CONTEXTS_NEW, &CDlgPagePlaces::OnUpdateProviderCommand)
  ON_UPDATE_COMMAND_UI(ID_CONTEXTS_TB_NEW, &CDlgPagePlaces::OnUpdateProviderCommand)
  ON_UPDATE_COMMAND_UI(ID_CONTEXTS_TB_EDIT, &CDlgPagePlaces::OnUpdateListCommand)
  ON_UPDATE_COMMAND_UI(ID_CONTEXTS_DELETE, &CDlgPagePlaces::OnUpdateListCommand)
  ON_UPDATE_COMMAND_UI(ID_CONTEXTS_EDIT_NOTE, &CDlgPagePlaces::OnUpdateListCommand)
  ON_UPDATE_COMMAND_UI(ID_CONTEXTS_TB_NOTE, &CDlgPagePlaces::OnUpdateNoteButton)
  ON_UPDATE_COMMAND_UI(ID_CONTEXTS_DELETE_NOTE, &CDlgPagePlaces::OnUpdateDeleteNote)
  ON_UPDATE_COMMAND_UI(ID_CONTEXTS_DETAILS, &CDlgPagePlaces::OnUpdateSelected)
  ON_UPDATE_COMMAND_UI(ID_CONTEXTS_TB_DETAILS, &CDlgPagePlaces::OnUpdateSelected)
  ON_UPDATE_COMMAND_UI(ID_CONTEXTS_PASTE_TO_NOTES, &CDlgPagePlaces::OnUpdatePasteToNotes)
  ON_MESSAGE(WM_SELECT_ITEM, &CDlgPagePlaces::OnSelectItem)
  ON_MESSAGE(WM_UPDATE_TOOLBARS, &CDlgPagePlaces::OnUpdateToolbarsMessage)
  ON_MESSAGE(WM_APPLY_APPEARANCE, &CDlgPagePlaces::OnApplyAppearance)
  ON_MESSAGE(WM_SHOW_ICONS_CHANGED, &CDlgPagePlaces::OnShowIconsChanged)
  ON_MESSAGE(WM_GET_ADJACENT_ITEM, &CDlgPagePlaces::OnGetAdjacentItem)
  ON_MESSAGE(WM_SHOW_ITEM_DETAILS, &CDlgPagePlaces::OnShowItemDetails)
  ON_MESSAGE(WM_CLEAR_LIST, &CDlgPagePlaces::OnClearList)
  ON_MESSAGE(WM_DATA_RELOADED, &CDlgPagePlaces::OnDataReloaded)
END_MESSAGE_MAP()

// --- construction ------------------------------------------------------------

CDlgPagePlaces::CDlgPagePlaces(CWnd* pParent, CAppContext& context) : CDlgPage(IDD, pParent, context) {
  // Three empty tips stand for the menu bar's three buttons.
  const UINT tips[] = {IDS_TIP_CONTEXT_PROPS, IDS_TIP_CONTEXT_NEW, IDS_TIP_CONTEXT_EDIT, IDS_TIP_CONTEXT_NOTE};
  // The four texts land in slots 3 to 6, the end of the seven tips that OnInitDialog hands to the
  // command bar. Their order has to follow the toolbar's buttons.
  for (size_t i = 0; i < std::size(tips); ++i) m_tips[i + 3] = LoadText(tips[i]);
  m_strUnnamed = LoadText(IDS_UNNAMED_CONTEXT);
  m_strNewContext = LoadText(IDS_NEW_CONTEXT_CAPTION);
}

// The window goes first, while the page's members still exist for messages sent during its
// destruction and before the font that its lists draw with is deleted. The list menu and the more
// menu are submenus of m_hMenu144, so destroying that one frees them too and they must not be
// destroyed separately.
CDlgPagePlaces::~CDlgPagePlaces() {
  if (m_hWnd != nullptr) DestroyWindow();
  if (m_hMenu144 != nullptr) DestroyMenu(m_hMenu144);
  if (m_hListFont != nullptr) DeleteObject(m_hListFont);
}

BOOL CDlgPagePlaces::Create(CWnd* parent) { return CDlgPage::Create(IDD, parent); }

// Ties the members to the dialog's controls. Until this has run the lists have no window, which is
// why methods that a message can reach early, such as RecalcLayout, test GetSafeHwnd first.
void CDlgPagePlaces::DoDataExchange(CDataExchange* pDX) {
  CDlgPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CONTEXTS_LABEL, m_label);
  DDX_Control(pDX, IDC_CONTEXTS_LIST, m_list);
  DDX_Control(pDX, IDC_CONTEXTS_DIRECTION, m_direction);
  DDX_Control(pDX, IDC_CONTEXTS_INCLUSIONS, m_inclusions);
}

// The order matters: the base call comes before the controls are used, and the images are loaded
// before WM_APPLY_APPEARANCE is sent, because its handler asks the context for the check box
// images and sets them on the inclusion list.
BOOL CDlgPagePlaces::OnInitDialog() {
  CDlgPage::OnInitDialog();
  m_context.LoadImages();
  SendMessage(WM_APPLY_APPEARANCE);
  LPTSTR tips[7];
  // These are pointers into the strings of m_tips, not copies, so the strings must stay unchanged
  // for as long as the pointers are in use.
  for (size_t i = 0; i < m_tips.size(); ++i) tips[i] = const_cast<LPTSTR>(m_tips[i].GetString());
  CreateCommandBar(IDR_CONTEXTS_MENUBAR, IDR_CONTEXTS_MENUBAR_WM2005, IDR_CONTEXTS_TOOLBAR, IDR_CONTEXTS_TOOLBAR_VGA,
                   tips, 7);
  AdjustPlacesMenus();

  m_direction.ModifyStyle(WS_BORDER, 0);
  // The position of a string is its Direction value: GetDirection's result is used as the index
  // here, and OnDirectionChanged stores the chosen index as the setting. Reordering or sorting the
  // strings would swap the meaning of the two choices.
  m_direction.AddString(u"Included Contexts:");
  m_direction.AddString(u"Included In:");
  m_direction.SetCurSel(static_cast<int>(GetDirection()));
  m_inclusions.SetNoTapAndHold(TRUE);
  for (CMyListCtrl* list : {&m_list, &m_inclusions}) {
    list->InsertColumn(0, u"Place", LVCFMT_LEFT, 150);
    list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  }
  if (CDatabaseConfig* config = m_context.GetDatabaseConfig()) {
    // Posted, so the selection is handled after initialisation has finished. If the list has no
    // row for this ID by then, OnSelectItem finds nothing and leaves the page as it is.
    if (const LONG selected = config->GetPlacesSelectedItemID(); selected > 0) PostMessage(WM_SELECT_ITEM, selected);
  }
  m_bInitialised = TRUE;
  UpdateToolbar();
  return TRUE;
}


// --- command bar and menus -----------------------------------------------------

void CDlgPagePlaces::AdjustPlacesMenus() {
  AdjustMenuBar();
  m_hMenu144 = LoadMenu(AfxGetResourceHandle(), IDR_PAGE_MENUS);
  if (m_hMenu144 == nullptr) return;
  // The submenus are taken by position, so the two constants must match the order in the menu
  // resource. When the menu fails to load the method has already returned, and the users of both
  // handles test them for null.
  m_hListMenu = GetSubMenu(m_hMenu144, CONTEXTS_LIST_MENU_POSITION);
  m_hMoreMenu = GetSubMenu(m_hMenu144, CONTEXTS_MORE_MENU_POSITION);
}

void CDlgPagePlaces::UpdateToolbar() { UpdateBarButtons(m_commandBar); }

// Sets the three ticks from the current settings whenever the menu is asked for, so no other code
// has to keep them up to date. The handle returned still belongs to m_hMenu144, and the caller
// must not destroy it.
HMENU CDlgPagePlaces::GetMoreMenu() {
  if (m_hMoreMenu == nullptr) return nullptr;
  Check(m_hMoreMenu, ID_CONTEXTS_SHOW_NOTES, ShowNoteSigns());
  Check(m_hMoreMenu, ID_CONTEXTS_SHOW_CLOSED, ShowClosedSigns());
  Check(m_hMoreMenu, ID_CONTEXTS_SHOW_INCLUSIONS, ShowInclusions());
  return m_hMoreMenu;
}

void CDlgPagePlaces::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
  // Ends an open caption edit before the menu's commands are updated, because their availability
  // depends on the focus and on whether a caption is being edited.
  CancelLabelEdit();
  CDlgPage::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
  if (!bSysMenu && pPopupMenu != nullptr) AfxUpdateMenuCmdUI(pPopupMenu, this, TRUE);
}

// The message map sends three IDs here, so the default branch stands for the inclusions switch. A
// further ID mapped to this handler without its own case would toggle the inclusions.
void CDlgPagePlaces::OnShowSwitch(UINT nID) {
  switch (nID) {
    case ID_CONTEXTS_SHOW_NOTES:
      ToggleShowSwitch(&CDatabaseConfig::GetShowNoteSign, &CDatabaseConfig::SetShowNoteSign);
      break;
    case ID_CONTEXTS_SHOW_CLOSED:
      ToggleShowSwitch(&CDatabaseConfig::GetShowClosedSign, &CDatabaseConfig::SetShowClosedSign);
      break;
    default:
      ToggleShowSwitch(&CDatabaseConfig::GetShowPlaceInclusions, &CDatabaseConfig::SetShowPlaceInclusions);
      break;
  }
  // Nobody may be listening (a page on its own): this page answers itself.
  OnShowIconsChanged(0, 0);
}

LRESULT CDlgPagePlaces::OnShowIconsChanged(WPARAM, LPARAM) {
  if (m_list.GetSafeHwnd() == nullptr) return 0;
  // Called directly because RecalcLayout adjusts the columns only while the inclusions are shown,
  // whereas switching a sign on or off changes the width needed in either layout.
  UpdateColumnWidths();
  RecalcLayout();
  m_list.Invalidate();
  return 0;
}

// --- availability ------------------------------------------------------------

void CDlgPagePlaces::OnUpdateProviderCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(m_context.GetProvider() != nullptr); }

// Needs the focus on the context list itself, not just on the page: with the focus in the
// inclusion list or in a caption's edit box these commands are disabled. The pointers can be
// compared because GetFocus gives back the attached object for a control that has one.
void CDlgPagePlaces::OnUpdateListCommand(CCmdUI* pCmdUI) {
  pCmdUI->Enable(CWnd::GetFocus() == &m_list && m_context.GetProvider() != nullptr && GetSelectedPlace() != nullptr);
}

void CDlgPagePlaces::OnUpdateNoteButton(CCmdUI* pCmdUI) {
  // The same conditions as for the other list commands, and in addition no caption edit may be
  // open, even if the list has the focus.
  pCmdUI->Enable(CWnd::GetFocus() == &m_list && m_context.GetProvider() != nullptr && GetSelectedPlace() != nullptr &&
                 !IsEditingCaption());
}

void CDlgPagePlaces::OnUpdateDeleteNote(CCmdUI* pCmdUI) {
  CPlaceItem* place = GetSelectedPlace();
  pCmdUI->Enable(CWnd::GetFocus() == &m_list && m_context.GetProvider() != nullptr && place != nullptr &&
                 place->HasNote());
}

void CDlgPagePlaces::OnUpdateSelected(CCmdUI* pCmdUI) { pCmdUI->Enable(GetSelectedPlace() != nullptr); }

void CDlgPagePlaces::OnPasteToNotes() { PasteToNotes(); }

void CDlgPagePlaces::OnUpdatePasteToNotes(CCmdUI* pCmdUI) { UpdatePasteToNotes(pCmdUI); }

// --- settings ------------------------------------------------------------------

BOOL CDlgPagePlaces::ShowNoteSigns() const {
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  // Without a configuration the switch counts as on. The closed signs and the inclusions below
  // follow the same rule, so the page then shows everything it can.
  return config == nullptr || config->GetShowNoteSign();
}

BOOL CDlgPagePlaces::ShowClosedSigns() const {
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  return config == nullptr || config->GetShowClosedSign();
}

BOOL CDlgPagePlaces::ShowInclusions() const {
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  return config == nullptr || config->GetShowPlaceInclusions();
}

CDlgPagePlaces::Direction CDlgPagePlaces::GetDirection() const {
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  // A missing configuration, or a stored value other than kIncludingIt, falls back to
  // kIncludedByIt, so callers get one of the two directions whatever was saved.
  return config != nullptr && config->GetShowInclPlaces() == kIncludingIt ? kIncludingIt : kIncludedByIt;
}

CImageList* CDlgPagePlaces::SignImages() const {
  const int size = GetItemIconSize(m_context);
  // Asks for the large images when the item icon size reaches the screen's normal sign size. A
  // size of 24 gives the small set on a VGA screen, where the limit is 32, and the large set
  // elsewhere, where it is 16.
  return m_context.GetClosedSignImageList(size >= (IsVGAScreen() ? 32 : 16));
}

// --- filling -------------------------------------------------------------------

// The rows by their contexts' IDs. The list has no header: its rows begin
// at its top edge.
class CDlgPagePlaces::CListRows : public CShownRows {
 public:
  // Holds just a reference to the list, so an object can be made for a single call, as in
  // CListRows(m_list).Note(), and thrown away. What has to outlast the rows is in the ShownPlace
  // that Note returns.
  explicit CListRows(CMyListCtrl& list) : m_list(list) {}

 protected:
  int RowHeight() const override {
    // Row 0 is measured on behalf of the whole list, which takes the rows to be equally high. An
    // empty list gives 0, so a caller must not divide by the result unchecked.
    CRect row;
    return m_list.GetItemCount() > 0 && m_list.GetItemRect(0, &row, LVIR_BOUNDS) ? row.Height() : 0;
  }
  int ShownHeight() const override { return m_list.GetRowsHeight(); }
  int Count() const override { return m_list.GetItemCount(); }
  int First(int* cut) const override {
    // `cut` receives how many pixels of the top row are hidden above the edge: a row whose
    // rectangle starts at -6 gives 6, a whole one gives 0. For an empty list the result is -1 and
    // `cut` is left as it was.
    const int top = m_list.GetTopIndex();
    CRect row;
    if (top < 0 || top >= Count() || !m_list.GetItemRect(top, &row, LVIR_BOUNDS)) return -1;
    *cut = -row.top;
    return top;
  }
  int Selected() const override { return m_list.GetSelectionMark(); }
  // Only the ID differs between keys here; the kind and the group are constants, since this list
  // has one sort of row and no parents. Find can therefore compare the ID alone.
  RowKey KeyAt(int row) const override { return {0, static_cast<LONG>(m_list.GetItemData(row)), -1}; }
  int Find(const RowKey& key) const override {
    for (int row = 0; row < Count(); ++row)
      if (static_cast<LONG>(m_list.GetItemData(row)) == key.id) return row;
    return -1;
  }
  bool ShowsSelected(int row) const override { return row == m_list.GetSelectionMark(); }
  // Scroll moves by a distance in pixels, not to a position, hence the difference. To put row 12
  // on top while row 4 is there, with rows 20 high, it scrolls by 8 * 20 = 160; a row above the
  // current top gives a negative distance.
  void ShowFrom(int row) override { m_list.Scroll(CSize(0, (row - m_list.GetTopIndex()) * RowHeight())); }
  void BringIntoView(int row) override { m_list.EnsureVisible(row, FALSE); }

 private:
  CMyListCtrl& m_list;
};

void CDlgPagePlaces::FillContextList() {
  if (m_list.GetSafeHwnd() == nullptr) return;
  m_list.SetRedraw(FALSE);
  // Read before the rows are deleted, since the ID comes from the marked row. After OnClearList
  // there is no row left to ask, and the ID saved there is used instead, provided that it belongs
  // to the file now open.
  LONG selected = GetSelectedPlaceID();
  if (selected <= 0 && m_released.IsOfOpenFile(m_context)) selected = m_nReleasedSelection;
  // The rows stay where they showed; the selection then scrolls only when
  // it is out of sight.
  const ShownPlace shown = m_released.IsHeld() ? m_released.Place(m_context) : CListRows(m_list).Note();
  // A std::exception is logged and goes no further, so the lines after the handler run and
  // redrawing is switched on again even when the fill breaks off halfway.
  try {
    m_list.DeleteAllItems();
    m_inclusions.DeleteAllItems();
    if (CPlaceItems* places = m_context.GetPlaces()) {
      for (int i = 0; i < places->GetCount(); ++i) {
        // A row stores just its context's ID; its text is requested through LVN_GETDISPINFO when
        // needed, so a changed caption needs no change to the row. Inserting at the front gives
        // reverse order, which does not matter because SortRows follows.
        m_list.InsertItem(LVIF_TEXT | LVIF_PARAM, 0, LPSTR_TEXTCALLBACK, 0, 0, 0, places->GetAt(i)->GetID());
      }
      UpdateColumnWidths();
      SortRows();
      // Must come after sorting, because the place is looked up among the rows in their final
      // order. The released place is forgotten once it has been used, so that a later fill notes
      // the list as it then stands.
      CListRows(m_list).PutBack(shown);
      m_released.Forget();
      // The inclusion list was emptied above and is filled again by the handler of this message.
      // Posting it lets the fill finish and redrawing resume first. With no selection the
      // inclusion list stays empty.
      if (selected > 0) PostMessage(WM_SELECT_ITEM, selected);
    }
  } catch (const std::exception& e) {
    GetLog()->Error(u"CDlgPagePlaces::FillContextList(): %S", e.what());
  }
  // Clears the flag that makes OnSetFocus fill the list; left set, it would cause a rebuild each
  // time the page gets the focus.
  m_context.SetPlacesPageContextsChanged(FALSE);
  m_list.SetRedraw(TRUE);
  m_list.Invalidate();
}

void CDlgPagePlaces::SortRows() {
  m_list.SortItems(&ComparePlaceCaptions, reinterpret_cast<DWORD_PTR>(m_context.GetPlaces()));
}

// Lists the contexts other than the selected one, ticked where the link in the current direction
// exists. Without a selected context the list is just emptied. It relies on the selection mark of
// the context list, so that mark must be set before the call.
void CDlgPagePlaces::FillInclusionList() {
  if (m_inclusions.GetSafeHwnd() == nullptr) return;
  m_inclusions.SetRedraw(FALSE);
  try {
    m_inclusions.DeleteAllItems();
    CPlaceItems* places = m_context.GetPlaces();
    const CPlaceItem* selected = GetSelectedPlace();
    if (places != nullptr && selected != nullptr) {
      const Direction direction = GetDirection();
      for (int i = 0; i < places->GetCount(); ++i) {
        const CPlaceItem* other = places->GetAt(i);
        if (other == nullptr || other == selected) continue;
        // The tick is a state image whose index is stored in bits 12 to 15 of the item state;
        // index 2, for instance, becomes 0x2000. ToggleInclusion reads it back from there to
        // decide between adding and removing.
        const UINT state = IsIncluded(*selected, *other, direction) ? kChecked : kUnchecked;
        m_inclusions.InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_STATE, 0, LPSTR_TEXTCALLBACK,
                                INDEXTOSTATEIMAGEMASK(state), LVIS_STATEIMAGEMASK, 0, other->GetID());
      }
      m_inclusions.FitColumnToRows();
      InclusionSort sort{places, selected, direction};
      m_inclusions.SortItems(&CompareInclusions, reinterpret_cast<DWORD_PTR>(&sort));
    }
  } catch (const std::exception& e) {
    GetLog()->Error(u"CDlgPagePlaces::FillInclusionList(): %S", e.what());
  }
  m_inclusions.SetRedraw(TRUE);
  m_inclusions.Invalidate();
}

void CDlgPagePlaces::UpdateColumnWidths() {
  if (m_list.GetSafeHwnd() == nullptr) return;
  // The automatic width covers the captions alone, so room is added for each sign column that is
  // switched on, whether or not a row has a sign. A text width of 120 with both signs at 16 gives
  // 152; if the rows have 200 to fill, the column becomes 200.
  m_list.SetColumnWidth(0, LVSCW_AUTOSIZE);
  int width = m_list.GetColumnWidth(0);
  if (ShowNoteSigns()) width += IconSize();
  if (ShowClosedSigns()) width += IconSize();
  // At least as wide as the rows; the inclusions cut a long caption instead
  // of scrolling sideways.
  m_list.SetColumnWidth(0, std::max<int>(width, m_list.GetRowsWidth()));
  if (m_inclusions.GetSafeHwnd() != nullptr) m_inclusions.FitColumnToRows();
}

// --- layout --------------------------------------------------------------------

void CDlgPagePlaces::OnSize(UINT nType, int cx, int cy) {
  CDlgPage::OnSize(nType, cx, cy);
  RecalcLayout();
}

void CDlgPagePlaces::RecalcLayout() {
  // Leaves the layout alone before the list exists, while the note dialog is open and while a
  // caption is being edited.
  if (m_list.GetSafeHwnd() == nullptr || !CanResize()) return;
  CRect client;
  GetClientRect(&client);
  // For a client height of 240 and a label 20 high, the list starts at 25. With inclusions it gets
  // 120 - 25 = 95 and the combo box starts at 120; without them it gets 240 - 5 - 25 = 210. The
  // minimum of 100 keeps the upper list usable when the page is less than 200 high.
  const int half = std::max<int>(client.Height() / 2, 100);
  CRect label;
  m_label.GetWindowRect(&label);
  m_label.MoveWindow(5, 5, label.Width(), label.Height());
  const int top = label.Height() + 5;
  const BOOL inclusions = ShowInclusions();
  const int listHeight = inclusions ? half - top : client.bottom - 5 - top;
  m_list.MoveWindow(5, top, client.right - 10, listHeight);
  if (inclusions) {
    const int comboTop = top + listHeight;
    m_direction.SetDropDownHeight(100);
    m_direction.MoveWindow(5, comboTop, client.Width() - 10, 100);
    // The height given to a combo box covers its drop-down part as well, so the height of the
    // closed box is read back from the window. In the example above, a closed height of 22 puts
    // the inclusion list at 142 with a height of 93.
    CRect combo;
    m_direction.GetWindowRect(&combo);
    const int below = comboTop + combo.Height();
    m_inclusions.MoveWindow(5, below, client.right - 10, std::max<int>(client.bottom - 5 - below, 0));
    UpdateColumnWidths();
  }
  if ((m_inclusions.IsWindowVisible() != FALSE) != (inclusions != FALSE)) {
    m_direction.ShowWindow(inclusions ? SW_SHOW : SW_HIDE);
    m_inclusions.ShowWindow(inclusions ? SW_SHOW : SW_HIDE);
  }
  // A top row cut for another height shows whole; the selection then comes
  // into view as far as it must.
  CListRows(m_list).Resized();
  // Runs after the top row has been settled, because that step may itself scroll the marked row
  // out of sight.
  if (const int mark = m_list.GetSelectionMark(); mark >= 0) m_list.EnsureVisible(mark, FALSE);
}

BOOL CDlgPagePlaces::CanResize() const { return !m_bNoteDialogOpen && !IsEditingCaption(); }

BOOL CDlgPagePlaces::IsEditingCaption() const {
  // The list answers with the handle of its edit box, or 0 while no caption is being edited, so no
  // separate flag has to be kept in step.
  return m_list.GetSafeHwnd() != nullptr && m_list.SendMessage(LVM_GETEDITCONTROL) != 0;
}

void CDlgPagePlaces::CancelLabelEdit() {
  if (IsEditingCaption()) m_list.CancelEditLabel();
}

// --- showing and hiding --------------------------------------------------------

void CDlgPagePlaces::OnSetFocus(CWnd* pOldWnd) {
  CDlgPage::OnSetFocus(pOldWnd);
  m_context.SetRememberedTodoItemID(-1);
  // Changes made while the page is in the background need only set this flag; the list is then
  // rebuilt once, when the page gets the focus. FillContextList resets it.
  if (m_context.GetPlacesPageContextsChanged()) FillContextList();
  ShowCommandBar(TRUE);
  PostMessage(WM_UPDATE_TOOLBARS);
}

void CDlgPagePlaces::OnCancelMode() {
  CDlgPage::OnCancelMode();
  // Leaving the page drops an unfinished caption edit rather than completing it.
  CancelLabelEdit();
  ShowCommandBar(FALSE);
  CloseFindDialog();
}

LRESULT CDlgPagePlaces::OnUpdateToolbarsMessage(WPARAM, LPARAM) {
  CWnd* host = BarHost();
  // This message is often posted and may arrive after the user has moved on, so the bar is shown
  // only while the page is visible and its host is the foreground window. The buttons are updated
  // in either case.
  if (IsWindowVisible() && host != nullptr && ::GetForegroundWindow() == host->m_hWnd) ShowCommandBar(TRUE);
  UpdateToolbar();
  return 0;
}

// --- the selection ---------------------------------------------------------------

LONG CDlgPagePlaces::GetSelectedPlaceID() const {
  if (m_list.GetSafeHwnd() == nullptr) return 0;
  // The page takes the selection mark, not the LVIS_SELECTED state, as its selection. Code that
  // moves the selection must therefore set both, as MarkRow does. The result is 0 when no row is
  // marked.
  const int mark = m_list.GetSelectionMark();
  return mark >= 0 ? static_cast<LONG>(m_list.GetItemData(mark)) : 0;
}

CPlaceItem* CDlgPagePlaces::GetSelectedPlace() const {
  CPlaceItems* places = m_context.GetPlaces();
  const LONG id = GetSelectedPlaceID();
  // The result belongs to the collection, so it must not be deleted or kept across a reload. It is
  // null when nothing is marked and also when the marked row's context is no longer in the
  // collection.
  return places != nullptr && id > 0 ? places->FindByID(id) : nullptr;
}

// Searches by ID because sorting changes the row numbers; a row number is good only until the next
// fill or sort.
int CDlgPagePlaces::FindRow(LONG placeId) const {
  for (int row = 0; row < m_list.GetItemCount(); ++row)
    if (static_cast<LONG>(m_list.GetItemData(row)) == placeId) return row;
  return -1;
}

LONG CDlgPagePlaces::GetRememberedSelection() const { return m_context.GetRememberedContextSelection(0); }

void CDlgPagePlaces::RememberSelection(LONG placeId) {
  // Both remembered values are set in one call, so the one at index 1 is read and passed back
  // unchanged; this page uses index 0. The configuration gets 0 for a negative ID, and
  // OnInitDialog treats 0 as no selection.
  m_context.SetRememberedContextSelection(placeId, m_context.GetRememberedContextSelection(1));
  if (CDatabaseConfig* config = m_context.GetDatabaseConfig()) config->SetPlacesSelectedItemID(std::max<LONG>(placeId, 0));
}

void CDlgPagePlaces::MarkRow(int row) {
  const int old = m_list.GetSelectionMark();
  // The old row is cleared first so that two rows are not shown as selected. Both state changes
  // raise LVN_ITEMCHANGED at once, so OnListItemChanged runs inside these calls, before the mark
  // is set below.
  if (old >= 0 && old != row) m_list.SetItemState(old, 0, LVIS_SELECTED | LVIS_FOCUSED);
  m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_list.SetSelectionMark(row);
  m_list.EnsureVisible(row, FALSE);
}

LRESULT CDlgPagePlaces::OnSelectItem(WPARAM wParam, LPARAM) {
  const auto id = static_cast<LONG>(wParam);
  if (id <= 0) return 0;
  const int row = FindRow(id);
  if (row < 0) return 0;
  CancelLabelEdit();
  // A hidden page takes the selection but not the focus, which would otherwise be pulled away from
  // the page in use.
  if (IsWindowVisible()) m_list.SetFocus();
  MarkRow(row);
  // Needed even though marking a row can fill the list through OnListItemChanged: that handler
  // does nothing when the ID is already the remembered one, as happens when the same context is
  // selected again after a rebuild.
  FillInclusionList();
  UpdateToolbar();
  return 0;
}

void CDlgPagePlaces::OnListItemChanged(const NMLISTVIEW& change) {
  if ((change.uChanged & LVIF_STATE) == 0) return;
  const BOOL nowSelected = (change.uNewState & LVIS_SELECTED) != 0;
  const BOOL wasSelected = (change.uOldState & LVIS_SELECTED) != 0;
  // Reacts to a real change of the selected state; changes of the focus alone pass through. Moving
  // from one row to another arrives as two notifications, one for the row losing the state and one
  // for the row gaining it.
  if (nowSelected && !wasSelected) {
    CPlaceItems* places = m_context.GetPlaces();
    const auto id = static_cast<LONG>(change.lParam);
    // A row whose context is gone from the collection is remembered as 0, so no dead ID reaches
    // the configuration.
    const LONG known = places != nullptr && places->FindByID(id) != nullptr ? id : 0;
    if (known != GetRememberedSelection()) {
      m_context.ResetContextSelection();
      // MarkRow sets the mark only after the state change that leads here, and FillInclusionList
      // reads the selected context from the mark. Without this line it would list the inclusions
      // of the previously marked context.
      m_list.SetSelectionMark(change.iItem);
      RememberSelection(known);
      FillInclusionList();
    }
  } else if (wasSelected && !nowSelected && GetRememberedSelection() > 0) {
    m_context.ResetContextSelection();
    m_inclusions.DeleteAllItems();
  }
}

// --- notifications -------------------------------------------------------------

BOOL CDlgPagePlaces::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header != nullptr && header->hwndFrom == m_list.GetSafeHwnd() && OnListNotify(header, pResult)) return TRUE;
  if (header != nullptr && header->hwndFrom == m_inclusions.GetSafeHwnd() && OnInclusionsNotify(header, pResult))
    return TRUE;
  return CDlgPage::OnNotify(wParam, lParam, pResult);
}

// Returns TRUE for the codes it deals with, and the others go on to the base class. The result
// stays 0 unless a case sets it: for LVN_BEGINLABELEDIT that lets the edit start, and for
// LVN_ENDLABELEDIT it keeps the control from storing the typed text, so the row goes on asking for
// its caption.
BOOL CDlgPagePlaces::OnListNotify(NMHDR* header, LRESULT* pResult) {
  *pResult = 0;
  switch (header->code) {
    case LVN_GETDISPINFO: {
      auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
      CPlaceItems* places = m_context.GetPlaces();
      const CPlaceItem* place = places != nullptr ? places->FindByID(static_cast<LONG>(info->item.lParam)) : nullptr;
      if (place != nullptr && (info->item.mask & LVIF_TEXT) != 0) {
        // The control reads the text after this handler has returned, so it is kept in a member; a
        // local string would be gone by then. Both lists share the member, and the pointer is good
        // until the next request.
        m_strRowText = place->IsCaptionEmpty() ? m_strUnnamed : place->GetCaption();
        info->item.pszText = const_cast<LPTSTR>(m_strRowText.GetString());
      }
      return TRUE;
    }
    case NM_CUSTOMDRAW: {
      auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
      // Custom drawing is requested in stages: the answer to the first asks for a notification per
      // row, and the answer to that asks for another once the row is painted. Drawing the signs
      // then puts them on top of the caption and the selection colour.
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *pResult = CDRF_NOTIFYITEMDRAW;
      } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        *pResult = CDRF_NOTIFYPOSTPAINT;
      } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPOSTPAINT) {
        DrawRowSigns(*draw);
      }
      return TRUE;
    }
    case LVN_ITEMCHANGED:
      OnListItemChanged(*reinterpret_cast<NMLISTVIEW*>(header));
      return TRUE;
    case LVN_BEGINLABELEDIT:
      OnBeginLabelEdit();
      return TRUE;
    case LVN_ENDLABELEDIT:
      OnEndLabelEdit(*reinterpret_cast<NMLVDISPINFO*>(header));
      return TRUE;
    case NM_CLICK:
      OnListClick(*reinterpret_cast<NMITEMACTIVATE*>(header));
      return TRUE;
    case NM_SETFOCUS:
    case NM_KILLFOCUS:
      UpdateToolbar();
      return TRUE;
    case ui::kContextMenuGesture:
      ShowContextMenu(reinterpret_cast<NMRGINFO*>(header)->ptAction);
      *pResult = 1;
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CDlgPagePlaces::OnInclusionsNotify(NMHDR* header, LRESULT* pResult) {
  *pResult = 0;
  switch (header->code) {
    case LVN_GETDISPINFO: {
      auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
      CPlaceItems* places = m_context.GetPlaces();
      const CPlaceItem* place = places != nullptr ? places->FindByID(static_cast<LONG>(info->item.lParam)) : nullptr;
      if (place != nullptr && (info->item.mask & LVIF_TEXT) != 0) {
        m_strRowText = place->IsCaptionEmpty() ? m_strUnnamed : place->GetCaption();
        info->item.pszText = const_cast<LPTSTR>(m_strRowText.GetString());
      }
      return TRUE;
    }
    case NM_CLICK:
      OnInclusionsClick(*reinterpret_cast<NMITEMACTIVATE*>(header));
      return TRUE;
    case LVN_KEYDOWN:
      // Space acts on the marked row just as a click does, because ToggleInclusion finds its row
      // through the selection mark.
      if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == VK_SPACE) ToggleInclusion();
      return TRUE;
    default:
      return FALSE;
  }
}

void CDlgPagePlaces::DrawRowSigns(const NMLVCUSTOMDRAW& draw) {
  CPlaceItems* places = m_context.GetPlaces();
  const CPlaceItem* place = places != nullptr ? places->FindByID(static_cast<LONG>(draw.nmcd.lItemlParam)) : nullptr;
  if (place == nullptr) return;
  const int size = IconSize();
  CRect item(draw.nmcd.rc);
  m_list.GetItemRect(static_cast<int>(draw.nmcd.dwItemSpec), &item, LVIR_BOUNDS);
  // The signs end where the rows do: left of the vertical scroll bar while it shows.
  const int right = m_list.GetRowsWidth();
  const BOOL notes = ShowNoteSigns();
  const BOOL closedSigns = ShowClosedSigns() && !place->IsOpenNow();
  const BOOL hasNote = place->HasNote();
  int strip = 0;
  // The strip is blanked so that a long caption does not show through the signs. With the right
  // edge at 200 and signs of 16, a closed context with note signs switched on clears 168 to 200.
  // The note's column is kept free even without a note, so the closed signs stay aligned at 168.
  // With note signs off, the closed sign moves to 184.
  if (closedSigns) {
    strip = notes ? 2 * size : size;
  } else if (notes && hasNote) {
    strip = size;
  }
  HDC dc = draw.nmcd.hdc;
  if (strip > 0) {
    RECT blank{right - strip, item.top, right, item.bottom};
    ::FillRect(dc, &blank, m_context.GetBackgroundBrush());
  }
  CImageList* images = SignImages();
  int x = right - size;
  if (notes) {
    // In this image list, index 1 is the note sign and index 2 the closed sign. `x` moves left
    // whenever the note column is switched on, not just when this row has a note.
    if (hasNote && images != nullptr) images->Draw(CDC::FromHandle(dc), 1, CPoint(x, item.top - 1), ILD_TRANSPARENT);
    x -= size;
  }
  if (closedSigns && images != nullptr) images->Draw(CDC::FromHandle(dc), 2, CPoint(x, item.top - 1), ILD_TRANSPARENT);
}

void CDlgPagePlaces::OnInclusionsClick(const NMITEMACTIVATE& click) {
  CancelLabelEdit();
  // A click below the last row has the index -1. Without a selected context there is no link to
  // change, so the click is ignored.
  if (click.iItem < 0 || GetSelectedPlace() == nullptr) return;
  const int old = m_inclusions.GetSelectionMark();
  if (old >= 0 && old != click.iItem) m_inclusions.SetItemState(old, 0, LVIS_SELECTED | LVIS_FOCUSED);
  m_inclusions.SetItemState(click.iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // Set before toggling, because ToggleInclusion takes the row from the mark and not from the
  // click.
  m_inclusions.SetSelectionMark(click.iItem);
  ToggleInclusion();
}

// --- inclusions ------------------------------------------------------------------

HRESULT CDlgPagePlaces::ToggleInclusion() {
  // Adds or removes the link between the selected context and the marked row. The link and its
  // owner are saved in one transaction where one can be started; the owner's list of links in
  // memory changes after that has succeeded. S_FALSE means there was nothing to toggle, and a
  // failure code is returned after the user has been told.
  CPlaceItems* places = m_context.GetPlaces();
  CDataProvider* provider = m_context.GetProvider();
  const int row = m_inclusions.GetSelectionMark();
  CPlaceItem* selected = GetSelectedPlace();
  CPlaceItem* other = places != nullptr && row >= 0 ? places->FindByID(static_cast<LONG>(m_inclusions.GetItemData(row)))
                                                    : nullptr;
  if (provider == nullptr || selected == nullptr || other == nullptr) return S_FALSE;

  // The including context holds the link, so it is the one that changes.
  const BOOL includedByIt = GetDirection() == kIncludedByIt;
  CPlaceItem* owner = includedByIt ? selected : other;
  const CPlaceItem* target = includedByIt ? other : selected;
  std::unique_ptr<CPlaceItem> before;
  // The copy is taken before anything changes, since undo needs the old links and version. Without
  // an undo manager it stays null, and RecordPlaceUndo does not use it.
  if (m_context.GetUndoManager() != nullptr) before.reset(static_cast<CPlaceItem*>(owner->Clone()));
  CPlaceRelationItem* link = owner->FindRelation(target->GetID(), owner->GetID());

  // The row's tick decides what happens: a ticked row is excluded, any other is included. The old
  // state is kept to restore the row after a failure.
  const UINT state = STATEIMAGEMASKTOINDEX(m_inclusions.GetItemState(row, LVIS_STATEIMAGEMASK));
  const BOOL exclude = state == kChecked;
  m_inclusions.SetItemState(row, INDEXTOSTATEIMAGEMASK(exclude ? kUnchecked : kChecked), LVIS_STATEIMAGEMASK);

  std::unique_ptr<CPlaceRelationItem> added;
  const BOOL linkWasDeleted = link != nullptr && link->IsDeleted();
  const LONGLONG oldVer = owner->GetVer();
  HRESULT hr = provider->BeginTransaction();
  // If no transaction could be started, the saves are still tried, but EndTransaction is then
  // skipped, as there is nothing to end. The result is reset so that the failed start does not
  // block them.
  const BOOL transaction = SUCCEEDED(hr);
  hr = S_OK;
  if (exclude) {
    // A link still marked as new is not saved as deleted; it is just dropped from memory further
    // down.
    if (link != nullptr && !link->IsNew()) {
      link->SetDeleted(TRUE);
      hr = provider->SavePlaceRelation(link);
    }
  } else if (link == nullptr) {
    // The new link is held by the smart pointer until the save has succeeded, so the failure path
    // frees it without further code.
    added = std::make_unique<CPlaceRelationItem>();
    added->SetPlaceID(target->GetID());
    added->SetParentPlaceID(owner->GetID());
    hr = provider->SavePlaceRelation(added.get());
  } else {
    // A link that exists but is marked as deleted is revived, so the owner does not end up with
    // two links to the same context.
    link->SetDeleted(FALSE);
    hr = provider->SavePlaceRelation(link);
  }
  if (SUCCEEDED(hr)) hr = StampAndSave(owner);
  // EndTransaction receives the result so far, and its own result replaces it, so a failure while
  // ending the transaction also leads to the restoring branch below.
  if (transaction) hr = provider->EndTransaction(hr);
  if (FAILED(hr)) {
    // The file kept the old state: so do the row, the link and the owner.
    m_inclusions.SetItemState(row, INDEXTOSTATEIMAGEMASK(state), LVIS_STATEIMAGEMASK);
    if (link != nullptr) link->SetDeleted(linkWasDeleted);
    owner->SetVer(oldVer);
    CheckResultById(hr, IDS_CONTEXT_SAVE_ERROR, 0);
    return hr;
  }
  m_context.SetTodoContextsChanged(TRUE);
  if (exclude && link != nullptr) {
    // Detached before it is freed, so that the owner does not keep a pointer to a deleted link. In
    // the other branch, release() passes the new link on to the owner.
    owner->RemoveRelation(link);
    delete link;
  } else if (added) {
    owner->AddRelation(added.release());
  }
  // Comes last because the action is built from the owner as it now is, with the new version and
  // the changed links.
  RecordPlaceUndo(before.get(), owner, nullptr);
  return hr;
}

// Gives the context a fresh version number and saves it. The caller must make sure there is a
// provider. If no number can be had, the context is untouched; if the save fails, it already
// carries the new number, so the caller has to put the old one back, as ToggleInclusion does.
HRESULT CDlgPagePlaces::StampAndSave(CPlaceItem* place) {
  CDataProvider* provider = m_context.GetProvider();
  LONGLONG version = 0;
  HRESULT hr = provider->GetNextVersion(&version);
  if (FAILED(hr)) return hr;
  place->SetVer(version);
  return provider->SavePlace(place);
}

// Takes over `nested`: it is passed on to the new action, or deleted here when there is no undo
// manager. A negative result from AddAction means that the action was not accepted, so it is freed
// here; otherwise it must not be touched again.
void CDlgPagePlaces::RecordPlaceUndo(const CPlaceItem* before, const CPlaceItem* after, CUndoAction* nested) {
  CUndoManager* undo = m_context.GetUndoManager();
  if (undo == nullptr) {
    delete nested;
    return;
  }
  auto* action = new CUndoActionPlace(m_context.GetTodoTree(), m_context.GetPlaces(), before, after, nested);
  if (undo->AddAction(action) < 0) delete action;
}

void CDlgPagePlaces::OnDirectionChanged() {
  // The setting has to be written before the list is filled, because FillInclusionList gets the
  // direction from the configuration and not from the combo box.
  if (CDatabaseConfig* config = m_context.GetDatabaseConfig()) config->SetShowInclPlaces(m_direction.GetCurSel());
  FillInclusionList();
}

// --- the row menu ------------------------------------------------------------------

void CDlgPagePlaces::ShowContextMenu(POINT at) {
  if (CWnd::GetFocus() != &m_list || IsEditingCaption() || m_hListMenu == nullptr) return;
  CPoint point(at);
  // For an emulated tap the menu opens at the caption of the marked row, converted to screen
  // coordinates. For a real one the row under the pointer is selected first, so that the commands
  // are updated for, and act on, the row that was touched.
  if (m_list.IsEmulatingTap()) {
    CRect label;
    const int mark = m_list.GetSelectionMark();
    if (mark >= 0 && m_list.GetItemRect(mark, &label, LVIR_LABEL)) {
      point = label.TopLeft();
      m_list.ClientToScreen(&point);
    }
  } else {
    const DWORD pos = GetMessagePos();
    CPoint tap(GET_X_LPARAM(pos), GET_Y_LPARAM(pos));
    m_list.ScreenToClient(&tap);
    const int row = m_list.HitTest(tap);
    if (row >= 0 && row != m_list.GetSelectionMark()) {
      m_context.ResetContextSelection();
      MarkRow(row);
      CPlaceItems* places = m_context.GetPlaces();
      const auto id = static_cast<LONG>(m_list.GetItemData(row));
      RememberSelection(places != nullptr && places->FindByID(id) != nullptr ? id : -1);
    }
  }
  // The point (-1, -1) stands for no position, so the position of the last message is used.
  if (point.x == -1 && point.y == -1) {
    const DWORD pos = GetMessagePos();
    point = CPoint(GET_X_LPARAM(pos), GET_Y_LPARAM(pos));
  }
  CMenu menu;
  menu.Attach(m_hListMenu);
  AfxUpdateMenuCmdUI(&menu, this, TRUE);
  // CMenu destroys the menu it holds when it goes out of scope. Detaching keeps m_hListMenu alive
  // for the next time.
  menu.Detach();
  const UINT align = m_context.GetSettings().m_bLeftHandPopupMenus ? TPM_LEFTALIGN : TPM_RIGHTALIGN;
  const auto command =
      static_cast<UINT>(TrackPopupMenu(m_hListMenu, TPM_RETURNCMD | align, point.x, point.y, 0, m_hWnd, nullptr));
  // With TPM_RETURNCMD the menu returns the chosen ID instead of sending it, so the command is
  // sent here, after the menu has closed. A result of 0 means it was dismissed, and a tap on
  // another row that closed it then selects that row.
  if (command != 0) {
    SendMessage(WM_COMMAND, command);
    return;
  }
  const DWORD pos = GetMessagePos();
  CPoint tap(GET_X_LPARAM(pos), GET_Y_LPARAM(pos));
  m_list.ScreenToClient(&tap);
  if (const int row = m_list.HitTest(tap); row >= 0 && row != m_list.GetSelectionMark()) MarkRow(row);
}

// --- search ------------------------------------------------------------------------

BOOL CDlgPagePlaces::FindContext(LPCTSTR text, BOOL matchCase, BOOL wholeWord, BOOL findNext) {
  CPlaceItems* places = m_context.GetPlaces();
  if (places == nullptr || text == nullptr) return FALSE;
  // The search runs from the marked row to the end and does not wrap round. With row 3 marked, a
  // first search tests row 3 again, while a repeated one starts at row 4. Without a mark it starts
  // at row 0, which is then tested even for a repeated search.
  int start = m_list.GetSelectionMark();
  BOOL skipStart = findNext;
  if (start < 0) {
    start = 0;
    skipStart = FALSE;
  }
  CString wanted(text);
  if (!matchCase) wanted.MakeLower();
  for (int row = start; row < m_list.GetItemCount(); ++row) {
    if (row == start && skipStart) continue;
    const CPlaceItem* place = places->FindByID(static_cast<LONG>(m_list.GetItemData(row)));
    if (place == nullptr) continue;
    CString caption = place->GetCaption();
    BOOL hit = FALSE;
    if (wholeWord) {
      // Whole-word search compares the entire caption: "home" finds "Home" when case is ignored,
      // but not "Home office". The other branch accepts the text anywhere in the caption, and
      // lower-cases both sides to ignore case.
      hit = matchCase ? caption == text : caption.CompareNoCase(text) == 0;
    } else {
      if (!matchCase) caption.MakeLower();
      hit = caption.Find(wanted) >= 0;
    }
    if (hit) {
      m_list.SetFocus();
      MarkRow(row);
      return TRUE;
    }
  }
  AfxMessageBox(LoadText(IDS_STRING_NOT_FOUND), MB_OK | MB_ICONINFORMATION);
  return FALSE;
}

// --- messages of the rest of the program ---------------------------------------------

LRESULT CDlgPagePlaces::OnApplyAppearance(WPARAM, LPARAM) {
  if (m_hListFont != nullptr) DeleteObject(m_hListFont);
  m_hListFont = m_context.GetSettings().CreateItemFont(0);
  CImageList* checks = m_context.GetCheckStateImageList(GetItemIconSize(m_context) >= (IsVGAScreen() ? 32 : 16));
  if (m_inclusions.GetSafeHwnd() != nullptr) {
    // The inclusion list gets the page's own copy of the check box images, not the context's list.
    // The previous copy is deleted before the new one is made, and without a copy the state images
    // are removed from the list.
    if (m_checkImages.GetSafeHandle() != nullptr) m_checkImages.DeleteImageList();
    if (checks != nullptr) m_checkImages.Create(checks);
    m_inclusions.SetImageList(m_checkImages.GetSafeHandle() != nullptr ? &m_checkImages : nullptr, LVSIL_STATE);
  }
  for (CMyListCtrl* list : {&m_list, &m_inclusions}) {
    if (list->GetSafeHwnd() != nullptr && m_hListFont != nullptr)
      list->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hListFont), TRUE);
  }
  return 0;
}

LRESULT CDlgPagePlaces::OnGetAdjacentItem(WPARAM wParam, LPARAM lParam) {
  auto* record = reinterpret_cast<ADJACENT_ITEM_DATA*>(lParam);
  if (record == nullptr) return 0;
  const int count = m_list.GetItemCount();
  // wParam 0 means the previous row, any other value the next. With five rows and entry 4, a step
  // forward gives row 5, which does not exist: nothing is marked, the result is 0, bHasNext is
  // false and bHasPrevious is true. The two flags are filled in whether or not the move succeeds.
  const int row = static_cast<int>(record->entry) + (wParam == 0 ? -1 : 1);
  LRESULT moved = 0;
  int now = static_cast<int>(record->entry);
  if (row >= 0 && row < count) {
    MarkRow(row);
    CPlaceItems* places = m_context.GetPlaces();
    record->entry = static_cast<UINT_PTR>(row);
    record->pItem = places != nullptr ? places->FindByID(static_cast<LONG>(m_list.GetItemData(row))) : nullptr;
    now = row;
    moved = 1;
  }
  record->bHasNext = now < count - 1;
  record->bHasPrevious = now > 0;
  return moved;
}

LRESULT CDlgPagePlaces::OnShowItemDetails(WPARAM wParam, LPARAM) {
  // wParam carries the handle of the list that asks; the result 1 tells the sender that it was not
  // this page's context list.
  if (reinterpret_cast<HWND>(wParam) != m_list.GetSafeHwnd()) return 1;
  ShowContextDetails();
  return 0;
}

LRESULT CDlgPagePlaces::OnClearList(WPARAM, LPARAM) {
  if (m_list.GetSafeHwnd() != nullptr) {
    // Saved on the first clearing only. A second one would find the list already empty and
    // overwrite the ID with 0, and FillContextList could not restore the selection.
    if (!m_released.IsHeld()) m_nReleasedSelection = GetSelectedPlaceID();
    // The place is noted while the rows still exist; FillContextList puts it back when the list is
    // filled again.
    m_released.Hold(CListRows(m_list).Note(), m_context);
    m_list.DeleteAllItems();
  }
  if (m_inclusions.GetSafeHwnd() != nullptr) m_inclusions.DeleteAllItems();
  return 0;
}

LRESULT CDlgPagePlaces::OnDataReloaded(WPARAM, LPARAM) {
  FillContextList();
  return 0;
}

// Repainting is enough where a row's look has changed, since text and signs are fetched from the
// contexts while drawing. It does not sort the rows or adjust the column widths.
void CDlgPagePlaces::InvalidateLists() {
  if (m_list.GetSafeHwnd() != nullptr) m_list.Invalidate();
  if (m_inclusions.GetSafeHwnd() != nullptr) m_inclusions.Invalidate();
}
