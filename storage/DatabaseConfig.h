// CDatabaseConfig: the settings that belong to one data file (last pages,
// views and selections, display switches, sort method and weights, project
// name display), kept as rows of the file's property table.
//
// Each value is read from the file on first use and cached; setters change
// the cache only, and SaveSettings writes everything back. A cached value
// equal to its not-read marker (a negative number, -1001 for the outline's
// selected item, -1 exactly for the to-do list's selected context, a negative
// double, or a clear loaded flag for the two texts) makes the getter read the
// file again. Reads never fail: a missing row or unconvertible text gives the
// default, and out-of-range sort values give their key's default.
//
// The application context makes one object per current provider (not owned
// here). Without a provider every getter answers its default and nothing is
// written.
//
// Thread rules: one thread at a time (the user-interface thread).
#pragma once

#include "model/IntList.h"
#include "platform/base/Bstr.h"
#include "platform/base/HResult.h"
#include "platform/base/Types.h"

class CDataProvider;

class CDatabaseConfig {
 public:
  explicit CDatabaseConfig(CDataProvider* provider);
  virtual ~CDatabaseConfig();
  CDatabaseConfig(const CDatabaseConfig&) = delete;
  CDatabaseConfig& operator=(const CDatabaseConfig&) = delete;

  // Group IDs the to-do list page keeps collapsed while the file is open (not stored).
  CIntList* GetCollapsedProjects() { return &m_collapsedProjects; }
  CIntList* GetCollapsedPlaces() { return &m_collapsedPlaces; }

  LONG GetMainWndActivePageIndex();
  void SetMainWndActivePageIndex(LONG value) { m_nMainWndActivePageIndex = value; }
  LONG GetOutlineActiveView();
  void SetOutlineActiveView(LONG value) { m_nOutlineActiveView = value; }
  LONG GetOutlineSelectedItemID();
  void SetOutlineSelectedItemID(LONG value) { m_nOutlineSelectedItemID = value; }
  LONG GetTodoSelectedItemID();
  void SetTodoSelectedItemID(LONG value) { m_nTodoSelectedItemID = value; }
  BOOL GetTodoAutoUpdate();
  void SetTodoAutoUpdate(BOOL value) { m_nTodoAutoUpdate = value ? 1 : 0; }
  BOOL GetTodoInclClosed();
  void SetTodoInclClosed(BOOL value) { m_nTodoInclClosed = value ? 1 : 0; }
  LONG GetTodoSelectedPlaceID();
  void SetTodoSelectedPlaceID(LONG value) { m_nTodoSelectedPlaceID = value; }
  // The list itself; callers change it in place.
  CIntList* GetTodoSelPlaces() { return m_pTodoSelPlaces; }
  LONG GetTodoSelPlacesOper() const { return m_nTodoSelPlacesOper; }
  void SetTodoSelPlacesOper(LONG value) { m_nTodoSelPlacesOper = value; }
  LONG GetTodoActiveView();
  void SetTodoActiveView(LONG value) { m_nTodoActiveView = value; }
  LONG GetTodoActiveFilter();
  void SetTodoActiveFilter(LONG value) { m_nTodoActiveFilter = value; }
  BOOL GetHideCompleted();
  void SetHideCompleted(BOOL value) { m_nHideCompleted = value; }
  // Days.
  double GetHideCompletedInterval();
  void SetHideCompletedInterval(double days) { m_dHideCompletedInterval = days; }
  BOOL GetShowDueDates();
  void SetShowDueDates(BOOL value) { m_nShowDueDates = value; }
  BOOL GetShowNoteSign();
  void SetShowNoteSign(BOOL value) { m_nShowNoteSign = value; }
  // 0 without reading while the device-wide switch below is 0.
  BOOL GetShowRecurSign();
  void SetShowRecurSign(BOOL value) { m_nShowRecurSign = value; }
  // The device-wide "ShowRecurSignEnabled"; not stored in the file.
  BOOL IsShowRecurSignEnabled() const { return m_bShowRecurSignEnabled; }
  void SetShowRecurSignEnabled(BOOL value) { m_bShowRecurSignEnabled = value; }
  BOOL GetShowReminderSign();
  void SetShowReminderSign(BOOL value) { m_nShowReminderSign = value; }
  BOOL GetShowStarSign();
  void SetShowStarSign(BOOL value) { m_nShowStarSign = value; }
  BOOL GetShowDisRemSign();
  BOOL GetShowFixedLabels();
  void SetShowFixedLabels(BOOL value) { m_nShowFixedLabels = value; }
  BOOL GetShowFixedDueLabels();
  void SetShowFixedDueLabels(BOOL value) { m_nShowFixedDueLabels = value; }
  BOOL GetShowClosedSign();
  void SetShowClosedSign(BOOL value) { m_nShowClosedSign = value; }
  BOOL GetShowPlaceInclusions();
  void SetShowPlaceInclusions(BOOL value) { m_nShowPlaceInclusions = value; }
  LONG GetShowInclPlaces();
  void SetShowInclPlaces(LONG value) { m_nShowInclPlaces = value; }
  LONG GetPlacesSelectedItemID();
  void SetPlacesSelectedItemID(LONG value) { m_nPlacesSelectedItemID = value; }
  LONG GetItemPropsPageIndex();
  void SetItemPropsPageIndex(LONG value) { m_nItemPropsPageIndex = value; }
  LONG GetPlacePropsPageIndex();
  void SetPlacePropsPageIndex(LONG value) { m_nPlacePropsPageIndex = value; }
  // 0 hierarchical priority, 1 computed priority score.
  LONG GetSortType();
  void SetSortType(LONG value) { m_nSortType = value; }
  // Prioritisation method 0..2 of the computed score.
  LONG GetComputedSortPriority();
  void SetComputedSortPriority(LONG value) { m_nComputedSortPriority = value; }
  // The weights are 0.0..6.0; the setters clamp.
  double GetDueDateWeight();
  void SetDueDateWeight(double weight);
  double GetStartDateWeight();
  void SetStartDateWeight(double weight);
  double GetWeeklyGoalWeight();
  void SetWeeklyGoalWeight(double weight);
  BOOL GetOverdueBoost();
  void SetOverdueBoost(BOOL value) { m_nOverdueBoost = value; }
  BOOL GetEncodeProjectName();
  void SetEncodeProjectName(BOOL value) { m_nEncodeProjectName = value; }
  BOOL GetEncodeTopLevelProject();
  void SetEncodeTopLevelProject(BOOL value) { m_nEncodeTopLevelProject = value; }
  // New copies; the setters take ownership of the text passed (and free it).
  BSTR GetProjectPrefix();
  void SetProjectPrefix(BSTR text);
  BSTR GetProjectSuffix();
  void SetProjectSuffix(BSTR text);
  BOOL GetPrefixNotation();
  void SetPrefixNotation(BOOL value) { m_nPrefixNotation = value; }
  BOOL GetIgnoreDependencies();
  void SetIgnoreDependencies(BOOL value) { m_nIgnoreDependencies = value; }
  BOOL GetLockInterval();
  void SetLockInterval(BOOL value) { m_nLockInterval = value; }

