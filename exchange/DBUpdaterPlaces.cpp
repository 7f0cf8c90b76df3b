// The database updater's context step: [Places], [PlaceRelations] and
// [Places.Deleted] matched with the stored contexts by UID, decided by the
// shared conflict and tombstone rules, and written with their notes and
// relations.
#include "exchange/CsvDataset.h"
#include "exchange/DBUpdater.h"
#include "exchange/DatasetFormat.h"
#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/PlaceRelationItem.h"
#include "platform/base/OleDateTime.h"
#include "storage/Log.h"
#include "storage/MainLog.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr double kLocationTolerance = 0.000001;

// A context without a tag and one with an empty text are treated alike: neither has a note.
bool NoteTextOf(const CString* tag) { return tag != nullptr && !tag->IsEmpty(); }

}  // namespace

// Runs the context step: index the stored contexts, read the CSV ones, decide, write, then free
// the tags. When the file has neither [Places] nor [Places.Deleted] it returns TRUE without
// reading the database; [PlaceRelations] alone does not start the step.
BOOL CDBUpdater::DoApplyPlaces(CTextFile* file, CSyncDataProvider* provider) {
  CLog* log = GetLog();
  {
    std::unique_ptr<CCsvDataset> places(GetDataset(file, u"Places"));
    log->Write(u"Deleting places dataset...");
    // The answer is kept in a flag because the dataset is destroyed before the second section is
    // opened. Both are opened here only to see whether they exist; GetCSVPlaces opens them again
    // to read.
    bool any = places != nullptr;
    places.reset();
    if (!any) {
      std::unique_ptr<CCsvDataset> deleted(GetDataset(file, u"Places.Deleted"));
      log->Write(u"Deleting deleted places dataset...");
      if (!deleted) return TRUE;
    }
  }
  log->Write(u"Processing csv places...");
  log->Write(u"Reading db places...");
  CPlaceItems dbPlaces;
  HRESULT hr = provider->GetPlaceList(&dbPlaces);
  if (FAILED(hr)) {
    log->Error(u"Error reading the place list from the DB, hr = 0x%.8X.", hr);
    return FALSE;
  }
  // The index holds plain pointers into dbPlaces, a local list, so it is valid only during this
  // call and is cleared again before returning.
  m_dbPlaceIndex.clear();
  for (int i = 0; i < dbPlaces.GetCount(); ++i) {
    CPlaceItem* place = dbPlaces.GetAt(i);
    if (place != nullptr && !place->IsUIDEmpty()) m_dbPlaceIndex.emplace(UIDKey(place->GetUID()), place);
  }

  log->Write(u"Reading csv places...");
  hr = S_OK;
  // The stored index must be filled by now, because GetCSVPlaces takes locations from it for older
  // file versions.
  std::unique_ptr<CPlaceItems> csvPlaces(GetCSVPlaces(file, &dbPlaces));
  if (csvPlaces) {
    log->Write(u"Preparing the places for update...");
    if (!PrepareCSVPlacesForUpdate(csvPlaces.get(), &dbPlaces, provider)) {
      hr = E_FAIL;
    } else {
      log->Write(u"Updating places...");
      if (!UpdatePlaces(csvPlaces.get(), provider)) hr = E_FAIL;
    }
    log->Write(u"Releasing place tags...");
    // Runs whether or not the earlier steps succeeded, and while the items still exist, since the
    // tags are reached through them.
    ReleasePlaceTags(csvPlaces.get());
  }
  m_csvPlaceIndex.clear();
  m_dbPlaceIndex.clear();
  log->Write(u"CDBUpdater::DoApplyPlaces() = 0x%.8X", hr);
  return FAILED(hr) ? FALSE : TRUE;
}

