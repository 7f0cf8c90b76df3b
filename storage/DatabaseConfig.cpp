/*
 * Gives typed access to settings that a CDataProvider stores as named properties, keeping each one
 * in a member after its first read. A getter asks the provider only while its member holds a "not
 * read" mark, which is a negative number for most and a separate flag for the two project texts.
 * Setters and the restore methods change the members alone; SaveSettings carries them to the
 * provider, and the Clear methods put the marks back so that the next getter reads afresh. Unsaved
 * changes are therefore lost on clearing. Without a provider the getters answer with defaults.
 */
#include "storage/DatabaseConfig.h"

#include "platform/base/Bstr.h"
#include "platform/rc/Resources.h"
#include "resources/include/store_strings.rh"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"

namespace {

// Both directions use these limits, but differently: a setter moves a weight of 7.0 to 6.0, while
// ReadWeight replaces a stored 7000 with the default.
constexpr double kMinWeight = 0.0;
constexpr double kMaxWeight = 6.0;

// The caller owns the returned string. The buffer starts zeroed, so a text that can't be loaded
// comes out empty, and a text longer than 255 characters is cut.
BSTR LoadText(UINT id) {
  TCHAR text[256] = {};
  LoadString(AfxGetResourceHandle(), id, text, 256);
  return SysAllocString(text);
}

// The result is never negative, so a weight that was set can't be mistaken by ReadWeight for one
// not yet read.
double ClampWeight(double weight) {
  if (!(weight >= kMinWeight)) return kMinWeight;  // NaN too
  return weight > kMaxWeight ? kMaxWeight : weight;
}

// weight x factor truncated, or false when it has no integer form of that width.
bool ScaledLong(double value, double factor, LONG* result) {
  // Digits beyond the scale are cut off, not rounded: 1.2345 x 1000 = 1234.5 gives 1234.
  double scaled = value * factor;
  // Converting a double outside the range of LONG is undefined, so the test comes before the cast.
  // Both limits are exclusive because truncation goes toward zero: -2147483648.5 still becomes
  // -2147483648. The negated form also rejects NaN, for which every comparison is false.
  if (!(scaled > -2147483649.0 && scaled < 2147483648.0)) return false;
  *result = static_cast<LONG>(scaled);
  return true;
}

bool ScaledLongLong(double value, double factor, LONGLONG* result) {
  double scaled = value * factor;
  // The largest LONGLONG has no exact double, so the upper test is "less than 2^63". -2^63 is
  // exact and fits, hence the inclusive lower limit.
  if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0)) return false;
  *result = static_cast<LONGLONG>(scaled);
  return true;
}

}  // namespace

// The resource texts are the values in force until ReadText fetches the stored ones. The selected
// places and their operator are read here at once, unlike the other settings, and so stay as they
// are when the caches are cleared.
CDatabaseConfig::CDatabaseConfig(CDataProvider* provider)
    : m_pProvider(provider),
      m_bstrProjectPrefix(LoadText(IDS_PROJECT_PREFIX)),
      m_bstrProjectSuffix(LoadText(IDS_PROJECT_SUFFIX)) {
  if (m_pProvider != nullptr) {
    m_pTodoSelPlaces = m_pProvider->GetPropertyIntList(u"TODO_SELPLACES");
    m_nTodoSelPlacesOper = m_pProvider->GetPropertyInt(u"TODO_SELPLACESOPER", 1);
  } else {
    // An empty list keeps the pointer valid when there is no provider.
    m_pTodoSelPlaces = new CIntList;
  }
}

// The list is owned by this object, including one received from the provider. The provider is not
// deleted here, and it must stay alive as long as getters or SaveSettings may be called.
CDatabaseConfig::~CDatabaseConfig() {
  delete m_pTodoSelPlaces;
}

// Any negative cache value means "not read". A negative value from the provider is returned
// correctly but not remembered, so the next call asks again. Settings with meaningful negative
// values use their own getters with other marks.
LONG CDatabaseConfig::ReadInt(LONG& cache, LPCTSTR key, LONG defaultValue) {
  if (cache < 0) cache = m_pProvider != nullptr ? m_pProvider->GetPropertyInt(key, defaultValue) : defaultValue;
  return cache;
}

