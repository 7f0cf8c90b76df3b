// XML files for the import command's tests: a data file written out as the
// export command writes it.
#pragma once

#include "inetsync/ImporterVorbel.h"
#include "model/FlagItems.h"
#include "model/PlaceItems.h"
#include "model/TodoTree.h"
#include "storage/SQLiteDataProvider.h"

#include <gtest/gtest.h>

#include <string>

namespace vorbel::test {

// Writes the whole file as XML, as the export command does.
inline void ExportToXml(const std::u16string& dataFile, const std::u16string& xml) {
  CSQLiteDataProvider store;
  ASSERT_EQ(store.Open(dataFile.c_str(), u"", u"", -1, TRUE), S_OK);
  CTodoTree tree;
  CPlaceItems places;
  CFlagItems flags;
  ASSERT_EQ(store.GetPlaceList(&places), S_OK);
  ASSERT_EQ(store.GetTodoItemList(&tree), S_OK);
  ASSERT_EQ(store.GetFlagList(&flags, TRUE), S_OK);
  CImporterVorbel importer;
  ASSERT_EQ(importer.ExportToFile(xml.c_str(), &store, &tree, nullptr, &places, &flags), S_OK);
}

}  // namespace vorbel::test
