// The string resources of the Windows CE database stores' error and progress
// texts (the program's string table holds them; resources/vorbel/strings.rc).
//
// Thread rules: constants; any thread.
#pragma once

#include "platform/base/Types.h"

namespace CeStrings {

constexpr UINT kCreateConnectionError = 65011;  // "Unable to create a connection object instance."
constexpr UINT kProviderError = 65012;          // "Error setting the data connection provider type."
constexpr UINT kConnectError = 65013;           // "Error connecting to the database `%s'."
constexpr UINT kCreateRecordsetError = 65014;   // "Error creating a recordset object."
constexpr UINT kCreateError = 65015;            // "Error creating the database `%s`."
constexpr UINT kTaskListError = 65016;
constexpr UINT kSaveTaskError = 65017;
constexpr UINT kSchemaError = 65018;
constexpr UINT kPlaceListError = 65020;
constexpr UINT kNewDatabaseError = 65021;
constexpr UINT kSavePlaceError = 65022;
constexpr UINT kSavePlaceRelationError = 65023;
constexpr UINT kSaveTaskPlaceError = 65024;
constexpr UINT kReadNoteError = 65026;
constexpr UINT kSaveNoteError = 65027;
constexpr UINT kCopyError = 65032;
constexpr UINT kLoadingTasks = 65058;       // progress
constexpr UINT kLoadingContexts = 65059;    // progress
constexpr UINT kCreatingDatabase = 65071;   // progress
constexpr UINT kCreatingTables = 65072;     // progress
constexpr UINT kBuildingHierarchy = 65118;  // progress
constexpr UINT kReadDeletedItemError = 65205;
constexpr UINT kReadReminderError = 65218;
constexpr UINT kSaveReminderError = 65219;
constexpr UINT kSavePredecessorError = 65278;
constexpr UINT kReadInetSyncError = 65293;
constexpr UINT kSaveInetSyncError = 65294;
constexpr UINT kStructureError = 65295;     // "Error updating DB structure."
constexpr UINT kReadFlagsError = 65357;
constexpr UINT kLoadingFlags = 65358;       // progress
constexpr UINT kSaveFlagError = 65359;
constexpr UINT kSaveDeletedItemError = 65360;
constexpr UINT kReadColorCodingError = 65361;
constexpr UINT kSaveColorCodingError = 65362;
constexpr UINT kSaveViewIndexError = 65363;
constexpr UINT kReadViewIndexesError = 65364;

// The text used when the string table lacks one of the texts with a path.
inline LPCTSTR PathFallback(UINT id) {
  return id == kCreateError ? u"Error creating the database `%s`." : u"Error connecting to the database `%s'.";
}

}  // namespace CeStrings