// Builds one list of contexts and deletions, owned by the caller, or returns null when it is
// empty. The order of sections matters: relations look up their parent in m_csvPlaceIndex, so
// [Places] comes first, and deletions are read last so that they cannot be found as parents. The
// same index also catches repeated UIDs. Items get temporary IDs -1, -2 and so on until a stored
// or new ID replaces them.
CPlaceItems* CDBUpdater::GetCSVPlaces(CTextFile* file, CPlaceItems* dbPlaces) {
  CLog* log = GetLog();
  auto list = std::make_unique<CPlaceItems>();
  m_csvPlaceIndex.clear();
  LONG temporaryID = 0;
  // A UID already read (as a context or as a deletion) is skipped.
  auto firstTime = [&](LPCTSTR uid) {
    if (m_csvPlaceIndex.count(UIDKey(uid)) == 0) return true;
    log->Write(u"The place %s has already been read form the CSV.", uid);
    return false;
  };

  log->Write(u"Locating the [Places] section...");
  std::unique_ptr<CCsvDataset> dataset(GetDataset(file, u"Places"));
  if (!dataset) {
    log->Write(u"There is no [Places] section.");
  } else {
    int uidColumn = dataset->GetColumnIndex(u"UID");
    int captionColumn = dataset->GetColumnIndex(u"Caption");
    if (uidColumn < 0 || captionColumn < 0) {
      log->Error(u"One of required fields is missing in the [Places] section.");
    } else {
      int hideTodo = dataset->GetColumnIndex(u"HideFromTodo");
      int hideProps = dataset->GetColumnIndex(u"HideFromItemProps");
      int openHours = dataset->GetColumnIndex(u"OpenHours");
      int note = dataset->GetColumnIndex(u"Note");
      int latitude = dataset->GetColumnIndex(u"Latitude");
      int longitude = dataset->GetColumnIndex(u"Longitude");
      int radius = dataset->GetColumnIndex(u"Radius");
      int read = 0;
      while (dataset->ReadRecord()) {
        LPCTSTR uid = dataset->GetStringAt(uidColumn);
        if (uid == nullptr || uid[0] == 0) {
          log->Error(u"Missing place UID.");
          continue;
        }
        if (!AcceptUID(uid, u"place") || !firstTime(uid)) continue;
        auto place = std::make_unique<CPlaceItem>();
        place->SetID(--temporaryID);
        place->SetUID(uid);
        LPCTSTR caption = dataset->GetStringAt(captionColumn);
        place->SetCaption(caption != nullptr ? caption : u"");
        // The item's own initial value serves as the default, so a field without a value leaves
        // the setting as the item was created.
        place->SetHideFromTodo(dataset->GetIntAt(hideTodo, place->GetHideFromTodo()) != 0 ? TRUE : FALSE);
        place->SetHideFromItemProps(dataset->GetIntAt(hideProps, place->GetHideFromItemProps()) != 0 ? TRUE : FALSE);
        // Files before version 3 are not read for a location. The stored one is copied instead, so
        // that saving a changed caption from such a file does not wipe the coordinates and radius.
        // A context not yet stored keeps its initial values.
        if (m_nFileVersion >= 3) {
          place->SetLatitude(dataset->GetDoubleAt(latitude, NO_LOCATION));
          place->SetLongitude(dataset->GetDoubleAt(longitude, NO_LOCATION));
          place->SetRadius(dataset->GetIntAt(radius, -1));
        } else {
          auto stored = m_dbPlaceIndex.find(UIDKey(uid));
          if (stored != m_dbPlaceIndex.end()) {
            place->SetLatitude(stored->second->GetLatitude());
            place->SetLongitude(stored->second->GetLongitude());
            place->SetRadius(stored->second->GetRadius());
          }
        }
        LPCTSTR hours = dataset->GetStringAt(openHours);
        if (hours != nullptr && hours[0] != 0) {
          // Zeroed first, so bytes that ReadHexBytes does not fill from a short string are 0 and
          // not stack contents.
          BYTE bitmap[OPEN_HOURS_BYTES] = {};
          ReadHexBytes(hours, bitmap, OPEN_HOURS_BYTES, true);
          place->SetOpenHours(bitmap);
        }
        LPCTSTR text = dataset->GetStringAt(note);
        // The note text travels as a tag on the item, because notes are saved as rows of their
        // own. IsPlaceModified compares it and UpdatePlaces writes it.
        if (text != nullptr && text[0] != 0) SetTag(place.get(), text);
        place->SetDirty(TRUE);
        m_csvPlaceIndex.emplace(UIDKey(uid), place.get());
        list->Add(place.release());
        ++read;
      }
      log->Write(u"%i places read.", read);
    }

    log->Write(u"Locating the [PlaceRelations] section...");
    dataset.reset(GetDataset(file, u"PlaceRelations"));
    if (!dataset) {
      log->Write(u"There is no [PlaceRelations] section.");
    } else {
      int placeColumn = dataset->GetColumnIndex(u"PlaceUID");
      int parentColumn = dataset->GetColumnIndex(u"ParentPlaceUID");
      if (placeColumn < 0 || parentColumn < 0) {
        log->Error(u"One of required fields is missing in the [PlaceRelations] section.");
      } else {
        int read = 0;
        while (dataset->ReadRecord()) {
          LPCTSTR placeUID = dataset->GetStringAt(placeColumn);
          LPCTSTR parentUID = dataset->GetStringAt(parentColumn);
          if (placeUID == nullptr || placeUID[0] == 0 || parentUID == nullptr || parentUID[0] == 0) {
            log->Error(u"Missing either place UID or parent place UID.");
            continue;
          }
          if (!AcceptUID(placeUID, u"place relation") || !AcceptUID(parentUID, u"place relation")) continue;
          auto parent = m_csvPlaceIndex.find(UIDKey(parentUID));
          // Only the parent has to be among the contexts read from this file. The other end may
          // exist in the database alone, so it is checked later, by MergePlaceRelations.
          if (parent == m_csvPlaceIndex.end()) continue;
          auto* relation = new CPlaceRelationItem();
          relation->SetParentPlaceID(parent->second->GetID());
          // The ID stays 0 and the tag carries the UID until MergePlaceRelations resolves it.
          // UpdatePlaces skips IDs below 1, so an unresolved relation is not written.
          relation->SetPlaceID(0);
          SetTag(relation, placeUID);
          parent->second->AddRelation(relation);
          ++read;
        }
        log->Write(u"%i place relations read.", read);
      }
    }
  }

  log->Write(u"Locating the [Places.Deleted] section...");
  dataset.reset(GetDataset(file, u"Places.Deleted"));
  if (!dataset) {
    log->Write(u"There is no [Places.Deleted] section.");
  } else {
    int uidColumn = dataset->GetColumnIndex(u"PlaceUID");
    if (uidColumn < 0) {
      log->Error(u"One of required fields is missing in the [Places.Deleted] section.");
    } else {
      int read = 0;
      while (dataset->ReadRecord()) {
        LPCTSTR uid = dataset->GetStringAt(uidColumn);
        if (uid == nullptr || uid[0] == 0) {
          log->Error(u"Missing deleted place UID.");
          continue;
        }
        // A UID already read under [Places] is skipped here, so the context wins over its own
        // deletion.
        if (!AcceptUID(uid, u"deleted place") || !firstTime(uid)) continue;
        auto place = std::make_unique<CPlaceItem>();
        place->SetID(--temporaryID);
        place->SetUID(uid);
        place->SetDeleted(TRUE);
        place->SetDirty(TRUE);
        m_csvPlaceIndex.emplace(UIDKey(uid), place.get());
        list->Add(place.release());
        ++read;
      }
      log->Write(u"%i deleted places read.", read);
    }
  }
  HRESULT hr = list->GetCount() > 0 ? S_OK : S_FALSE;
  log->Write(u"GetCSVPlaces() = 0x%.8X", hr);
  (void)dbPlaces;
  if (list->GetCount() == 0) return nullptr;
  return list.release();
}

