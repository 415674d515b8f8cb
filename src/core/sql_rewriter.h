#pragma once
// The rewriting of a statement written in SQL Server form into the current library's dialect:
// the owner in place of "[OWNER]", and the forms Oracle and older SQL Server versions lack.
// A pure function of the statement and the values it reads.

#include <cstdint>
#include <string>
#include <string_view>

namespace kest {

struct SqlDialectContext {
  std::int32_t engine = 0;             // 2 or 5 Oracle; any other value SQL Server
  std::string owner;                   // put in place of "[OWNER]"
  std::string database_version;        // server product version ("13.0.5026.0")
  std::string compatibility_level;     // database compatibility level ("130")
  std::string dm_version;              // the installed DM client's version ("16.7")
  bool alternate_date_format = false;  // Oracle dates as "YYYY.MM.DD"
};

// The owner that "[OWNER]" stands for in front of `table`: "dbo" for the ZR_ tables, whatever
// the library's owner, else `owner`.
std::string_view OwnerOf(std::string_view table, std::string_view owner);

// The statement as it is sent. The owner rewriting also acts inside quoted values; every other
// rule leaves quoted values alone, except the empty and one-apostrophe literals and the Oracle
// date literal and mask that the rules are written for.
std::string RewriteSql(std::string_view sql, const SqlDialectContext& ctx);

}  // namespace kest