// The value is reduced to 0 or 1 before caching, so a stored -1 becomes 1 and is remembered, which
// ReadInt would not do.
BOOL CDatabaseConfig::ReadBool(LONG& cache, LPCTSTR key, LONG defaultValue) {
  if (cache < 0) {
    LONG value = m_pProvider != nullptr ? m_pProvider->GetPropertyInt(key, defaultValue) : defaultValue;
    cache = value != 0 ? 1 : 0;
  }
  return cache;
}

// Weights are stored as whole thousandths: 2500 becomes 2.5. A result outside the limits is
// replaced by the default instead of being clamped, so a stored 7000 with a default of 3000 gives
// 3.0.
double CDatabaseConfig::ReadWeight(double& cache, LPCTSTR key, LONG defaultThousandths) {
  if (cache < 0.0) {
    LONG stored = m_pProvider != nullptr ? m_pProvider->GetPropertyInt(key, defaultThousandths) : defaultThousandths;
    double weight = stored * 0.001;
    cache = (weight >= kMinWeight && weight <= kMaxWeight) ? weight : defaultThousandths * 0.001;
  }
  return cache;
}

// An empty text is a legitimate value, so a separate flag tells whether the property was read. The
// flag is set even when the provider returns null, in which case the current text stays and is not
// asked for again. Without a provider the flag stays unset. The caller receives its own copy and
// must free it.
BSTR CDatabaseConfig::ReadText(CBstr& cache, BOOL& loaded, LPCTSTR key) {
  if (!loaded && m_pProvider != nullptr) {
    // The text now in the cache is passed as the default.
    CBstr value(m_pProvider->GetPropertyString(key, cache.Get()));
    if (!value.IsNull()) cache = std::move(value);
    loaded = TRUE;
  }
  return SysAllocString(cache.Text());
}

LONG CDatabaseConfig::GetMainWndActivePageIndex() {
  return ReadInt(m_nMainWndActivePageIndex, u"MAINWND_ACTIVEPAGEINDEX", 0);
}
LONG CDatabaseConfig::GetOutlineActiveView() { return ReadInt(m_nOutlineActiveView, u"OUTLINE_ACTIVEVIEW", 0); }

// Selected IDs may be negative, so -1 can't serve as the mark here. Values from -100 upwards count
// as read; ClearCache sets -1001, which lies below that.
LONG CDatabaseConfig::GetOutlineSelectedItemID() {
  if (m_nOutlineSelectedItemID < -100) {
    m_nOutlineSelectedItemID =
        m_pProvider != nullptr ? m_pProvider->GetPropertyInt(u"OUTLINE_SELECTEDITEMID", 0) : 0;
  }
  return m_nOutlineSelectedItemID;
}

LONG CDatabaseConfig::GetTodoSelectedItemID() { return ReadInt(m_nTodoSelectedItemID, u"TODO_SELECTEDITEMID", 0); }
BOOL CDatabaseConfig::GetTodoAutoUpdate() { return ReadBool(m_nTodoAutoUpdate, u"TODO_AUTOUPDATE", 1); }
BOOL CDatabaseConfig::GetTodoInclClosed() { return ReadBool(m_nTodoInclClosed, u"TODO_INCLCLOSED", 1); }

LONG CDatabaseConfig::GetTodoSelectedPlaceID() {
  // Other negative values are valid context IDs; only -1 means not read.
  if (m_nTodoSelectedPlaceID == -1) {
    m_nTodoSelectedPlaceID = m_pProvider != nullptr ? m_pProvider->GetPropertyInt(u"TODO_SELECTEDPLACEID", 0) : 0;
  }
  return m_nTodoSelectedPlaceID;
}

LONG CDatabaseConfig::GetTodoActiveView() { return ReadInt(m_nTodoActiveView, u"TODO_ACTIVEVIEW", 0); }
LONG CDatabaseConfig::GetTodoActiveFilter() { return ReadInt(m_nTodoActiveFilter, u"TODO_ACTIVEFILTER", 0); }
BOOL CDatabaseConfig::GetHideCompleted() { return ReadBool(m_nHideCompleted, u"HIDECOMPLETED", 0); }