// Settles the dirty mark of each CSV context, and resolves relation UIDs to IDs for those that may
// be written. Both indexes must be filled. It returns FALSE only for a null list; a tombstone that
// cannot be removed drops the one context and sets m_bIncomplete.
BOOL CDBUpdater::PrepareCSVPlacesForUpdate(CPlaceItems* csvPlaces, CPlaceItems* dbPlaces,
                                           CSyncDataProvider* provider) {
  CLog* log = GetLog();
  if (csvPlaces == nullptr || dbPlaces == nullptr) {
    log->Error(u"Either Csv(%p) or Db(%p) places are undefined.", static_cast<void*>(csvPlaces),
               static_cast<void*>(dbPlaces));
    return FALSE;
  }
  log->Write(u"%i places defined.", csvPlaces->GetCount());
  for (int i = csvPlaces->GetCount() - 1; i >= 0; --i) {
    CPlaceItem* place = csvPlaces->GetAt(i);
    if (place == nullptr) continue;
    log->Write(u"Processing place `%s`...", place->GetUID().GetString());
    auto found = m_dbPlaceIndex.find(UIDKey(place->GetUID()));
    CPlaceItem* stored = found != m_dbPlaceIndex.end() ? found->second : nullptr;
    if (stored != nullptr) {
      log->Write(u"The place exists in the DB");
      // The exchange goes through the list because the relations read from the file also carry the
      // temporary ID, as their parent ID.
      csvPlaces->ReplacePlaceID(place->GetID(), stored->GetID());
      // The stored note row is updated or deleted, never left behind.
      place->SetNoteID(stored->GetNoteID());
      if (place->IsDeleted()) {
        log->Write(u"The place is to be deleted from the DB.");
        continue;
      }
      log->Write(u"The place exists in the DB, check if it was modified...");
      BOOL relationsDiffer = FALSE;
      // Needed even if the context itself turns out to be modified: besides comparing, it turns
      // relation UIDs into IDs and leaves just the relations that UpdatePlaces has to write.
      MergePlaceRelations(csvPlaces, dbPlaces, place, stored, &relationsDiffer);
      if (relationsDiffer) log->Write(u"The place relations had been modified.");
      BOOL modified = IsPlaceModified(place, stored, provider);
      if (modified) log->Write(u"The place itself had been modified.");
      if (!relationsDiffer && !modified) {
        log->Write(u"The place was not modified, remove it from the update list.");
        place->SetDirty(FALSE);
      } else if (!IncomingWins(stored->GetVer(), u"place")) {
        place->SetDirty(FALSE);
      }
      continue;
    }
    log->Write(u"The place does not exist in the DB");
    if (place->IsDeleted()) {
      log->Write(u"The place is deleted, searching for a deleted item...");
      // A tombstone means the deletion is already recorded. Without one the item stays dirty, and
      // UpdatePlaces saves it as deleted and writes the tombstone.
      if (HasTombstone(provider, place->GetUID())) {
        log->Write(u"The place is deleted and it does not exist in the DB - ignore it.");
        place->SetDirty(FALSE);
      } else {
        log->Write(u"The place is new and will be added to the DB");
      }
      continue;
    }
    log->Write(u"The place is not deleted, searching for a deleted item...");
    if (HasTombstone(provider, place->GetUID())) {
      log->Write(u"The place is found in deleted places");
      // The context was deleted here but is still in the file. From desktop to device the
      // tombstone is removed and the context added again; in any other direction the deletion
      // stands.
      if (syncDirection == kDesktopToDevice) {
        log->Write(u"Removing the place from the deleted items table");
        if (FAILED(RemoveTombstone(provider, place->GetUID()))) {
          place->SetDirty(FALSE);
          m_bIncomplete = true;
          continue;
        }
      } else {
        log->Write(u"The place exists in the database");
        log->Write(u"The place shall not be added to the DB.");
        place->SetDirty(FALSE);
        continue;
      }
    }
    log->Write(u"The place is to be added to the DB.");
    BOOL relationsDiffer = FALSE;
    // The comparison result is not used, because a new context is written anyway. The call is made
    // to resolve the relation UIDs.
    MergePlaceRelations(csvPlaces, dbPlaces, place, nullptr, &relationsDiffer);
  }
  int dirty = 0;
  for (int i = 0; i < csvPlaces->GetCount(); ++i) {
    if (csvPlaces->GetAt(i) != nullptr && csvPlaces->GetAt(i)->IsDirty()) ++dirty;
  }
  log->Write(u"%i places to be updated.", dirty);
  log->Write(u"PrepareCSVPlacesForUpdate() = %i", TRUE);
  return TRUE;
}

