// The row painter's drawing: appearance (fonts, check boxes, date column,
// spacer), the tap zones that match it, the colours of a row and the
// decorations at its right end, and the date label.
#include "ui/pages/TodoItemPainter.h"

#include "app/AppContext.h"
#include "model/DateUtils.h"
#include "model/TodoItem.h"
#include "platform/base/Locale.h"
#include "platform/base/OleDateTime.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "storage/DatabaseConfig.h"
#include "ui/pages/DisplayHelpers.h"
#include "ui/pages/MyTreeCtrl.h"
#include "ui/pages/UiCommon.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr COLORREF kStartLabelText = RGB(0, 128, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr int kLabelCorner = 5;
constexpr int kLabelPadding = 4;     // added to a measured label's width
constexpr int kLabelStrikeInset = 5;

// Types 0 to 7 count as recurring and everything else does not. ui_common::IsRecurring makes the
// same test, so a change to the range has to be made in both places.
bool Recurs(const CTodoItem& task) {
  const LONG type = task.GetRecType();
  return type >= 0 && type <= 7;
}

// Measures in the given font and puts the DC's previous font back on return, so it can be called
// in the middle of drawing. A failed measurement leaves the width at 0.
int TextWidth(HDC dc, HFONT font, const CString& text) {
  platform::gui::ScopedSelect select(dc, font);
  SIZE size{0, 0};
  GetTextExtentPoint32(dc, text, text.GetLength(), &size);
  return size.cx;
}

// A list of the context by the icon size: below 16, 16 to 31, 32 and more.
CImageList* BySize(CAppContext& context, int iconSize, int list8, int list16, int list32) {
  return context.GetImageList(iconSize < 16 ? list8 : iconSize < 32 ? list16 : list32);
}

using ui_common::HorizontalLine;

// A date label's rounded box; the DC keeps whatever it had selected.
void LabelBox(HDC dc, const RECT& box, COLORREF fill, COLORREF edge) {
  // The pen and brush are declared before their selectors. Destruction runs backwards, so the old
  // objects are selected again before these two are deleted.
  CPen pen(PS_SOLID, 1, edge);
  CBrush brush(fill);
  platform::gui::ScopedSelect selectPen(dc, pen);
  platform::gui::ScopedSelect selectBrush(dc, brush);
  RoundRect(dc, box.left, box.top, box.right, box.bottom, kLabelCorner, kLabelCorner);
}

// Centres by the list's real image height, which may differ from iconSize. With a text rectangle
// from 10 to 34 and images 16 high, y is 10 + (24 - 16) / 2 = 14. A missing list or an index past
// its end draws nothing.
void DrawListImage(CImageList* list, int index, HDC dc, int x, const RECT& text, int iconSize) {
  if (!list || !list->GetSafeHandle() || index >= list->GetImageCount()) return;
  int cx = iconSize, cy = iconSize;
  ImageList_GetIconSize(list->GetSafeHandle(), &cx, &cy);
  ImageList_Draw(list->GetSafeHandle(), index, dc, x, text.top + (text.bottom - text.top - cy) / 2, ILD_TRANSPARENT);
}

}  // namespace

// --- what a row shows ----------------------------------------------------------

BOOL CTodoItemPainter::IsReminderShown(const CTodoItem& task, CAppContext& context) {
  // An active reminder is shown whatever the settings say. One in another state needs either the
  // data file's option or the program's option to be on; one of them is enough.
  CReminderItem* reminder = task.GetReminder();
  if (!reminder) return FALSE;
  if (reminder->GetReminderState() == REMINDER_STATE_ACTIVE) return TRUE;
  CDatabaseConfig* config = context.GetDatabaseConfig();
  return (config && config->GetShowDisRemSign()) || context.GetSettings().m_bShowDisabledReminderSign;
}

