// Helpers of the record tests: the frozen byte records of
// tests/fixtures/model (format in its README) and byte-record round trips.
#pragma once

#include "model/DataItem.h"

#include <ostream>
#include <string>
#include <vector>

namespace model_test {

std::vector<BYTE> LoadFixture(const std::string& name);

// The record's bytes, checking that ToByteArray writes exactly GetByteSize.
std::vector<BYTE> ToBytes(const CDataItem& item);

// Reads the bytes with the bounded reader; true when it consumed them all.
bool ReadsWhole(CDataItem& item, const std::vector<BYTE>& bytes);

}  // namespace model_test
