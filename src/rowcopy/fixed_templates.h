#pragma once
// The templates that are not built from the data dictionary: FOLDER's SELECT and the
// client-matter tables CO_MATTERS and CO_FOLDERS, whose keys run through chains of joins.

#include <string>

namespace kest {

// The SELECT of FOLDER (its table is aliased F).
std::string FolderSelectTemplate();

// True for the tables served only by fixed templates (exact names).
bool HasFixedTemplates(const std::string& table);

// The fixed template of CO_MATTERS or CO_FOLDERS for "SELECT", "SELSIDFROMKEY", "INSERT" or
// "UPDATE" (exact); "" for any other table or mode.
std::string FixedTemplate(const std::string& table, const std::string& mode);

}  // namespace kest