  // Writes every cached value back (values still at a not-read marker are
  // skipped by the provider's negative rule); with bIncreaseTimestamp also a
  // new version stamp as "CFGVER". Every value is written even after a
  // failed write; the result is the first failure (S_OK when all went).
  HRESULT SaveSettings(BOOL bIncreaseTimestamp);
  // Marks the values the pages keep as not read, so they are read again.
  void ClearCache();
  // Marks the sort settings as not read (the desktop may have changed them).
  void ClearSortCache();
  // Marks every setting that travels in a change set's [Config] section (the
  // sort settings and the project display) as not read: a sync run may have
  // written the other side's into the file.
  void ClearSyncedCache();
  // Method 2 and weights 3.0, 2.0 and 5.0.
  void RestoreDefaultSortWeights();
  // Top-level project off, the default prefix and suffix, prefix notation on.
  void RestoreDefaultProjectEncoding();

 private:
  LONG ReadInt(LONG& cache, LPCTSTR key, LONG defaultValue);
  BOOL ReadBool(LONG& cache, LPCTSTR key, LONG defaultValue);
  double ReadWeight(double& cache, LPCTSTR key, LONG defaultThousandths);
  BSTR ReadText(CBstr& cache, BOOL& loaded, LPCTSTR key);
  static void SetText(CBstr& target, BSTR text);

  CDataProvider* m_pProvider;  // not owned
  CIntList m_collapsedProjects;
  CIntList m_collapsedPlaces;
  LONG m_nMainWndActivePageIndex = -1;
  LONG m_nOutlineActiveView = -1;
  LONG m_nOutlineSelectedItemID = -1001;
  LONG m_nTodoSelectedItemID = -1;
  LONG m_nTodoAutoUpdate = -1;
  LONG m_nTodoInclClosed = -1;
  LONG m_nTodoSelectedPlaceID = -1;
  CIntList* m_pTodoSelPlaces = nullptr;  // owned
  LONG m_nTodoSelPlacesOper = 1;
  LONG m_nTodoActiveView = -1;
  LONG m_nTodoActiveFilter = -1;
  LONG m_nHideCompleted = -1;
  double m_dHideCompletedInterval = -1.0;
  LONG m_nShowDueDates = -1;
  LONG m_nShowNoteSign = -1;
  LONG m_nShowRecurSign = -1;
  BOOL m_bShowRecurSignEnabled = TRUE;
  LONG m_nShowReminderSign = -1;
  LONG m_nShowStarSign = -1;
  LONG m_nShowDisRemSign = -1;
  LONG m_nShowFixedLabels = -1;
  LONG m_nShowFixedDueLabels = -1;
  LONG m_nShowClosedSign = -1;
  LONG m_nShowPlaceInclusions = -1;
  LONG m_nShowInclPlaces = -1;
  LONG m_nPlacesSelectedItemID = -1;
  LONG m_nItemPropsPageIndex = -1;
  LONG m_nPlacePropsPageIndex = -1;
  LONG m_nSortType = -1;
  LONG m_nComputedSortPriority = -1;
  double m_dDueDateWeight = -1.0;
  double m_dStartDateWeight = -1.0;
  double m_dWeeklyGoalWeight = -1.0;
  LONG m_nOverdueBoost = -1;
  LONG m_nEncodeProjectName = -1;
  LONG m_nEncodeTopLevelProject = -1;
  CBstr m_bstrProjectPrefix;
  BOOL m_bProjectPrefixLoaded = FALSE;
  CBstr m_bstrProjectSuffix;
  BOOL m_bProjectSuffixLoaded = FALSE;
  LONG m_nPrefixNotation = -1;
  LONG m_nIgnoreDependencies = -1;
  LONG m_nLockInterval = -1;
};
