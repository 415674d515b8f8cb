#pragma once
// The RightFax export line: after a row of the configured export table has been copied into a
// target library, one line describing the matter is appended to the export file.

#include <string>

#include "fusion/fusion.h"

namespace kest {

class Program;

// Where the export settings live, under the product name: the RightFax dialog writes them, the
// export step reads them.
namespace rightfax {
inline constexpr const char* kSection = "Rightfax";
inline constexpr const char* kEnableKey = "EnableRightFax";
inline constexpr const char* kTableKey = "ExportTable";
inline constexpr const char* kFileKey = "ExportDirectory";  // the file's full path
}  // namespace rightfax

// Runs with the target library current. Writes nothing unless the export is enabled for
// `table`, a file is configured and `system_id` is above 0; the settings are read at the first
// export of the current statement set (RowCopyState::RightFaxExport). The error (number 0:
// none) of a settings or file operation that failed; the copier reports it.
fusion::CallError ExportRightFaxLine(Program& p, const std::string& table, bool found,
                                     const std::string& system_id);

// The record for one matter: "A," (added) or "C," (changed), client, matter, "client (matter)".
std::string RightFaxRecord(bool found, const std::string& client_id, const std::string& matter_id,
                           const std::string& client_name, const std::string& matter_name);

}  // namespace kest