// Turns the relations of csvItem into a list of changes. First UIDs become IDs, then stored
// relations are matched by ID: those on both sides are dropped, and those only in the database are
// moved over, marked deleted. With CSV relations to 5 and 7 and stored ones to 5 and 9, 7 remains
// to be added and 9 to be deleted. For a new context dbItem is null and all resolved relations
// remain.
void CDBUpdater::MergePlaceRelations(CPlaceItems* csvPlaces, CPlaceItems* dbPlaces, CPlaceItem* csvItem,
                                     CPlaceItem* dbItem, BOOL* pRelationsDiffer) {
  CLog* log = GetLog();
  log->Write(u"CDBUpdater::MergePlaceRelations(pCsvPlaces: %x, pDbPlaces: %x, pCsvItem: %x, pDbItem: %x)",
             csvPlaces != nullptr, dbPlaces != nullptr, csvItem != nullptr, dbItem != nullptr);
  BOOL differ = FALSE;
  // Both counts are taken before the loops, which remove and add relations, so the final
  // comparison sees the original sizes.
  const int csvCount = csvItem->GetRelationCount();
  const int dbCount = dbItem != nullptr ? dbItem->GetRelationCount() : 0;
  // Going backwards lets DeleteRelationAt remove the current entry without shifting those still to
  // be visited.
  for (int i = csvItem->GetRelationCount() - 1; i >= 0; --i) {
    CPlaceRelationItem* relation = csvItem->GetRelationAt(i);
    if (relation == nullptr) continue;
    const CString* uid = GetTag(relation);
    if (uid == nullptr) continue;  // a relation already resolved
    log->Write(u"Processing place relation '%s' (parent: %i)", uid->GetString(), relation->GetParentPlaceID());
    auto stored = m_dbPlaceIndex.find(UIDKey(*uid));
    auto incoming = m_csvPlaceIndex.find(UIDKey(*uid));
    if (stored != m_dbPlaceIndex.end()) {
      log->Write(u"The place relation exists in the DB, the place id is %i", stored->second->GetID());
      relation->SetPlaceID(stored->second->GetID());
    } else if (incoming != m_csvPlaceIndex.end() && !incoming->second->IsDeleted()) {
      log->Write(u"The place relation does not exist in the DB");
      log->Write(u"The place relation place id is %i", incoming->second->GetID());
      relation->SetPlaceID(incoming->second->GetID());
      // The other end is not stored yet, so the database cannot hold this relation: it must be
      // new. Its ID is still temporary and is replaced in UpdatePlaces.
      differ = TRUE;
    } else {
      log->Error(u"Place '%s' does not exist in either DB or the CSV data", uid->GetString());
      // The UID belongs to the tag, so it is logged before the tag is freed, and the tag is freed
      // before the relation is deleted.
      FreeTag(relation);
      csvItem->DeleteRelationAt(i);
      continue;
    }
    FreeTag(relation);
  }
  if (dbItem != nullptr) {
    for (int i = dbItem->GetRelationCount() - 1; i >= 0; --i) {
      CPlaceRelationItem* relation = dbItem->GetRelationAt(i);
      if (relation == nullptr) continue;
      // The search is by ID, so it works only after the first loop has replaced the initial 0.
      int mine = csvItem->FindRelationIndex(relation->GetPlaceID());
      if (mine < 0) {
        log->Write(u"The place relation id %i exists in the DB, but does not in the CSV, marking deleted",
                   relation->GetPlaceID());
        // The relation is taken out of the stored item before it is given to the CSV item, so that
        // it is never in both lists.
        dbItem->RemoveRelation(relation);
        relation->SetDeleted(TRUE);
        csvItem->AddRelation(relation);
        differ = TRUE;
      } else {
        log->Write(u"The place relation id %i exists in both locations, doing nothing", relation->GetPlaceID());
        csvItem->DeleteRelationAt(mine);
      }
    }
    // Catches a new relation to a context that is already stored. With CSV relations to 5 and 7
    // and a stored one to 5, no stored relation is lacking and differ is still FALSE, but 2
    // against 1 shows the addition.
    if (!differ && csvCount != dbCount) {
      log->Write(u"The number of place relations differ (CSV: %i, DB: %i)", csvCount, dbCount);
      differ = TRUE;
    }
  }
  *pRelationsDiffer = differ;
  log->Write(u"CDBUpdater::MergePlaceRelations(), bRelationsDiffer = %i", differ);
}

