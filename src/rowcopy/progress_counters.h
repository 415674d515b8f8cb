#pragma once
// The progress window's counters of rows inserted and updated, raised by the row copier.

#include <cstdint>

namespace kest {

class Program;

void CountInsertedRows(Program& p, std::int32_t rows);
void CountUpdatedRows(Program& p, std::int32_t rows);

}  // namespace kest
