// The string resources of the SQLite store's error and progress texts (the
// program's string table holds them; resources/vorbel/strings.rc).
//
// Thread rules: constants; any thread.
#pragma once

#include "platform/base/Types.h"
#include "resources/include/store_strings.rh"

namespace SQLiteStrings {

// These names are plain aliases of resource IDs, so an alias and its IDS_ name can be mixed
// freely; the to-do item code passes the IDS_ names directly.
constexpr UINT kConnectError = IDS_STORE_CONNECT_ERROR;
// Fallback compares against this ID, the one error that has a text of its own there.
constexpr UINT kCreateError = IDS_STORE_CREATE_ERROR;
// Reported both by the load of the whole tree and by GetRootTodoItems, with the engine's result
// code as the argument.
constexpr UINT kTaskListError = IDS_STORE_TASK_LIST_ERROR;
constexpr UINT kSaveTaskError = IDS_STORE_SAVE_TASK_ERROR;
constexpr UINT kSchemaError = IDS_STORE_SCHEMA_ERROR;
constexpr UINT kPlaceListError = IDS_STORE_PLACE_LIST_ERROR;
constexpr UINT kNewDatabaseError = IDS_STORE_NEW_DATABASE_ERROR;
constexpr UINT kSavePlaceError = IDS_STORE_SAVE_PLACE_ERROR;
constexpr UINT kSavePlaceRelationError = IDS_STORE_SAVE_PLACE_RELATION_ERROR;
constexpr UINT kSaveTaskPlaceError = IDS_STORE_SAVE_TASK_PLACE_ERROR;
constexpr UINT kReadNoteError = IDS_STORE_READ_NOTE_ERROR;
// Its resource lies outside the IDS_STORE_ group, so a search for that prefix misses it.
constexpr UINT kSaveNoteError = IDS_TASK_NOTE_SAVE_ERROR;
constexpr UINT kCopyError = IDS_STORE_COPY_ERROR;
// A progress text rather than an error: LoadTodoItems posts it before its first query.
constexpr UINT kLoadingTasks = IDS_STORE_LOADING_TASKS;
constexpr UINT kLoadingContexts = IDS_STORE_LOADING_CONTEXTS;
constexpr UINT kCreatingDatabase = IDS_STORE_CREATING_DATABASE;
constexpr UINT kCreatingTables = IDS_STORE_CREATING_TABLES;
// Posted once the rows are read and sorted, when LoadTodoItems starts to hang children under their
// parents.
constexpr UINT kBuildingHierarchy = IDS_STORE_BUILDING_HIERARCHY;
constexpr UINT kReadDeletedItemError = IDS_STORE_READ_DELETED_ITEM_ERROR;
constexpr UINT kReadReminderError = IDS_STORE_READ_REMINDER_ERROR;
constexpr UINT kSaveReminderError = IDS_STORE_SAVE_REMINDER_ERROR;
// Covers removing a predecessor link as well as storing one, as SaveTodoPredecessor does both.
constexpr UINT kSavePredecessorError = IDS_STORE_SAVE_PREDECESSOR_ERROR;
constexpr UINT kReadInetSyncError = IDS_STORE_READ_INET_SYNC_ERROR;
constexpr UINT kSaveInetSyncError = IDS_STORE_SAVE_INET_SYNC_ERROR;
constexpr UINT kReadFlagsError = IDS_STORE_READ_FLAGS_ERROR;
constexpr UINT kLoadingFlags = IDS_STORE_LOADING_FLAGS;
constexpr UINT kSaveFlagError = IDS_STORE_SAVE_FLAG_ERROR;
constexpr UINT kSaveDeletedItemError = IDS_STORE_SAVE_DELETED_ITEM_ERROR;
constexpr UINT kReadColorCodingError = IDS_STORE_READ_COLOR_CODING_ERROR;
constexpr UINT kSaveColorCodingError = IDS_STORE_SAVE_COLOR_CODING_ERROR;
constexpr UINT kSaveViewIndexError = IDS_STORE_SAVE_VIEW_INDEX_ERROR;
constexpr UINT kReadViewIndexesError = IDS_STORE_READ_VIEW_INDEXES_ERROR;
constexpr UINT kLoadingBookmarks = IDS_STORE_LOADING_BOOKMARKS;
constexpr UINT kReadBookmarksError = IDS_STORE_READ_BOOKMARKS_ERROR;
constexpr UINT kSaveBookmarkError = IDS_STORE_SAVE_BOOKMARK_ERROR;
// path in them.
inline LPCTSTR Fallback(UINT id) {
  // Every ID other than kCreateError gets the connection text, so this suits only those two
  // failures; kSaveNoteError, for example, would come back as a connection error. Both texts take
  // one string argument, and both are literals that the caller must not free.
  return id == kCreateError ? u"Error creating the database `%s`." : u"Error connecting to the database `%s'.";
}

}  // namespace SQLiteStrings
