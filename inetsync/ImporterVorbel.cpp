// CImporterVorbel: construction, progress, and the value readers and writers
// that both directions share.
#include "inetsync/ImporterVorbel.h"

#include "model/DateUtils.h"
#include "platform/base/Bstr.h"
#include "platform/base/Locale.h"
#include "platform/base/VarConvert.h"
#include "platform/com/ComInit.h"
#include "storage/ProgressMessages.h"

namespace {

// The text of a number from the store's formatting helper.
CString FormatNumber(double value, int decimals) { return CDataProvider::FormatDouble(value, decimals).Text(); }

}  // namespace

CImporterVorbel::CImporterVorbel() {
  TCHAR separator[2] = {0, 0};
  // The buffer takes one character and the terminator. If the call fails, for instance on a longer
  // separator, the member stays 0 and TextToDouble leaves the dot alone.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 2) > 0) m_decimalSeparator = separator[0];
}

// Lets COM unload in-process libraries that no object uses any more.
CImporterVorbel::~CImporterVorbel() { CoFreeUnusedLibraries(); }

// --- progress ---

void CImporterVorbel::PostProgressText(UINT stringID) { PostProgressTextById(m_hProgressWnd, stringID); }

void CImporterVorbel::PostProgressRange(LONG low, LONG high) {
  if (m_hProgressWnd == nullptr) return;
  PostProgressMessage(m_hProgressWnd, WM_PROGRESS_SETRANGE, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
}

void CImporterVorbel::PostProgressPos(LONG position) {
  if (m_hProgressWnd == nullptr) return;
  PostProgressMessage(m_hProgressWnd, WM_PROGRESS_SETPOS, static_cast<WPARAM>(position), 0);
}

// --- conversions ---

HRESULT CImporterVorbel::TextToInt(const CString& text, LONG* value) const {
  // Text that is not a number fails here, and the readers pass that failure on instead of treating
  // the value as missing.
  return VarI4FromStr(text, LOCALE_USER_DEFAULT, 0, value);
}

// Numbers are written with "."; the user's locale may read another separator.
HRESULT CImporterVorbel::TextToDouble(const CString& text, double* value) const {
  CString local(text);
  // With a comma as separator "1.5" becomes "1,5"; left as it is, the dot could be taken for a
  // grouping sign. Only the first dot is replaced, in a copy, so the caller's text stays intact.
  const int dot = local.Find(u'.');
  if (dot >= 0 && m_decimalSeparator != 0 && m_decimalSeparator != u'.') local.SetAt(dot, m_decimalSeparator);
  return VarR8FromStr(local, LOCALE_USER_DEFAULT, 0, value);
}

HRESULT CImporterVorbel::TextToDate(const CString& text, DATE* value) const {
  // The system locale without user overrides keeps personal date settings from changing how a file
  // is read.
  HRESULT hr = VarDateFromStr(text, LOCALE_SYSTEM_DEFAULT, LOCALE_NOUSEROVERRIDE, value);
  if (SUCCEEDED(hr)) return hr;
  DATE parsed = 0.0;
  // Second attempt for forms the first conversion refuses. The output is assigned only on success,
  // and if both fail the caller gets the first conversion's error.
  if (ParseDateTimeString(text, &parsed)) {
    *value = parsed;
    return S_OK;
  }
  return hr;
}

// --- readers ---

HRESULT CImporterVorbel::ReadElementText(const CXmlNode& node, LPCTSTR name, CString* value, BOOL* missing) {
  *missing = TRUE;
  value->Empty();
  CXmlNode element;
  HRESULT hr = node.SelectSingleNode(name, &element);
  // A success code other than S_OK means that no such element exists. That is no error: the caller
  // gets S_OK with *missing still TRUE and an empty text.
  if (hr != S_OK) return SUCCEEDED(hr) ? S_OK : hr;
  hr = element.GetText(value);
  if (FAILED(hr)) return hr;
  *missing = FALSE;
  return S_OK;
}

HRESULT CImporterVorbel::ReadElementInt(const CXmlNode& node, LPCTSTR name, LONG* value, BOOL* missing) {
  CString text;
  HRESULT hr = ReadElementText(node, name, &text, missing);
  // A missing element returns before the conversion, so *value keeps whatever default the caller
  // put there. The double, date and attribute readers follow the same rule.
  if (FAILED(hr) || *missing) return hr;
  return TextToInt(text, value);
}

HRESULT CImporterVorbel::ReadElementDouble(const CXmlNode& node, LPCTSTR name, double* value, BOOL* missing) {
  CString text;
  HRESULT hr = ReadElementText(node, name, &text, missing);
  if (FAILED(hr) || *missing) return hr;
  return TextToDouble(text, value);
}

HRESULT CImporterVorbel::ReadElementDate(const CXmlNode& node, LPCTSTR name, DATE* value, BOOL* missing) {
  CString text;
  HRESULT hr = ReadElementText(node, name, &text, missing);
  if (FAILED(hr) || *missing) return hr;
  return TextToDate(text, value);
}

HRESULT CImporterVorbel::ReadAttribute(const CXmlNode& node, LPCTSTR name, CString* value, BOOL* missing) {
  // Any result but S_OK sets *missing, failures included, so callers must test the result before
  // they trust the flag.
  HRESULT hr = node.GetAttribute(name, value);
  *missing = hr != S_OK;
  return SUCCEEDED(hr) ? S_OK : hr;
}

HRESULT CImporterVorbel::ReadAttributeInt(const CXmlNode& node, LPCTSTR name, LONG* value, BOOL* missing) {
  CString text;
  HRESULT hr = ReadAttribute(node, name, &text, missing);
  if (FAILED(hr) || *missing) return hr;
  return TextToInt(text, value);
}

HRESULT CImporterVorbel::ReadAttributeDouble(const CXmlNode& node, LPCTSTR name, double* value, BOOL* missing) {
  CString text;
  HRESULT hr = ReadAttribute(node, name, &text, missing);
  if (FAILED(hr) || *missing) return hr;
  return TextToDouble(text, value);
}

// --- writers ---

HRESULT CImporterVorbel::AddElement(CXmlNode parent, LPCTSTR name, LPCTSTR text, CXmlNode* element) {
  CXmlNode added;
  HRESULT hr = parent.AppendElement(name, &added);
  // Null makes a container without text, while an empty string is still set as text.
  if (SUCCEEDED(hr) && text != nullptr) hr = added.SetText(text);
  // On failure the caller gets a null node, but an element already appended stays in the parent.
  // The document is then incomplete and must not be saved.
  if (element != nullptr) *element = SUCCEEDED(hr) ? added : CXmlNode();
  return hr;
}

HRESULT CImporterVorbel::AddElementText(CXmlNode parent, LPCTSTR name, LPCTSTR text) {
  return AddElement(parent, name, text, nullptr);
}

HRESULT CImporterVorbel::AddElementInt(CXmlNode parent, LPCTSTR name, LONG value) {
  CString text;
  text.Format(u"%d", value);
  return AddElement(parent, name, text, nullptr);
}

HRESULT CImporterVorbel::AddElementDouble(CXmlNode parent, LPCTSTR name, double value, int decimals) {
  return AddElement(parent, name, FormatNumber(value, decimals), nullptr);
}

HRESULT CImporterVorbel::AddElementBool(CXmlNode parent, LPCTSTR name, BOOL value) {
  // True is written as -1, the automation form of a true boolean.
  return AddElement(parent, name, value ? u"-1" : u"0", nullptr);
}

// A date without a calendar form (out of the OLE date range) cannot be
// written; the export fails rather than write a date no reader takes.
HRESULT CImporterVorbel::AddElementDate(CXmlNode parent, LPCTSTR name, DATE value) {
  SYSTEMTIME time{};
  if (!COleDateTime(value).GetAsSystemTime(time)) return DISP_E_OVERFLOW;
  CString text;
  // Zero padding gives each field a fixed width, so five past nine ends in T09:05:00. Milliseconds
  // are dropped.
  text.Format(u"%.4u-%.2u-%.2uT%.2u:%.2u:%.2u", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
              time.wSecond);
  return AddElement(parent, name, text, nullptr);
}

HRESULT CImporterVorbel::SetAttribute(CXmlNode element, LPCTSTR name, LPCTSTR text) {
  return element.SetAttribute(name, text);
}

HRESULT CImporterVorbel::SetAttributeInt(CXmlNode element, LPCTSTR name, LONG value) {
  CString text;
  text.Format(u"%d", value);
  return element.SetAttribute(name, text);
}

HRESULT CImporterVorbel::SetAttributeDouble(CXmlNode element, LPCTSTR name, double value, int decimals) {
  // Uses the same formatting helper as AddElementDouble, so a number looks alike as attribute and
  // as element text.
  return element.SetAttribute(name, FormatNumber(value, decimals));
}
