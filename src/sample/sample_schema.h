#pragma once
// The DM library schema of the embedded installation: its tables with their columns, keys and
// data-dictionary entries, and the sample rows. One definition serves the sample installation,
// the demo and the tests.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kest::sample {

enum class ColumnType {
  kText,      // VARCHAR(length)
  kInteger,   // INT
  kDate,      // DATETIME
  kLongText,  // TEXT (form definitions)
};

struct ColumnDef {
  std::string name;
  ColumnType type = ColumnType::kText;
  int length = 0;        // text width; 0 for the other types
  std::string cmskey;    // "P" parent key, "C" candidate key, "F" foreign, "X" foreign key part
  std::string ftbname;   // the referenced table of a foreign column
  std::string fcolname;  // its referenced column
  std::string prompt;
  std::int32_t cmstype = 0;  // the dictionary type: 0 text, 4 number, 1 or 2 date
};

struct TableDef {
  std::string name;
  std::string description;
  bool validation = false;  // VALIDATION_TABLE 'Y'
  bool registered = true;   // listed in the data dictionary
  std::vector<ColumnDef> columns;

  // The column with CMSKEY 'P', or null.
  const ColumnDef* ParentKey() const;
  // The dictionary that describes the table: ZR_DOCSCOLUMN for ZR_ tables, else DOCSCOLUMN.
  std::string ColumnDictionary() const;
  std::string TableDictionary() const;
};

// A sample row: values by column, in the libraries whose bits are set in `libraries`
// (bit 0 LONDON, bit 1 NEWYORK, bit 2 SYDNEY). A value "@TABLE.COLUMN=VALUE" is the parent
// key of the row of TABLE whose COLUMN holds VALUE in the same library; a missing parent key
// column is given a new key.
struct SampleRow {
  std::string table;
  unsigned libraries;
  std::vector<std::pair<std::string, std::string>> values;
};

struct SampleLibrary {
  std::string name;
  std::string file;
  std::string database_name;
  std::int64_t first_key;  // SYSTEM_IDs differ between libraries, as they do in practice
};

// Every table of a library, in creation order (referenced tables first).
const std::vector<TableDef>& LibraryTables();
const std::vector<SampleRow>& SampleRows();
// LONDON (the DM client's current and primary library), NEWYORK and SYDNEY.
const std::vector<SampleLibrary>& SampleLibraries();
const TableDef* FindTable(const std::string& name);

inline constexpr const char* kSampleOwner = "DOCSADM";
inline constexpr std::int32_t kSampleEngine = 10;

// The SQLite statement creating a table (text columns compare without regard to case) and
// its indexes.
std::vector<std::string> CreateStatements(const TableDef& table);

}  // namespace kest::sample