// The stored integer counts ten-millionths of the interval's unit: 25000000 gives 2.5.
// SaveSettings multiplies by the inverse factor, and the two must be changed together.
double CDatabaseConfig::GetHideCompletedInterval() {
  if (m_dHideCompletedInterval < 0.0) {
    LONGLONG stored = m_pProvider != nullptr ? m_pProvider->GetPropertyInt64(u"HIDECOMPLETEDINTVL", 0) : 0;
    m_dHideCompletedInterval = static_cast<double>(stored) * 0.0000001;
  }
  return m_dHideCompletedInterval;
}

BOOL CDatabaseConfig::GetShowDueDates() { return ReadBool(m_nShowDueDates, u"SHOWDUEDATES", 1); }
BOOL CDatabaseConfig::GetShowNoteSign() { return ReadBool(m_nShowNoteSign, u"SHOWNOTESIGN", 1); }

BOOL CDatabaseConfig::GetShowRecurSign() {
  // While the feature is disabled the stored choice is neither read nor changed, so it applies
  // again once the flag is on.
  if (!m_bShowRecurSignEnabled) return 0;
  return ReadBool(m_nShowRecurSign, u"SHOWRECURSIGN", 1);
}

BOOL CDatabaseConfig::GetShowReminderSign() { return ReadBool(m_nShowReminderSign, u"SHOWREMINDERSIGN", 1); }
BOOL CDatabaseConfig::GetShowStarSign() { return ReadBool(m_nShowStarSign, u"SHOWSTARSIGN", 1); }
BOOL CDatabaseConfig::GetShowDisRemSign() { return ReadBool(m_nShowDisRemSign, u"SHOWDISREMSIGN", 0); }
BOOL CDatabaseConfig::GetShowFixedLabels() { return ReadBool(m_nShowFixedLabels, u"SHOWFIXEDLABELS", 0); }
BOOL CDatabaseConfig::GetShowFixedDueLabels() { return ReadBool(m_nShowFixedDueLabels, u"SHOWFIXEDDUELABELS", 0); }
BOOL CDatabaseConfig::GetShowClosedSign() { return ReadBool(m_nShowClosedSign, u"SHOWCLOSEDSIGN", 1); }
BOOL CDatabaseConfig::GetShowPlaceInclusions() { return ReadBool(m_nShowPlaceInclusions, u"SHOWPLACEINCL", 1); }
LONG CDatabaseConfig::GetShowInclPlaces() { return ReadInt(m_nShowInclPlaces, u"SHOWINCLPLACES", 0); }

LONG CDatabaseConfig::GetPlacesSelectedItemID() {
  return ReadInt(m_nPlacesSelectedItemID, u"PLACES_SELECTEDITEMID", 0);
}
LONG CDatabaseConfig::GetItemPropsPageIndex() { return ReadInt(m_nItemPropsPageIndex, u"ITEMPROPS_PAGEINDEX", 0); }
LONG CDatabaseConfig::GetPlacePropsPageIndex() {
  return ReadInt(m_nPlacePropsPageIndex, u"PLACEPROPS_PAGEINDEX", 0);
}

// A stored value other than 0 or 1 is read as 0, so callers need no range check of their own.
LONG CDatabaseConfig::GetSortType() {
  if (m_nSortType < 0) {
    LONG value = m_pProvider != nullptr ? m_pProvider->GetPropertyInt(u"SORT_TYPE", 0) : 0;
    m_nSortType = (value >= 0 && value <= 1) ? value : 0;
  }
  return m_nSortType;
}

// Accepts 0 to 2; a stored 3, for example, is read as 2, the same value as the default.
LONG CDatabaseConfig::GetComputedSortPriority() {
  if (m_nComputedSortPriority < 0) {
    LONG value = m_pProvider != nullptr ? m_pProvider->GetPropertyInt(u"COMPUTEDSORTPRIORITY", 2) : 2;
    m_nComputedSortPriority = (value >= 0 && value <= 2) ? value : 2;
  }
  return m_nComputedSortPriority;
}