// A due date decides alone, and the start date is looked at only without one. Completion is tested
// before overdue, so a finished task that is past its date follows the setting for completed
// tasks.
BOOL CTodoItemPainter::IsDateLabelDrawn(const CTodoItem& task, DWORD status, const CAppSettings& settings) {
  if (!(status & DATESTATUS_SCHEDULED)) return FALSE;
  if (status & DATESTATUS_DUE_SET) {
    if (task.GetIsComplete()) return settings.m_bDrawCompleteDueText;
    if (status & DATESTATUS_OVERDUE) return settings.m_bDrawOverDueText;
    if (status & DATESTATUS_DUE_SOON) return settings.m_bDrawNearDueText;
    return settings.m_bDrawDueText;
  }
  return (status & DATESTATUS_START_SET) ? settings.m_bDrawStartText : FALSE;
}

// Tries the wordings from the most specific to the plainest: yesterday, the time or "today",
// tomorrow, a weekday, a number of days, the short date. A wording whose setting is off falls
// through to the next one. The result is empty when there is no date or it cannot be formatted.
CString CTodoItemPainter::FormatDateLabel(const CTodoItem& task, const CAppSettings& settings) {
  double due = 0.0, start = 0.0;
  const DWORD status = task.GetDateStatus(&due, &start);
  // Dates are day counts with the time as the fraction. A due value of 100 or less counts as not
  // set, and the start date is used; DrawDecorations applies the same limit to the underline.
  const double date = due > 100.0 ? due : start;
  if ((status & DATESTATUS_YESTERDAY) && settings.m_bUseYesterday) return GetYesterdayText();
  const BOOL withTime = (status & DATESTATUS_HAS_TIME) && settings.m_bShowDueTimeForToday;
  // The time setting is enough to enter this branch with the "today" word switched off. If the
  // time cannot be formatted, the word is the fallback in that case too.
  if ((status & DATESTATUS_TODAY) && (settings.m_bUseToday || withTime)) {
    if (withTime) {
      SYSTEMTIME time{};
      TCHAR text[64] = {};
      if (VariantTimeToSystemTime(date, &time) &&
          GetTimeFormat(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, text, 64) > 0)
        return text;
    }
    return GetTodayText();
  }
  if ((status & DATESTATUS_TOMORROW) && settings.m_bUseTomorrow) return GetTomorrowText();
  if (date <= 0.0) return CString();
  if ((status & DATESTATUS_THIS_WEEK) && settings.m_bUseWeekdaysForCurrentWeek) {
    if (LPCTSTR day = GetDayName(COleDateTime(date).GetDayOfWeek(), FALSE)) return day;
  }
  // Both sides are cut to whole days first, so the difference counts calendar days and not spans
  // of 24 hours. A date of 45000.25 seen at 44999.75 gives 1, although only half a day lies
  // between them.
  const long long days = static_cast<long long>(std::floor(date)) - static_cast<long long>(std::floor(COleDateTime::GetCurrentTime().m_dt));
  // Covers 30 days back to 30 days ahead; from 31 days on, either way, the short date is used.
  if (days > -31 && days < 31 && settings.m_bUseInNDays) return FormatDaysText(static_cast<int>(days));
  SYSTEMTIME day{};
  TCHAR text[64] = {};
  if (VariantTimeToSystemTime(std::floor(date), &day) &&
      GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &day, nullptr, text, 64) > 0)
    return text;
  return CString();
}

// --- appearance ----------------------------------------------------------------

void CTodoItemPainter::DeleteFonts() {
  // Clearing the handle makes a second call harmless and lets the drawing code test for a missing
  // bold font.
  if (m_hBoldRowFont) DeleteObject(m_hBoldRowFont);
  m_hBoldRowFont = nullptr;
}

