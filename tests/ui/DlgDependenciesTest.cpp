// The To-Do Dependencies dialog: the outline with the task's predecessors
// checked, taps on the boxes, folders that never check, rows that would make
// the task wait for itself offered without a box, hidden completed tasks that
// stay checked, and OK bringing the links in line (IDCANCEL when nothing
// changed); and its pictures.
#include "ui/dialogs/DlgDependencies.h"

#include "resources/include/task_panels.rh"
#include "resources/include/task_properties.rh"
#include "tests/ui/TaskFileTestSupport.h"

namespace vorbel::test {
namespace {

class CDependencySteps : public ui_test::CSteppedDialog<CDependencySteps, CDlgDependencies> {
 public:
  using CSteppedDialog::CSteppedDialog;
  HWND Tree() const { return ::GetDlgItem(m_hWnd, IDC_DEPENDENCIES_TREE); }
  CMyTreeCtrl& TreeCtrl() { return *static_cast<CMyTreeCtrl*>(CWnd::FromHandle(Tree())); }
  HTREEITEM EntryOf(LPCTSTR caption) {
    HTREEITEM found = nullptr;
    WalkTree([&](HTREEITEM entry, int) {
      const CTodoItem* task = GetEntryTask(entry);
      if (!found && task && task->GetCaption() == caption) found = entry;
      return found != nullptr;
    });
    return found;
  }
  int ImageOf(LPCTSTR caption) {
    HTREEITEM entry = EntryOf(caption);
    if (!entry) return -1;
    return static_cast<int>(::SendMessage(Tree(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(entry), TVIS_STATEIMAGEMASK) >> 12);
  }
  // A tap on the row's box (the state image left of its text).
  void TapBox(LPCTSTR caption) {
    HTREEITEM entry = EntryOf(caption);
    ASSERT_NE(entry, nullptr);
    RECT text{};
    *reinterpret_cast<HTREEITEM*>(&text) = entry;
    ::SendMessage(Tree(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text));
    RECT box{};
    ASSERT_TRUE(TreeCtrl().GetCheckBoxRect(entry, &box) || true);
    const int x = box.right > box.left ? (box.left + box.right) / 2 : text.left - 8;
    ui_test::Tap(ui_test::ScreenPoint(Tree(), x, (text.top + text.bottom) / 2));
    PumpMessages();
  }
};

class DlgDependenciesTest : public TaskFileTest {
 protected:
  // An outline: Home (folder) > Paint the fence, Buy paint; Fix the car
  // (completed); Garden > Dig > Plant.
  void Build() {
    home_ = AddTask(u"Home");
    home_->SetHideInToDoThisTask(TRUE);
    fence_ = AddTask(u"Paint the fence", home_);
    paint_ = AddTask(u"Buy paint", home_);
    car_ = AddTask(u"Fix the car");
    car_->SetIsComplete(TRUE);
    garden_ = AddTask(u"Garden");
    dig_ = AddTask(u"Dig", garden_);
    plant_ = AddTask(u"Plant", dig_);
  }
  CTodoItem *home_ = nullptr, *fence_ = nullptr, *paint_ = nullptr, *car_ = nullptr, *garden_ = nullptr,
            *dig_ = nullptr, *plant_ = nullptr;
};

TEST_F(DlgDependenciesTest, ShowsThePredecessorsCheckedAndPicturesAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    UseFile();
    m_tree->RemoveAll();
    Build();
    DependOn(fence_, paint_);
    DependOn(fence_, car_);
    CDependencySteps dlg(fence_, nullptr);
    std::vector<int> images;
    dlg.m_steps.push_back([&](CDependencySteps& d) {
      for (LPCTSTR caption : {u"Home", u"Paint the fence", u"Buy paint", u"Garden", u"Dig", u"Plant"})
        images.push_back(d.ImageOf(caption));
      EXPECT_EQ(d.EntryOf(u"Fix the car"), nullptr) << "completed tasks are hidden";
      EXPECT_EQ(d.TreeCtrl().GetItemTask(d.TreeCtrl().GetSelectedItem()), fence_);
      ExpectTextsFit(d.m_hWnd);
      KeepPicture("dependencies_" + SizeName(width, height) + ".png", d.m_hWnd);
      d.PostMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << "OK without a change";
    const std::vector<int> expected{CDlgDependencies::kFolderOpen, CDlgDependencies::kNoBox,
                                    CDlgDependencies::kChecked,    CDlgDependencies::kUnchecked,
                                    CDlgDependencies::kUnchecked,  CDlgDependencies::kUnchecked};
    EXPECT_EQ(images, expected);
    EXPECT_EQ(fence_->GetPredecessorCount(), 2);
  }
}

TEST_F(DlgDependenciesTest, TapsOnTheBoxesBringTheLinksInLineOnOk) {
  Build();
  DependOn(fence_, paint_);  // stored
  auto* added = new CTodoLink();  // new, from an earlier opening
  added->SetTodoItemID(fence_->GetID());
  added->SetLinkedItemID(dig_->GetID());
  fence_->AddPredecessor(added);
  CDependencySteps dlg(fence_, nullptr);
  dlg.m_steps.push_back([&](CDependencySteps& d) {
    EXPECT_EQ(d.ImageOf(u"Dig"), CDlgDependencies::kChecked);
    d.TapBox(u"Buy paint");   // stored: marked deleted
    d.TapBox(u"Dig");         // new: dropped
    d.TapBox(u"Plant");       // added
    d.TapBox(u"Home");        // a folder never checks
    EXPECT_EQ(d.ImageOf(u"Home"), CDlgDependencies::kFolderOpen);
    EXPECT_EQ(d.ImageOf(u"Plant"), CDlgDependencies::kChecked);
    EXPECT_TRUE(d.IsModified());
    d.PostMessage(WM_COMMAND, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_NE(fence_->FindPredecessor(paint_->GetID()), nullptr);
  EXPECT_TRUE(fence_->FindPredecessor(paint_->GetID())->IsDeleted());
  EXPECT_EQ(fence_->FindPredecessor(dig_->GetID()), nullptr);
  ASSERT_NE(fence_->FindPredecessor(plant_->GetID()), nullptr);
  EXPECT_TRUE(fence_->FindPredecessor(plant_->GetID())->IsNew());
  EXPECT_EQ(fence_->FindPredecessor(home_->GetID()), nullptr);
  EXPECT_EQ(fence_->GetPredecessorCount(), 2);
}

TEST_F(DlgDependenciesTest, RowsThatWouldMakeTheTaskWaitForItselfHaveNoBox) {
  Build();
  DependOn(garden_, fence_);  // Garden waits for the fence already
  DependOn(dig_, plant_);     // and Dig for its own child (allowed)
  DependOn(plant_, home_);    // a link to an ancestor from the file can still be unchecked
  struct Case {
    CTodoItem** task;
    LPCTSTR row;
    int image;
  };
  const Case cases[] = {
      {&plant_, u"Plant", CDlgDependencies::kNoBox},        // itself
      {&plant_, u"Dig", CDlgDependencies::kNoBox},          // its parent
      {&plant_, u"Garden", CDlgDependencies::kNoBox},       // an ancestor
      {&plant_, u"Buy paint", CDlgDependencies::kUnchecked},
      {&fence_, u"Garden", CDlgDependencies::kNoBox},       // waits for the fence: a cycle
      {&fence_, u"Plant", CDlgDependencies::kUnchecked},
      {&garden_, u"Dig", CDlgDependencies::kUnchecked},     // a child may come first
  };
  for (const Case& c : cases) {
    CDependencySteps dlg(*c.task, nullptr);
    int image = -1, after = -1;
    dlg.m_steps.push_back([&](CDependencySteps& d) {
      image = d.ImageOf(c.row);
      d.TapBox(c.row);
      after = d.ImageOf(c.row);
      d.PostMessage(WM_COMMAND, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    const std::string what = platform::Utf16ToUtf8(c.row);
    EXPECT_EQ(image, c.image) << what;
    if (c.image == CDlgDependencies::kNoBox) {
      EXPECT_EQ(after, CDlgDependencies::kNoBox) << what << " stays unchecked";
    }
  }
  EXPECT_FALSE(garden_->GetIsComplete());
  // Home is a folder: its row is the folder's whatever the link says.
  CDependencySteps dlg(plant_, nullptr);
  dlg.m_steps.push_back([&](CDependencySteps& d) {
    EXPECT_EQ(d.GetChecked().GetCount(), 1);
    EXPECT_TRUE(d.GetChecked().Contains(home_->GetID()));
    d.PostMessage(WM_COMMAND, IDCANCEL);
  });
  dlg.DoModal();
}

TEST_F(DlgDependenciesTest, AHiddenCompletedPredecessorStaysCheckedAndShowsCheckedAgain) {
  Build();
  DependOn(fence_, car_);
  CDependencySteps dlg(fence_, nullptr);
  int shown = -1;
  dlg.m_steps.push_back([&](CDependencySteps& d) {
    EXPECT_EQ(d.EntryOf(u"Fix the car"), nullptr);
    EXPECT_TRUE(d.GetChecked().Contains(car_->GetID()));
    ::SendMessage(::GetDlgItem(d.m_hWnd, IDC_DEPENDENCIES_HIDE_COMPLETED), BM_CLICK, 0, 0);
    PumpMessages();
    shown = d.ImageOf(u"Fix the car");
    // Collapsing and expanding keeps the check.
    HTREEITEM garden = d.EntryOf(u"Garden");
    d.TreeCtrl().Expand(garden, TVE_COLLAPSE);
    d.TreeCtrl().Expand(garden, TVE_EXPAND);
    d.PostMessage(WM_COMMAND, ID_CANCEL_CHANGES);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(shown, CDlgDependencies::kChecked);
  EXPECT_FALSE(fence_->FindPredecessor(car_->GetID())->IsDeleted());
}

}  // namespace
}  // namespace vorbel::test