// The defaults of the three weights are in thousandths (3000 is 3.0) and repeat the values in
// RestoreDefaultSortWeights, so a change must be made in both places.
double CDatabaseConfig::GetDueDateWeight() { return ReadWeight(m_dDueDateWeight, u"DDW", 3000); }
// The setters fill the cache, so the getter returns the new weight without asking the provider.
void CDatabaseConfig::SetDueDateWeight(double weight) { m_dDueDateWeight = ClampWeight(weight); }
double CDatabaseConfig::GetStartDateWeight() { return ReadWeight(m_dStartDateWeight, u"SDW", 2000); }
void CDatabaseConfig::SetStartDateWeight(double weight) { m_dStartDateWeight = ClampWeight(weight); }
double CDatabaseConfig::GetWeeklyGoalWeight() { return ReadWeight(m_dWeeklyGoalWeight, u"WDW", 5000); }
void CDatabaseConfig::SetWeeklyGoalWeight(double weight) { m_dWeeklyGoalWeight = ClampWeight(weight); }

BOOL CDatabaseConfig::GetOverdueBoost() { return ReadBool(m_nOverdueBoost, u"OVERDUEBOOST", 0); }
BOOL CDatabaseConfig::GetEncodeProjectName() { return ReadBool(m_nEncodeProjectName, u"ENCPROJ", 0); }
BOOL CDatabaseConfig::GetEncodeTopLevelProject() { return ReadBool(m_nEncodeTopLevelProject, u"EPTOPLEV", 0); }

BSTR CDatabaseConfig::GetProjectPrefix() { return ReadText(m_bstrProjectPrefix, m_bProjectPrefixLoaded, u"EPPREFIX"); }
BSTR CDatabaseConfig::GetProjectSuffix() { return ReadText(m_bstrProjectSuffix, m_bProjectSuffixLoaded, u"EPSUFFIX"); }

// The copy is made before the target is touched, so when memory runs out the old text survives.
void CDatabaseConfig::SetText(CBstr& target, BSTR text) {
  CBstr given(text);  // the call takes the text over
  CBstr copy(SysAllocString(given.Text()));
  if (!copy.IsNull()) target = std::move(copy);
}

void CDatabaseConfig::SetProjectPrefix(BSTR text) { SetText(m_bstrProjectPrefix, text); }

void CDatabaseConfig::SetProjectSuffix(BSTR text) { SetText(m_bstrProjectSuffix, text); }

BOOL CDatabaseConfig::GetPrefixNotation() { return ReadBool(m_nPrefixNotation, u"EPPREFIXNOT", 1); }
BOOL CDatabaseConfig::GetIgnoreDependencies() { return ReadBool(m_nIgnoreDependencies, u"IGNOREDEPS", 0); }
BOOL CDatabaseConfig::GetLockInterval() { return ReadBool(m_nLockInterval, u"LOCKINTERVAL", 0); }

