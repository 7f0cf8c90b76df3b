/*
 * Writes and reads the link record as a version word followed by two IDs.
 */
#include "model/LinkRecord.h"

#include "model/ByteReader.h"
#include "model/ByteWriter.h"

BYTE* WriteLinkRecord(BYTE* buffer, LONG first, LONG second) {
  if (buffer == nullptr) return nullptr;
  CByteWriter writer(buffer);
  writer.WriteU32(1);
  writer.WriteI32(first);
  writer.WriteI32(second);
  return writer.GetPos();
}

const BYTE* ReadLinkRecord(const BYTE* buffer, const BYTE* end, LONG* first, LONG* second) {
  CByteReader reader(buffer, end);
  DWORD version;
  if (!reader.ReadVersion(&version, 1)) return nullptr;
  if (version == 0) return reader.GetPos();
  LONG a, b;
  reader.ReadI32(&a);
  reader.ReadI32(&b);
  // Checked before the outputs are set, so a record cut off after its first ID leaves both of the
  // caller's values unchanged.
  if (reader.IsFailed()) return nullptr;
  *first = a;
  *second = b;
  return reader.GetPos();
}
