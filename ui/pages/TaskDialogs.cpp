#include "ui/pages/TaskDialogs.h"

#include "storage/Log.h"
#include "storage/MainLog.h"

namespace {

class CMissingTaskDialogs : public ITaskDialogs {
 public:
  BOOL ShowItemProperties(ADJACENT_ITEM_DATA*, CDataProvider*, CTodoTree*, CPlaceItems*) override {
    GetLog()->Write(u"Task properties: no dialog installed.");
    return FALSE;
  }
};

CMissingTaskDialogs& Missing() {
  static CMissingTaskDialogs missing;
  return missing;
}

ITaskDialogs* g_dialogs = nullptr;

}  // namespace

ITaskDialogs& GetTaskDialogs() { return g_dialogs ? *g_dialogs : Missing(); }

void SetTaskDialogs(ITaskDialogs* dialogs) { g_dialogs = dialogs; }