// Works from the cached members and does not fetch unread ones first. With no provider nothing is
// written and the result is S_OK.
HRESULT CDatabaseConfig::SaveSettings(BOOL bIncreaseTimestamp) {
  CLog* log = GetLog();
  log->Enter(u"CDatabaseConfig::SaveSettings(bIncreaseTimestamp: %i)", bIncreaseTimestamp);
  CDataProvider* p = m_pProvider;
  HRESULT result = S_OK;
  // Every value is written even after a failure; the first failure is the result.
  auto keep = [&result](HRESULT hr) {
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  };
  if (p != nullptr) {
    keep(p->SetPropertyInt(u"MAINWND_ACTIVEPAGEINDEX", m_nMainWndActivePageIndex, FALSE));
    keep(p->SetPropertyInt(u"OUTLINE_ACTIVEVIEW", m_nOutlineActiveView, FALSE));
    keep(p->SetPropertyInt(u"OUTLINE_SELECTEDITEMID", m_nOutlineSelectedItemID, TRUE));
    keep(p->SetPropertyInt(u"TODO_SELECTEDITEMID", m_nTodoSelectedItemID, FALSE));
    keep(p->SetPropertyInt(u"TODO_AUTOUPDATE", m_nTodoAutoUpdate, FALSE));
    keep(p->SetPropertyInt(u"TODO_INCLCLOSED", m_nTodoInclClosed, FALSE));
    keep(p->SetPropertyInt(u"TODO_SELECTEDPLACEID", m_nTodoSelectedPlaceID, TRUE));
    keep(p->SetPropertyInt(u"TODO_ACTIVEVIEW", m_nTodoActiveView, FALSE));
    keep(p->SetPropertyInt(u"TODO_ACTIVEFILTER", m_nTodoActiveFilter, FALSE));
    keep(p->SetPropertyIntList(u"TODO_SELPLACES", m_pTodoSelPlaces));
    keep(p->SetPropertyInt(u"TODO_SELPLACESOPER", m_nTodoSelPlacesOper, FALSE));
    keep(p->SetPropertyInt(u"HIDECOMPLETED", m_nHideCompleted, FALSE));
    LONGLONG interval = 0;
    // An interval with no 64-bit form, such as NaN or a value that is too large, is skipped, and
    // the stored one stays.
    if (ScaledLongLong(m_dHideCompletedInterval, 10000000.0, &interval)) {
      keep(p->SetPropertyInt64(u"HIDECOMPLETEDINTVL", interval, FALSE));
    }
    keep(p->SetPropertyInt(u"SHOWDUEDATES", m_nShowDueDates, FALSE));
    keep(p->SetPropertyInt(u"SHOWNOTESIGN", m_nShowNoteSign, FALSE));
    keep(p->SetPropertyInt(u"SHOWRECURSIGN", m_nShowRecurSign, FALSE));
    keep(p->SetPropertyInt(u"SHOWREMINDERSIGN", m_nShowReminderSign, FALSE));
    keep(p->SetPropertyInt(u"SHOWSTARSIGN", m_nShowStarSign, FALSE));
    keep(p->SetPropertyInt(u"SHOWFIXEDLABELS", m_nShowFixedLabels, FALSE));
    keep(p->SetPropertyInt(u"SHOWFIXEDDUELABELS", m_nShowFixedDueLabels, FALSE));
    keep(p->SetPropertyInt(u"SHOWDISREMSIGN", m_nShowDisRemSign, FALSE));
    keep(p->SetPropertyInt(u"SHOWCLOSEDSIGN", m_nShowClosedSign, FALSE));
    keep(p->SetPropertyInt(u"SHOWPLACEINCL", m_nShowPlaceInclusions, FALSE));
    keep(p->SetPropertyInt(u"SHOWINCLPLACES", m_nShowInclPlaces, FALSE));
    keep(p->SetPropertyInt(u"PLACES_SELECTEDITEMID", m_nPlacesSelectedItemID, TRUE));
    keep(p->SetPropertyInt(u"ITEMPROPS_PAGEINDEX", m_nItemPropsPageIndex, FALSE));
    keep(p->SetPropertyInt(u"PLACEPROPS_PAGEINDEX", m_nPlacePropsPageIndex, FALSE));
    keep(p->SetPropertyInt(u"SORT_TYPE", m_nSortType, FALSE));
    keep(p->SetPropertyInt(u"COMPUTEDSORTPRIORITY", m_nComputedSortPriority, FALSE));
    const struct {
      LPCTSTR key;
      double weight;
    } weights[] = {{u"DDW", m_dDueDateWeight}, {u"SDW", m_dStartDateWeight}, {u"WDW", m_dWeeklyGoalWeight}};
    for (const auto& w : weights) {
      LONG thousandths = 0;
      // The reverse of ReadWeight: 2.5 is written as 2500. A weight that can't be converted is
      // skipped without affecting the result.
      if (ScaledLong(w.weight, 1000.0, &thousandths)) keep(p->SetPropertyInt(w.key, thousandths, FALSE));
    }
    keep(p->SetPropertyInt(u"OVERDUEBOOST", m_nOverdueBoost, FALSE));
    // From here to EPPREFIXNOT, a setting still marked as not read is left out, so its mark is not
    // written over the stored value. The two texts use their flags for the same purpose.
    if (m_nIgnoreDependencies >= 0) keep(p->SetPropertyInt(u"IGNOREDEPS", m_nIgnoreDependencies, FALSE));
    if (m_nLockInterval >= 0) keep(p->SetPropertyInt(u"LOCKINTERVAL", m_nLockInterval, FALSE));
    if (m_nEncodeProjectName >= 0) keep(p->SetPropertyInt(u"ENCPROJ", m_nEncodeProjectName, FALSE));
    if (m_nEncodeTopLevelProject >= 0) keep(p->SetPropertyInt(u"EPTOPLEV", m_nEncodeTopLevelProject, FALSE));
    // The provider is handed a copy, so the cached text remains with this object.
    if (m_bProjectPrefixLoaded) keep(p->SetPropertyString(u"EPPREFIX", SysAllocString(m_bstrProjectPrefix.Get())));
    if (m_bProjectSuffixLoaded) keep(p->SetPropertyString(u"EPSUFFIX", SysAllocString(m_bstrProjectSuffix.Get())));
    if (m_nPrefixNotation >= 0) keep(p->SetPropertyInt(u"EPPREFIXNOT", m_nPrefixNotation, FALSE));
    if (bIncreaseTimestamp) {
      LONGLONG version = 0;
      // The version is fetched after the settings have been written. This call has its own hr
      // because `result` may already hold an earlier failure, which must not stop the version from
      // being saved. If the fetch fails, the 0 in `version` is not written.
      const HRESULT hr = p->GetNextVersion(&version);
      keep(hr);
      if (SUCCEEDED(hr)) keep(p->SetPropertyInt64(u"CFGVER", version, TRUE));
    }
    p->DumpSysProperties();
  }
  log->Leave(u"CDatabaseConfig::SaveSettings()");
  return result;
}