// Compares in stages and stops at the first that finds a difference, with the note last because it
// needs a database read. The log therefore shows the first differing stage, not all of them.
BOOL CDBUpdater::IsPlaceModified(CPlaceItem* csvItem, CPlaceItem* dbItem, CSyncDataProvider* provider) {
  CLog* log = GetLog();
  // The hide settings are compared as true or false, so 1 and another non-zero value are equal.
  BOOL differs = (csvItem->GetHideFromTodo() != 0) != (dbItem->GetHideFromTodo() != 0) ||
                 (csvItem->GetHideFromItemProps() != 0) != (dbItem->GetHideFromItemProps() != 0) ||
                 csvItem->HasOpenHours() != dbItem->HasOpenHours() || csvItem->GetCaption() != dbItem->GetCaption();
  log->Write(u"Ver 2 differs: %i", differs);
  // Older files carry no location of their own, so there is nothing to compare for them.
  if (!differs && m_nFileVersion > 2) {
    differs = std::fabs(csvItem->GetLatitude() - dbItem->GetLatitude()) > kLocationTolerance ||
              std::fabs(csvItem->GetLongitude() - dbItem->GetLongitude()) > kLocationTolerance ||
              csvItem->GetRadius() != dbItem->GetRadius();
    log->Write(u"Ver 3 differs: %i", differs);
  }
  BOOL openHoursDiffer = FALSE;
  // Whether each side has open hours was compared above; the bytes are looked at only when both
  // have them.
  if (!differs && csvItem->HasOpenHours() && dbItem->HasOpenHours()) {
    openHoursDiffer = std::memcmp(csvItem->GetOpenHours(), dbItem->GetOpenHours(), OPEN_HOURS_BYTES) != 0;
    log->Write(u"OpenHoursDiffers: %i", openHoursDiffer);
    differs = openHoursDiffer;
  }
  BOOL noteDiffers = FALSE;
  if (!differs) {
    const CString* text = GetTag(csvItem);
    bool csvHasNote = NoteTextOf(text);
    bool dbHasNote = dbItem->GetNoteID() > 0;
    if (csvHasNote != dbHasNote) {
      noteDiffers = TRUE;
    } else if (csvHasNote) {
      CNoteItem note;
      // A stored note that cannot be read counts as different, so the text from the file is
      // written rather than silently dropped.
      if (provider->GetNote(dbItem->GetNoteID(), &note) == S_OK) {
        csvItem->SetNoteID(dbItem->GetNoteID());
        noteDiffers = note.GetNote() != *text;
      } else {
        noteDiffers = TRUE;
      }
    }
    differs = noteDiffers;
  }
  if (differs) LogPlaceDifferences(csvItem, dbItem, noteDiffers, openHoursDiffer);
  return differs;
}

