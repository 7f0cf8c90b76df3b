#include "ui/dialogs/InPlaceEdit.h"

#include "platform/base/ProcessHook.h"

#include <atomic>

namespace {

std::atomic<int> g_held{0};

const platform::ProcessHookListing kInPlaceEditListing{"the dialogs that edit in place",
                                                       [] { return platform::NumberReading(g_held.load()); }};

}  // namespace

CInPlaceEdit::~CInPlaceEdit() { Release(); }

void CInPlaceEdit::Hold() {
  if (m_bHeld) return;
  m_bHeld = true;
  g_held.fetch_add(1);
}

void CInPlaceEdit::Release() {
  if (!m_bHeld) return;
  m_bHeld = false;
  g_held.fetch_sub(1);
}

bool CInPlaceEdit::IsAnyHeld() { return g_held.load() > 0; }