// Brings the tree and the painter's measurements in line with the settings. The order matters: the
// fonts come first, since the bold font, the date column and the spacer are all derived from them,
// and the tap widths come last because they repeat the measured sizes. Without a tree window
// nothing is changed.
void CTodoItemPainter::ApplyAppearance() {
  if (!m_pTree->GetSafeHwnd()) return;
  CAppSettings& settings = m_context.GetSettings();
  m_nIconSize = GetItemIconSize(m_context);

  m_pTree->SetFonts(settings.CreateItemFont(0), settings.CreateSmallItemFont(0));
  m_pTree->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_pTree->GetRowFont()), TRUE);
  DeleteFonts();
  // The bold font copies the row font and changes the weight alone, so both keep the same face and
  // height. If it cannot be made the handle stays null, and measuring and drawing fall back to the
  // row font.
  LOGFONT bold{};
  if (GetObject(m_pTree->GetRowFont(), sizeof bold, &bold)) {
    bold.lfWeight = FW_BOLD;
    m_hBoldRowFont = CreateFontIndirect(&bold);
  }

  const BOOL large = m_context.IsHighResolution() ? m_nIconSize >= 32 : m_nIconSize >= 16;
  m_pTree->SetImageList(m_context.GetCheckStateImageList(large), TVSIL_STATE);

  HDC dc = GetDC(m_pTree->GetSafeHwnd());
  HFONT small = m_pTree->GetSmallRowFont();
  // The column becomes as wide as the widest of the sample texts below, so labels of different
  // wording can share one fixed width.
  int column = 0;
  for (LPCTSTR word : {GetYesterdayText(), GetTomorrowText(), GetTodayText()})
    column = std::max(column, TextWidth(dc, small, word));
  // A sample with a two-digit month, a two-digit day and wide digits stands for a long
  // short-format date in the user's locale.
  SYSTEMTIME farDay{};
  farDay.wYear = 8888;
  farDay.wMonth = 12;
  farDay.wDay = 22;
  TCHAR date[64] = {};
  if (GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &farDay, nullptr, date, 64) > 0)
    column = std::max(column, TextWidth(dc, small, date));
  // Days run from 1 to 7, the numbering of COleDateTime::GetDayOfWeek that FormatDateLabel passes
  // to the same function.
  for (int day = 1; day <= 7; ++day)
    if (LPCTSTR name = GetDayName(day, FALSE)) column = std::max(column, TextWidth(dc, small, name));
  column += kLabelPadding;
  // Compared before the old width is overwritten; the answer decides about the repaint at the end.
  const bool columnChanged = column != m_rcDateColumn.right;
  m_rcDateColumn = {0, 0, column, 0};

  // The spacer grows blank by blank until it measures at least three icons and the date column in
  // the small font: icons of 16 and a column of 60 ask for 108 pixels. Nothing here shortens it,
  // so after a change to smaller icons it keeps its length.
  const int room = 3 * m_nIconSize + column;
  int width = TextWidth(dc, small, m_strSpacer);
  while (width < room) {
    m_strSpacer += u' ';
    width = TextWidth(dc, small, m_strSpacer);
  }
  m_nSpacerWidth = width;
  // The same blanks have another width in the row fonts. DrawDecorations subtracts these values,
  // index 0 for normal and 1 for bold rows, to find where the caption itself ends.
  m_nSpacerRowWidth[0] = TextWidth(dc, m_pTree->GetRowFont(), m_strSpacer);
  m_nSpacerRowWidth[1] = m_hBoldRowFont ? TextWidth(dc, m_hBoldRowFont, m_strSpacer) : m_nSpacerRowWidth[0];
  ReleaseDC(m_pTree->GetSafeHwnd(), dc);

  // The tree reads its taps in the slots drawn here.
  m_pTree->SetStarWidth(m_nIconSize);
  m_pTree->SetNoteWidth(m_nIconSize);
  m_pTree->SetReminderWidth(m_nIconSize);
  m_pTree->SetRecurrenceWidth(m_nIconSize);
  m_pTree->SetDueDateWidth(column);
  if (columnChanged) m_pTree->Invalidate();
}