// Differences in location or radius get no line of their own here. A FALSE for bNoteDiffers or
// bOpenHoursDiffers can also mean that the comparison stopped before that stage.
void CDBUpdater::LogPlaceDifferences(CPlaceItem* csvItem, CPlaceItem* dbItem, BOOL bNoteDiffers,
                                     BOOL bOpenHoursDiffers) {
  CLog* log = GetLog();
  if (!log->IsEnabled()) return;
  log->Write(u"Place %s differs! (bNoteDiffers: %i, bOpenHoursDiffers: %i) \tCSV\tDB", csvItem->GetUID().GetString(),
             bNoteDiffers, bOpenHoursDiffers);
  if (csvItem->GetHideFromTodo() != dbItem->GetHideFromTodo())
    log->Write(u"HideFromTodo:\t%i\t%i", csvItem->GetHideFromTodo(), dbItem->GetHideFromTodo());
  if (csvItem->GetHideFromItemProps() != dbItem->GetHideFromItemProps())
    log->Write(u"HideFromItemProps:\t%i\t%i", csvItem->GetHideFromItemProps(), dbItem->GetHideFromItemProps());
  if (csvItem->HasOpenHours() != dbItem->HasOpenHours())
    log->Write(u"HasOpenHours:\t%i\t%i", csvItem->HasOpenHours(), dbItem->HasOpenHours());
  if (csvItem->GetCaption() != dbItem->GetCaption())
    log->Write(u"Caption:\t`%s`\t`%s`", csvItem->GetCaption().GetString(), dbItem->GetCaption().GetString());
  // Note texts are personal data: only their lengths reach the log.
  if (bNoteDiffers) {
    const CString* text = GetTag(csvItem);
    log->Write(u"Note:\tNOTE DIFFERS (CSV: %i characters)", text != nullptr ? text->GetLength() : 0);
  }
}

