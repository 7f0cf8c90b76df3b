// Pictures of the contexts page on both screens: the list with its note and
// closed signs, the direction combo and the inclusions of the selected context.
#include "tests/ui/ContextsPageTestSupport.h"

#include <gtest/gtest.h>

using namespace vorbel::test;

namespace {

class ContextsPagePictureTest : public ContextsPageTest {};

TEST_F(ContextsPagePictureTest, ThePageWithSignsAndInclusions) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    StartPlacesScreen(width, height);
    CPlaceItem* home = AddContext(u"Home");
    CPlaceItem* garden = AddContext(u"Garden");
    CPlaceItem* office = AddContext(u"Office");
    CPlaceItem* shop = AddContext(u"Hardware store on the corner of the market square");
    AddNote(garden, u"Tools in the shed");
    office->SetNoOpenHours();  // closed now
    AddNote(office, u"Second floor");
    Include(home, garden);
    Include(home, shop);
    MakePlacesPage();
    SelectContext(u"Home");
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Garden", u"Hardware store on the corner of the market square",
                                                   u"Home", u"Office"}));
    EXPECT_EQ(InclusionRows(), (std::vector<std::u16string>{
                                   u"[x] Garden", u"[x] Hardware store on the corner of the market square",
                                   u"[ ] Office"}));
    Pump();
    KeepPicture("contexts_page_" + std::to_string(width) + "x" + std::to_string(height) + ".png");
    // The next screen starts from an empty file.
    DestroyPlacesPage();
    for (CPlaceItem* place : {home, garden, office, shop}) {
      place->SetDeleted(TRUE);
      ASSERT_EQ(store_.SavePlace(place), S_OK);
    }
  }
}

}  // namespace