// Marks the settings listed here as not read. Members that are missing from the list keep their
// cached values, among them the weights, which ClearSortCache resets.
void CDatabaseConfig::ClearCache() {
  m_nMainWndActivePageIndex = -1;
  m_nOutlineActiveView = -1;
  // -1 would count as a valid ID in GetOutlineSelectedItemID, so this mark has to be below -100.
  m_nOutlineSelectedItemID = -1001;
  m_nTodoSelectedItemID = -1;
  m_nTodoAutoUpdate = -1;
  m_nTodoInclClosed = -1;
  m_nTodoSelectedPlaceID = -1;
  m_nTodoActiveView = -1;
  m_nTodoActiveFilter = -1;
  m_nHideCompleted = -1;
  m_dHideCompletedInterval = -1.0;
  m_nShowDueDates = -1;
  m_nPlacesSelectedItemID = -1;
  m_nItemPropsPageIndex = -1;
  m_nSortType = -1;
}

// Covers what determines the sorting. The weights are marked with -1.0 because 0.0 is a permitted
// weight.
void CDatabaseConfig::ClearSortCache() {
  m_nSortType = -1;
  m_nComputedSortPriority = -1;
  m_dDueDateWeight = -1.0;
  m_dStartDateWeight = -1.0;
  m_dWeeklyGoalWeight = -1.0;
  m_nOverdueBoost = -1;
}

// Extends ClearSortCache to the project encoding settings. The prefix and suffix texts themselves
// are not emptied: with the flags cleared, the next getter passes them to the provider as
// defaults, and until then SaveSettings leaves both properties alone.
void CDatabaseConfig::ClearSyncedCache() {
  ClearSortCache();
  m_nEncodeProjectName = -1;
  m_nEncodeTopLevelProject = -1;
  m_bProjectPrefixLoaded = FALSE;
  m_bProjectSuffixLoaded = FALSE;
  m_nPrefixNotation = -1;
}

// Puts the defaults straight into the cache, so the getters return them without reading the
// provider. The stored values change at the next SaveSettings. The sort type and the overdue boost
// are left as they are.
void CDatabaseConfig::RestoreDefaultSortWeights() {
  m_nComputedSortPriority = 2;
  m_dDueDateWeight = 3.0;
  m_dStartDateWeight = 2.0;
  m_dWeeklyGoalWeight = 5.0;
}

void CDatabaseConfig::RestoreDefaultProjectEncoding() {
  m_nEncodeTopLevelProject = 0;
  // SetProjectPrefix takes over the string that LoadText allocates, so nothing has to be freed
  // here; the same holds for the suffix.
  SetProjectPrefix(LoadText(IDS_PROJECT_PREFIX));
  SetProjectSuffix(LoadText(IDS_PROJECT_SUFFIX));
  m_nPrefixNotation = 1;
}