// Matches the tree's tap zones to the signs that the open data file shows. Without a data file's
// configuration, all five zones are switched on.
void CTodoItemPainter::ApplyTapZones() {
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  m_pTree->SetShowStar(!config || config->GetShowStarSign());
  m_pTree->SetShowNote(!config || config->GetShowNoteSign());
  m_pTree->SetShowReminder(!config || config->GetShowReminderSign());
  m_pTree->SetShowRecurrence(!config || config->GetShowRecurSign());
  m_pTree->SetShowDueDate(!config || config->GetShowDueDates());
  m_pTree->SetStarWidth(m_nIconSize);
  m_pTree->SetNoteWidth(m_nIconSize);
  m_pTree->SetReminderWidth(m_nIconSize);
  m_pTree->SetRecurrenceWidth(m_nIconSize);
  // A column of zero width has not been measured yet, so the tree keeps the width it has.
  if (m_rcDateColumn.right > 0) m_pTree->SetDueDateWidth(m_rcDateColumn.right);
}

// --- custom draw -----------------------------------------------------------------

BOOL CTodoItemPainter::GetRowColors(const CTodoItem& task, const CAppSettings& s, COLORREF* text, COLORREF* back) {
  // The first match wins: folder, completed, hidden from the to-do list, project, then due date. A
  // completed project is therefore coloured as completed, and an overdue project as a project.
  const DWORD status = task.GetDateStatus(nullptr);
  if (task.GetHideInToDoThisTask()) {
    *text = s.m_crFolderItemColor;
    *back = s.m_crFolderBackColor;
  } else if (task.GetIsComplete()) {
    *text = s.m_crCompleteItemColor;
    *back = s.m_crCompleteBackColor;
  } else if (task.GetHideInToDo(TRUE)) {
    *text = s.m_crHideInTodoItemColor;
    *back = s.m_crHideInTodoBackColor;
  } else if (task.GetIsProject(FALSE)) {
    *text = s.m_crProjectItemColor;
    *back = s.m_crProjectBackColor;
  } else if (status & DATESTATUS_DUE_SET) {
    // Overdue rules out near, so a task with both flags gets the overdue colours. DrawDecorations
    // makes the same choice for the underline and the label.
    const bool overdue = (status & DATESTATUS_OVERDUE) != 0;
    const bool near = !overdue && (status & DATESTATUS_DUE_SOON) != 0;
    *text = overdue ? s.m_crOverdueItemColor : near ? s.m_crNeardueItemColor : s.m_crDueItemColor;
    *back = overdue ? s.m_crOverdueBackColor : near ? s.m_crNeardueBackColor : s.m_crDueBackColor;
  } else {
    // Neither output has been written here, so the caller's default colours stay in force.
    return FALSE;
  }
  return TRUE;
}

// Corrects a row's state image from its task while the row is being painted. An image is set only
// where it disagrees, so a row that is already right is not changed in the middle of its own
// painting.
void CTodoItemPainter::RepairStateImage(HTREEITEM entry, UINT state, const CTodoItem& task) {
  // The image index sits in bits 12 to 15 of the item state: 0x3000 gives image 3.
  const int image = static_cast<int>((state & TVIS_STATEIMAGEMASK) >> 12);
  const BOOL folderBold = m_context.GetSettings().m_bFolderBold;
  if (task.GetHideInToDoThisTask()) {
    // Either folder image is accepted, so a mere difference between open and closed is left alone
    // here.
    if (image != kStateFolder && image != kStateFolderOpen)
      SetStateImage(entry, GetCheckStateImage(TRUE, FALSE, task.GetIsExpanded(), FALSE), folderBold, folderBold);
    return;
  }
  const BOOL complete = task.GetIsComplete();
  const BOOL box = Recurs(task) && ShowsRecurringBox();
  // Both sides are reduced to true or false before they are compared, so any non-zero BOOL counts
  // as complete. The branch covers both directions: a tick on an open task and a missing tick on a
  // finished one.
  if ((image == kStateComplete) != (complete != FALSE)) {
    SetStateImage(entry, GetCheckStateImage(FALSE, complete, task.GetIsExpanded(), box), FALSE, TRUE);
  } else if (!complete && box && image != kStateRecurring) {
    SetStateImage(entry, kStateRecurring, FALSE, FALSE);
  }
}

