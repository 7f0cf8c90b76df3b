// The style bits the resource scripts give their controls, read from the
// compiled scripts, against what each control does with them: each bit is
// honoured, with a check (StyleChecks.cpp) that the control behaves by it,
// or named with why in the controls' table of styles they leave alone. A
// script's new style fails here until it is one or the other.
#include "platform/base/Utf.h"
#include "platform/gui/controls/IgnoredStyles.h"
#include "platform/rc/ResourceRegistry.h"
#include "tests/platform/styles/StyleChecks.h"

#include <map>
#include <set>
#include <string>

namespace vorbel::test {
namespace {

using platform::controls::IgnoredStyle;
using platform::controls::IgnoredStyles;

std::u16string Upper(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return out;
}

std::string Narrow(std::u16string_view s) { return platform::Utf16ToUtf8(std::u16string(s)); }

bool ForClass(std::u16string_view entry, std::u16string_view cls) { return entry == u"*" || Upper(entry) == Upper(cls); }

// One control of a script.
struct Placed {
  std::string where;  // script, dialog and control
  std::u16string cls;
  DWORD style;
};

std::vector<Placed> ScriptControls() {
  std::vector<Placed> out;
  for (const platform::rc::ResourceScript* script : platform::rc::ScriptsOf(nullptr)) {
    for (size_t d = 0; d < script->dialog_count; ++d) {
      const platform::rc::DialogTemplate& dialog = script->dialogs[d];
      for (size_t i = 0; i < dialog.item_count; ++i) {
        const platform::rc::DialogItemTemplate& item = dialog.items[i];
        out.push_back({std::string(script->name) + ", dialog " + std::to_string(dialog.id) + ", control " +
                           std::to_string(item.id),
                       item.class_name, item.style});
        EXPECT_EQ(item.ex_style, 0u) << out.back().where << ": extended styles are not looked at here yet";
      }
    }
  }
  return out;
}

// A style of the tables, which the scripts may use.
struct Entry {
  std::u16string_view cls;
  std::string_view name;
  DWORD mask;
  DWORD value;
  bool Gives(const Placed& c) const { return ForClass(cls, c.cls) && (c.style & mask) == value && value != 0; }
};

std::vector<Entry> AllEntries() {
  std::vector<Entry> all;
  for (const StyleCheck& c : HonouredStyles()) all.push_back({c.className, c.name, c.mask, c.value});
  for (const IgnoredStyle& s : IgnoredStyles()) all.push_back({s.className, s.name, s.mask, s.value});
  return all;
}

class ControlStylesTest : public StyleBench {};

// Every bit a script gives a control is honoured or named as left alone,
// and every style of the two tables is one a script gives.
TEST_F(ControlStylesTest, EveryStyleTheScriptsGiveIsHonouredOrNamedAsIgnored) {
  const std::vector<Placed> controls = ScriptControls();
  ASSERT_GT(controls.size(), 300u) << "the scripts of resources/ are compiled into the test";
  const std::vector<Entry> entries = AllEntries();
  std::set<std::string> used;
  for (const Placed& c : controls) {
    DWORD covered = 0;
    for (const Entry& e : entries) {
      if (!e.Gives(c)) continue;
      covered |= e.mask;
      used.insert(Narrow(e.cls) + " " + std::string(e.name));
    }
    const DWORD left = c.style & ~covered;
    EXPECT_EQ(left, 0u) << c.where << " (" << Narrow(c.cls) << "): style bits 0x" << std::hex << left
                        << " are neither honoured (a check in StyleChecks.cpp) nor named in IgnoredStyles.cpp";
  }
  for (const Entry& e : entries) {
    EXPECT_TRUE(used.count(Narrow(e.cls) + " " + std::string(e.name)))
        << Narrow(e.cls) << " " << e.name << " is given by no script: drop it from its table";
  }
  for (const IgnoredStyle& s : IgnoredStyles()) EXPECT_FALSE(s.why.empty()) << s.name;
}

// Each honoured style a script gives does what it says, on each class it is given to.
TEST_F(ControlStylesTest, EachHonouredStyleDoesWhatItSays) {
  std::map<std::string, std::u16string> runs;  // "class style" to the class to run it on
  for (const Placed& c : ScriptControls()) {
    for (const StyleCheck& check : HonouredStyles()) {
      if (Entry{check.className, check.name, check.mask, check.value}.Gives(c))
        runs.emplace(Narrow(Upper(c.cls)) + " " + check.name, c.cls);
    }
  }
  for (const StyleCheck& check : HonouredStyles()) {
    for (const auto& [key, cls] : runs) {
      if (key.substr(key.find(' ') + 1) != check.name || !ForClass(check.className, cls)) continue;
      SCOPED_TRACE(key + ": " + check.does);
      check.check(*this, cls);
      DestroyMade();
    }
  }
}

}  // namespace
}  // namespace vorbel::test
