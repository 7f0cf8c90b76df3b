// First cut: the interface and the disabled fast path. Formatting and the
// file writes follow with the platform's printf and file calls.
#include "storage/Log.h"

CLog::CLog(LPCTSTR filePath, BOOL enabled, LPCTSTR moduleName) {
  if (moduleName != nullptr) {
    m_moduleName = moduleName;
    m_hasModuleName = true;
  }
  m_enabled = enabled ? TRUE : FALSE;
  SetFileName(filePath);
}

CLog::~CLog() { SetFileName(nullptr); }

void CLog::Enter(LPCTSTR, ...) {
  if (!IsEnabled()) return;
  int depth = m_depth.load(std::memory_order_relaxed);
  if (depth < kMaxDepth) m_depth.store(depth + 1, std::memory_order_relaxed);
}

void CLog::Leave(LPCTSTR, ...) {
  if (!IsEnabled()) return;
  int depth = m_depth.load(std::memory_order_relaxed);
  if (depth > 0) m_depth.store(depth - 1, std::memory_order_relaxed);
}

void CLog::Error(LPCTSTR, ...) {}
void CLog::Write(LPCTSTR, ...) {}
void CLog::WriteIf(BOOL, LPCTSTR, ...) {}
void CLog::WriteBuffer(LPCTSTR, DWORD) {}

void CLog::SetFileName(LPCTSTR path) {
  if (path == nullptr) {
    m_filePath.clear();
    return;
  }
  m_filePath = path;
}

void CLog::SetEnabled(BOOL enabled) { m_enabled = enabled ? TRUE : FALSE; }