// The return values lead from one stage to the next. Without CDRF_NOTIFYITEMDRAW the control would
// send no item stages, and without CDRF_NOTIFYPOSTPAINT the call that draws the decorations would
// not come.
LRESULT CTodoItemPainter::OnCustomDraw(NMTVCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: {
      // Decorations stay at the right edge while the text scrolls sideways.
      const int scrollX = m_pTree->GetScrollPos(SB_HORZ);
      // The position is remembered before invalidating, so the repaint this causes finds both
      // values equal and does not ask for another.
      if (scrollX != m_nLastScrollX) {
        m_nLastScrollX = scrollX;
        m_pTree->Invalidate();
      }
      return CDRF_NOTIFYITEMDRAW;
    }
    case CDDS_ITEMPREPAINT: {
      auto entry = reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec);
      CTodoItem* task = m_pTree->GetItemData(static_cast<DWORD_PTR>(draw->nmcd.lItemlParam));
      if (!task) return CDRF_DODEFAULT;
      RepairStateImage(entry, m_pTree->GetItemState(entry, TVIS_STATEIMAGEMASK), *task);
      // A selected row keeps the colours the control has chosen for its selection.
      if (!(draw->nmcd.uItemState & CDIS_SELECTED))
        GetRowColors(*task, m_context.GetSettings(), &draw->clrText, &draw->clrTextBk);
      return CDRF_NOTIFYPOSTPAINT;
    }
    case CDDS_ITEMPOSTPAINT: {
      CTodoItem* task = m_pTree->GetItemData(static_cast<DWORD_PTR>(draw->nmcd.lItemlParam));
      if (task) DrawDecorations(draw, *task);
      return CDRF_DODEFAULT;
    }
    default:
      return CDRF_DODEFAULT;
  }
}