// Works in two passes, contexts first and relations second, because a relation may point to a
// context further down the list that has no real ID yet. If -1 is saved as 40 and -2 as 41, a
// relation with parent -1 and place -2 is written as 40 and 41. Failures are remembered without
// stopping the loop.
BOOL CDBUpdater::UpdatePlaces(CPlaceItems* csvPlaces, CSyncDataProvider* provider) {
  CLog* log = GetLog();
  const DATE now = COleDateTime::GetCurrentTime();
  bool failed = false;
  std::unordered_set<CPlaceItem*> saved;
  // Temporary IDs of contexts that were added, and their new IDs.
  std::unordered_map<LONG, LONG> added;
  for (int i = 0; i < csvPlaces->GetCount(); ++i) {
    CPlaceItem* place = csvPlaces->GetAt(i);
    if (place == nullptr || !place->IsDirty()) continue;
    log->Write(u"%s UID: %s, '%s', id: %i", place->IsDeleted() ? u"Deleting" : place->GetID() < 0 ? u"Adding" : u"Updating",
               place->GetUID().GetString(), place->GetCaption().GetString(), place->GetID());
    HRESULT hr = TakeRunVersion(provider);
    if (FAILED(hr)) {
      failed = true;
      continue;
    }
    TickBatch();
    const CString* text = GetTag(place);
    // The note goes first because the context row refers to it by ID. With a text it is saved,
    // under the existing ID if there is one. Without a text, or for a deleted context, an existing
    // note is marked deleted: note 12 is deleted and the context is saved with note ID 0.
    if (NoteTextOf(text) || place->GetNoteID() > 0) {
      CNoteItem note;
      if (place->GetNoteID() > 0) note.SetID(place->GetNoteID());
      if (NoteTextOf(text) && !place->IsDeleted()) {
        note.SetNote(*text);
      } else {
        note.SetDeleted(TRUE);
      }
      hr = provider->SaveNote(&note);
      if (SUCCEEDED(hr)) place->SetNoteID(note.IsDeleted() ? 0 : note.GetID());
    }
    // Without a note, hr still holds the success of TakeRunVersion. If the note failed, the
    // context is not saved, so it does not refer to a note that was never written.
    if (SUCCEEDED(hr)) {
      place->SetVer(m_nRunVersion);
      // Kept before the save, because SavePlace may put a new ID into the item, and the second
      // pass needs the old one to translate relations.
      const LONG oldID = place->GetID();
      hr = provider->SavePlace(place);
      if (SUCCEEDED(hr)) {
        if (place->IsDeleted()) {
          ++m_counters[kDeletedPlaces];
          HRESULT tomb = WriteTombstone(provider, place->GetUID(), DeletedPlace, now);
          if (FAILED(tomb)) {
            log->Error(u"Unable to add a deleted place record (code = 0x%.8X)", tomb);
            failed = true;
          }
        } else {
          ++m_counters[kPlacesSaved];
          // Deleted contexts are not entered, so the second pass writes no relations for them.
          saved.insert(place);
          if (oldID != place->GetID()) added.emplace(oldID, place->GetID());
        }
      }
    }
    if (FAILED(hr)) {
      log->Error(u"Unable to save the place (code = 0x%.8X)", hr);
      failed = true;
    }
  }

  // The relations of every context that was written; a relation whose other
  // end was not written (its ID is still temporary) is not.
  log->Write(u"Updating place relations...");
  for (int i = 0; i < csvPlaces->GetCount(); ++i) {
    CPlaceItem* place = csvPlaces->GetAt(i);
    if (place == nullptr || saved.count(place) == 0) continue;
    for (int r = 0; r < place->GetRelationCount(); ++r) {
      CPlaceRelationItem* relation = place->GetRelationAt(r);
      if (relation == nullptr) continue;
      auto placeID = added.find(relation->GetPlaceID());
      if (placeID != added.end()) relation->SetPlaceID(placeID->second);
      auto parentID = added.find(relation->GetParentPlaceID());
      if (parentID != added.end()) relation->SetParentPlaceID(parentID->second);
      // An ID below 1 means that end has no stored row. If context -3 failed to save, relations to
      // it still carry -3 and are passed over, as is a relation of a context to itself. Neither
      // counts as a new failure.
      if (relation->GetPlaceID() < 1 || relation->GetParentPlaceID() < 1 ||
          relation->GetPlaceID() == relation->GetParentPlaceID()) {
        continue;
      }
      log->Write(u"%s relation ID: %i, ParentID: %i", relation->IsDeleted() ? u"Deleting" : u"Adding",
                 relation->GetPlaceID(), relation->GetParentPlaceID());
      HRESULT hr = provider->SavePlaceRelation(relation);
      if (SUCCEEDED(hr)) {
        // Counts additions and deletions alike, since both are written by the same call.
        ++m_counters[kPlaceRelations];
      } else {
        log->Error(u"Unable to save a place relation (code = 0x%.8X)", hr);
        failed = true;
      }
    }
  }
  log->Write(u"UpdatePlaces(), hr = 0x%.8X", failed ? E_FAIL : S_OK);
  return failed ? FALSE : TRUE;
}

// Frees what earlier steps left: the note texts, and the UIDs of relations whose context was
// dropped before MergePlaceRelations reached it. FreeTag is also called for relations whose tag
// was freed there.
void CDBUpdater::ReleasePlaceTags(CPlaceItems* places) {
  for (int i = 0; i < places->GetCount(); ++i) {
    CPlaceItem* place = places->GetAt(i);
    if (place == nullptr) continue;
    FreeTag(place);
    for (int r = 0; r < place->GetRelationCount(); ++r) {
      if (place->GetRelationAt(r) != nullptr) FreeTag(place->GetRelationAt(r));
    }
  }
}