// Works out the width of each slot first and draws afterwards, because every position is counted
// back from the right edge. From there leftwards the slots are star, note, reminder, date and
// recurrence. The drawing order matters too: the caption's lines come before the area is cleared,
// and the icons and the label go on top of the cleared area.
void CTodoItemPainter::DrawDecorations(NMTVCUSTOMDRAW* draw, CTodoItem& task) {
  auto entry = reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec);
  HDC dc = draw->nmcd.hdc;
  RECT text{};
  if (!m_pTree->GetItemRect(entry, &text, TRUE)) return;
  // The row's right edge is used and not the text's, so the decorations do not move with the
  // length of the caption.
  const int right = draw->nmcd.rc.right;
  const CAppSettings& s = m_context.GetSettings();
  CDatabaseConfig& config = FileSettings();

  // 1. What the task has.
  const BOOL complete = task.GetIsComplete();
  double due = 0.0, start = 0.0;
  const DWORD status = task.GetDateStatus(&due, &start);
  const BOOL dueSet = (status & DATESTATUS_DUE_SET) != 0;
  const BOOL hasNote = task.HasNote();
  const BOOL recurs = Recurs(task);
  const BOOL reminderShown = IsReminderShown(task, m_context);
  const BOOL reminderActive = task.GetReminder() && task.GetReminder()->GetReminderState() == REMINDER_STATE_ACTIVE;

  // 2. and 3. The slots, from the right edge leftwards.
  const BOOL showStar = config.GetShowStarSign();
  const BOOL showNote = config.GetShowNoteSign();
  const BOOL showReminder = config.GetShowReminderSign();
  const BOOL showDates = config.GetShowDueDates();
  const BOOL showRecur = config.GetShowRecurSign();
  const BOOL fixed = config.GetShowFixedLabels();
  const BOOL drawLabel = showDates && IsDateLabelDrawn(task, status, s);
  const BOOL drawReminder = reminderShown && showReminder;
  const BOOL drawRecur = recurs && showRecur;
  CString label;
  if (drawLabel) label = FormatDateLabel(task, s);
  HFONT small = m_pTree->GetSmallRowFont();

  const int icon = m_nIconSize;
  const int starSlot = showStar ? icon : 0;
  int noteSlot = hasNote && showNote ? icon : 0;
  // With fixed labels an empty note slot is kept if something is drawn further left, so that the
  // signs of different rows stand in columns. With nothing to its left the slot is given up and
  // the caption has the room.
  if (!noteSlot && showNote && fixed && (drawReminder || drawLabel || drawRecur)) noteSlot = icon;
  int reminderSlot = drawReminder ? icon : 0;
  if (!reminderSlot && showReminder && fixed && (drawLabel || drawRecur)) reminderSlot = icon;
  int dateSlot = 0;
  if (drawLabel) {
    // Either the common column width, which lines the labels up, or just the room this label's own
    // text needs.
    dateSlot = config.GetShowFixedDueLabels() ? m_rcDateColumn.right : TextWidth(dc, small, label) + kLabelPadding;
  } else if (drawRecur && showDates && fixed) {
    dateSlot = m_rcDateColumn.right;
  }
  const int recurSlot = drawRecur ? icon : 0;
  // With icons of 16, a date slot of 60 and all signs shown this is 124. At a right edge of 400
  // the recurrence icon starts at 276, the date box runs from 292 to 352, and the reminder, note
  // and star start at 352, 368 and 384.
  const int slots = starSlot + noteSlot + reminderSlot + dateSlot + recurSlot;

  // Everything selected or set from here on is undone by the RestoreDC at the end, so no path in
  // between may return early.
  const int saved = SaveDC(dc);
  // 4. and 5. Strike-out and underline along the caption, not its spacer.
  // The tree's text rectangle already starts right of the root lines.
  const BOOL bold = (m_pTree->GetItemState(entry, TVIS_BOLD) & TVIS_BOLD) != 0;
  // The item's text includes the trailing spacer, so its width in this row's font is taken off;
  // otherwise the lines would run on under the blanks.
  const int lineEnd = text.right - m_nSpacerRowWidth[bold ? 1 : 0];
  if (complete && s.m_bStrikeoutCompleteTasks) {
    HorizontalLine(dc, PS_SOLID, s.m_crCompleteItemColor, text.left, (text.top + text.bottom) / 2, lineEnd);
  } else if (!complete && due > 100.0) {
    const bool overdue = (status & DATESTATUS_OVERDUE) != 0;
    const bool near = !overdue && (status & DATESTATUS_DUE_SOON) != 0;
    const BOOL underline = overdue ? s.m_bUnderlineOverDueTasks : near ? s.m_bUnderlineNearDueTasks : s.m_bUnderlineDueTasks;
    const COLORREF color = overdue ? s.m_crOverdueUnderlineColor : near ? s.m_crNeardueUnderlineColor : s.m_crDueUnderlineColor;
    if (underline) HorizontalLine(dc, PS_DASH, color, text.left, text.bottom - 1, lineEnd);
  }

  // 6. The decoration area, over whatever of the row text reaches it; a
  // caption cut there ends in an ellipsis, so it does not look complete.
  if (slots > 0) {
    SelectObject(dc, m_hBackgroundPen);
    SelectObject(dc, m_hBackgroundBrush);
    RECT area{right - slots, draw->nmcd.rc.top, right, draw->nmcd.rc.bottom};
    FillRect(dc, &area, m_hBackgroundBrush);
    // Only a caption that really reaches into the area is cut. One ending at 270 before an area
    // that starts at 276 needs no ellipsis.
    if (lineEnd > area.left) {
      HFONT rowFont = bold && m_hBoldRowFont ? m_hBoldRowFont : m_pTree->GetRowFont();
      static const CString kEllipsis(u"\u2026");
      const int width = TextWidth(dc, rowFont, kEllipsis) + 2;
      RECT cut{area.left - width, text.top, area.left, text.bottom};
      // When the ellipsis would cover the very start of the caption it is left out, and the
      // caption simply ends at the area.
      if (cut.left > text.left) {
        HBRUSH back = CreateSolidBrush(draw->clrTextBk);
        FillRect(dc, &cut, back);
        DeleteObject(back);
        SelectObject(dc, rowFont);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, draw->clrText);
        DrawText(dc, kEllipsis, kEllipsis.GetLength(), &cut, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      }
    }
  }

  // 7. to 10. The icons.
  if (starSlot) {
    // Image 0 is the unstarred sign, which is drawn as well; 1 is a star on an open task and 2 a
    // star on a completed one.
    const int image = !task.GetStarred() ? 0 : complete ? 2 : 1;
    DrawListImage(BySize(m_context, icon, IMAGELIST_STARS_8, IMAGELIST_STARS_16, IMAGELIST_STARS_32), image, dc,
                  right - starSlot, text, icon);
  }
  const BOOL largeSigns = m_context.IsHighResolution() ? icon >= 32 : icon >= 16;
  // Tests for the note itself and not for the slot, since a slot may have been reserved only to
  // keep the columns aligned and must then stay blank.
  if (hasNote && showNote) {
    DrawListImage(m_context.GetImageList(largeSigns ? IMAGELIST_SIGNS : IMAGELIST_SMALL_SIGNS), complete ? 3 : 1, dc,
                  right - starSlot - noteSlot, text, icon);
  }
  if (drawReminder) {
    DrawListImage(BySize(m_context, icon, IMAGELIST_BELLS_8, IMAGELIST_BELLS_16, IMAGELIST_BELLS_32),
                  reminderActive ? 0 : 1, dc, right - starSlot - noteSlot - reminderSlot, text, icon);
  }
  if (drawRecur) {
    if (HICON recurrence = m_context.GetIcon(APPICON_RECURRENCE)) {
      // Recurrence is the leftmost slot, so its left edge is that of the whole area, reserved
      // empty slots included.
      const int x = right - slots;
      DrawIconEx(dc, x, text.top + (text.bottom - text.top - icon) / 2, recurrence, icon, icon, 0, nullptr, DI_NORMAL);
    }
  }

  // 11. A weekly goal's mark takes the place of its check box, in the
  // variant that shows whether it is done.
  if (task.GetGoalFor() == 1) {
    if (HICON goal = m_context.GetGoalIcon(complete, icon >= 16)) {
      RECT box{};
      if (m_pTree->GetCheckBoxRect(entry, &box)) {
        // Centres the mark on the check box: a box 20 wide with an icon of 16 leaves 2 pixels on
        // either side. The background is filled first, so the box does not show through the icon.
        const int x = box.left + (box.right - box.left - icon) / 2;
        const int y = box.top + (box.bottom - box.top - icon) / 2;
        RECT back{x, y, x + icon, y + icon};
        FillRect(dc, &back, m_hBackgroundBrush);
        DrawIconEx(dc, x, y, goal, icon, icon, 0, nullptr, DI_NORMAL);
      }
    }
  }

  // 12. The date label.
  if (drawLabel && !label.IsEmpty()) {
    const int labelRight = right - starSlot - noteSlot - reminderSlot;
    // The box starts right of the recurrence slot and stays one pixel above the row's bottom.
    RECT box{labelRight - dateSlot, text.top, labelRight, text.bottom - 1};
    COLORREF textColor;
    if (complete) {
      // A completed task's label gets no box, just coloured text that is struck through below.
      textColor = dueSet ? s.m_crCompleteItemColor : kBlack;
    } else if (dueSet) {
      const bool overdue = (status & DATESTATUS_OVERDUE) != 0;
      const bool near = !overdue && (status & DATESTATUS_DUE_SOON) != 0;
      const COLORREF color = overdue ? s.m_crOverdueUnderlineColor : near ? s.m_crNeardueUnderlineColor : s.m_crDueUnderlineColor;
      LabelBox(dc, box, color, color);
      textColor = kWhite;
    } else {
      LabelBox(dc, box, kWhite, kBlack);
      textColor = kStartLabelText;
    }
    SelectObject(dc, small);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, textColor);
    DrawText(dc, label, label.GetLength(), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (complete)
      HorizontalLine(dc, PS_SOLID, textColor, box.left + kLabelStrikeInset, (box.top + box.bottom) / 2, box.right - kLabelStrikeInset);
  }
  RestoreDC(dc, saved);
}
