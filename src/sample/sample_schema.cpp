/*
 * Builds the sample library schema and its rows as in-memory tables, and turns a table definition
 * into SQLite DDL. Small helpers produce column definitions, MakeTables and MakeRows assemble
 * them, and LibraryTables and SampleRows each build their list on first use and then hand out the
 * same constant copy. The CMSKEY letter set by a column helper later decides NOT NULL and the
 * unique indexes in CreateStatements. Rows name other rows by value rather than by number, because
 * each library numbers its keys from a different start.
 */
#include "sample/sample_schema.h"

#include "base/text.h"

namespace kest::sample {

namespace {

// One bit per library, so a row's set is an OR of them: kLondon | kNewYork is 3, kNewYork |
// kSydney is 6, and kAll is 1 + 2 + 4 = 7. A further library needs the next free bit, 8, and a new
// kAll.
constexpr unsigned kLondon = 1, kNewYork = 2, kSydney = 4, kAll = 7;

// The "P" role is what TableDef::ParentKey looks for, and through it the column becomes NOT NULL
// and gets the _PK index. A SYSTEM_ID made with Number instead has neither.
ColumnDef Parent(const std::string& name = "SYSTEM_ID", const std::string& prompt = "System ID") {
  return {name, ColumnType::kInteger, 0, "P", "", "", prompt, 4};
}
// A "C" column makes CreateStatements add the unique _CK index. With several "C" columns in one
// table the index would cover their combination, not each alone.
ColumnDef Key(const std::string& name, int length, const std::string& prompt) {
  return {name, ColumnType::kText, length, "C", "", "", prompt, 0};
}
ColumnDef Text(const std::string& name, int length, const std::string& prompt) {
  return {name, ColumnType::kText, length, "", "", "", prompt, 0};
}
// Carries no key role, so it also serves for links whose target table varies from row to row, such
// as PERSONORGROUP, which holds a PEOPLE key in some rows and a GROUPS key in others.
ColumnDef Number(const std::string& name, const std::string& prompt) {
  return {name, ColumnType::kInteger, 0, "", "", "", prompt, 4};
}
ColumnDef Date(const std::string& name, const std::string& prompt) {
  return {name, ColumnType::kDate, 0, "", "", "", prompt, 1};
}
// The target is kept as metadata: CreateStatements writes no REFERENCES clause, so SQLite does not
// check these links and a wrong key would be stored without an error.
ColumnDef Foreign(const std::string& name, const std::string& table, const std::string& prompt,
                  const std::string& column = "SYSTEM_ID") {
  return {name, ColumnType::kInteger, 0, "F", table, column, prompt, 4};
}
// Differs from Foreign in its "X" role, which adds the referencing column to the table's unique
// _CK index. It needs a "C" column beside it, since "X" columns alone create no index.
ColumnDef ForeignKeyPart(const std::string& name, const std::string& table,
                         const std::string& prompt) {
  return {name, ColumnType::kInteger, 0, "X", table, "SYSTEM_ID", prompt, 4};
}
// Uses dictionary type 2 where Date uses 1. The SQL column type is DATETIME for both, so the
// difference shows up in cmstype alone.
ColumnDef LastUpdate() {
  return {"LAST_UPDATE", ColumnType::kDate, 0, "", "", "", "Last Update", 2};
}
// A flag is one character of text, holding 'Y' or 'N' in the sample rows, and not a number.
ColumnDef Flag(const std::string& name, const std::string& prompt) {
  return Text(name, 1, prompt);
}

// Shared by DOCSCOLUMN and ZR_DOCSCOLUMN, so a change here alters both. SYSTEM_ID is a plain
// Number here, so these tables have no parent key, accept a NULL SYSTEM_ID and get no unique
// index.
std::vector<ColumnDef> DictionaryColumns() {
  return {Number("SYSTEM_ID", "System ID"),
          Text("TBNAME", 32, "Table Name"),
          Text("COLNAME", 32, "Column Name"),
          Text("FTBNAME", 32, "Foreign Table"),
          Text("FCOLNAME", 32, "Foreign Column"),
          Text("CREATOR", 32, "Creator"),
          Flag("PROTECTED", "Protected"),
          Flag("VISIBLEINLIST", "Visible In List"),
          Flag("USER_MODIFIABLE", "User Modifiable"),
          Flag("USER_ADDED", "User Added"),
          Flag("REQUIRED", "Required"),
          Flag("ALLUPPER", "All Upper"),
          Flag("ALLOWNULLS", "Allow Nulls"),
          Text("OBJECTTYPE", 16, "Object Type"),
          Text("CMSKEY", 1, "Key Role"),
          Text("KEYGROUP", 16, "Key Group"),
          Text("PROMPT", 64, "Prompt"),
          Number("CMSTYPE", "Type"),
          Number("COL_LENGTH", "Length"),
          LastUpdate()};
}

// Shared by DOCSTABLE and ZR_DOCSTABLE. As in the column dictionaries, SYSTEM_ID has no "P" role,
// so ParentKey returns null for both tables.
std::vector<ColumnDef> TableDictionaryColumns() {
  return {Number("SYSTEM_ID", "System ID"),
          Text("TABLE_NAME", 32, "Table Name"),
          Text("TBL_DESCRIPTION", 60, "Description"),
          Flag("USER_MODIFIABLE", "User Modifiable"),
          Flag("VALIDATION_TABLE", "Validation Table"),
          Flag("IMPORT_INTO", "Import Into"),
          LastUpdate()};
}

// The two booleans after the description are `validation` and `registered`, in that order; both
// are bool, so swapping them would compile without a complaint. A new table goes after the tables
// its foreign columns name, as MATTER follows CLIENT and PROFILE follows both PEOPLE and MATTER.
std::vector<TableDef> MakeTables() {
  std::vector<TableDef> t;
  // The four dictionary tables have `registered` false, so by their own definition they are not
  // listed in the dictionary they hold.
  t.push_back({"DOCSTABLE", "Tables of the library", false, false, TableDictionaryColumns()});
  t.push_back({"DOCSCOLUMN", "Columns of the library's tables", false, false, DictionaryColumns()});
  t.push_back(
      {"ZR_DOCSTABLE", "Tables of the ZR_ extension", false, false, TableDictionaryColumns()});
  t.push_back({"ZR_DOCSCOLUMN", "Columns of the ZR_ extension", false, false, DictionaryColumns()});
  t.push_back(
      {"REMOTE_LIBRARIES",
       "Remote Libraries",
       false,
       true,
       {Parent(), Key("LIBRARY_NAME", 32, "Library Name"), Text("OWNER", 32, "Owner"),
        Number("DATABASE_ENGINE", "Database Engine"), Text("DATABASE_NAME", 32, "Database Name"),
        Flag("DISABLED", "Disabled"), Text("LIBRARY_GROUP", 32, "Library Group"), LastUpdate()}});
  t.push_back(
      {"DOCSERVERS",
       "Document Servers",
       false,
       true,
       {Parent(), Key("LOCATION", 32, "Location"), Text("DESCRIPTION", 64, "Description"),
        Text("SERVER_NAME", 64, "Server Name"), Flag("DISABLED", "Disabled"), LastUpdate()}});
  t.push_back({"DOCSPARMS",
               "Library Parameters",
               false,
               false,
               {Parent(), Foreign("PRIMARY_DOCSRVR", "DOCSERVERS", "Primary Document Server"),
                Text("LIBRARY_NAME", 32, "Library Name"), Text("DM_VERSION", 16, "Version"),
                LastUpdate()}});
  t.push_back({"GROUPS",
               "Groups",
               false,
               true,
               {Parent(), Key("GROUP_ID", 20, "Group ID"), Text("GROUP_NAME", 40, "Group Name"),
                Flag("DISABLED", "Disabled"), LastUpdate()}});
  // People are a lookup of the profile (author, typist), so the DM lists them as a
  // validation table.
  t.push_back({"PEOPLE",
               "People",
               true,
               true,
               {Parent(), Key("USER_ID", 20, "User ID"), Text("FULL_NAME", 40, "Full Name"),
                Flag("DISABLED", "Disabled"), Foreign("PRIMARY_GROUP", "GROUPS", "Primary Group"),
                Text("PRIMARY_LIB", 32, "Primary Library"),
                Foreign("TARGET_DOCSRVR", "DOCSERVERS", "Document Server"),
                Text("EMAIL_ADDRESS", 64, "E-mail Address"), Text("PHONE", 20, "Phone"),
                Date("LAST_LOGIN_DATE", "Last Login Date"),
                Text("LAST_LOGIN_TIME", 10, "Last Login Time"), LastUpdate()}});
  // A pure link table: no parent key and no candidate key, so CreateStatements returns just the
  // CREATE TABLE statement and the database accepts the same membership twice.
  t.push_back({"PEOPLEGROUPS",
               "Group Members",
               false,
               true,
               {Foreign("PEOPLE_SYSTEM_ID", "PEOPLE", "Person"),
                Foreign("GROUPS_SYSTEM_ID", "GROUPS", "Group"), LastUpdate()}});
  // Has a parent key but no "C" column, so NAME is not kept unique. A reference by NAME, as
  // NETWORK_ALIASES rows make, needs the sample rows themselves to hold that name once per
  // library.
  t.push_back({"ORGHIERARCHY",
               "Organisational Hierarchy",
               false,
               true,
               {Parent(), Text("NAME", 64, "Name"), Number("NETWORK_TYPE", "Network Type"),
                Number("PARENT", "Parent")}});
  // PERSONORGROUP may point at either of two tables and so cannot be declared with Foreign, which
  // names a single one. PARENT_ORG holds an ORGHIERARCHY key in the sample rows, yet is a plain
  // number to the dictionary.
  t.push_back({"NETWORK_ALIASES",
               "Network Aliases",
               false,
               true,
               {Parent(), Number("PERSONORGROUP", "Person or Group"),
                Text("NETWORK_ID", 64, "Network ID"), Number("NETWORK_TYPE", "Network Type"),
                Number("PARENT_ORG", "Parent Organisation"), LastUpdate()}});
  t.push_back(
      {"APPS",
       "Applications",
       false,
       true,
       {Parent(), Key("APPLICATION", 32, "Application"), Text("DESCRIPTION", 64, "Description"),
        Text("DEFAULT_EXTENSION", 10, "Default Extension"), Flag("DISABLED", "Disabled"),
        LastUpdate()}});
  t.push_back(
      {"APP_FILE_EXTNS",
       "Application File Extensions",
       false,
       true,
       {Foreign("APPS_LINK", "APPS", "Application"), Text("EXTENSION", 10, "Extension"),
        Text("DESCRIPTION", 64, "Description"), Flag("DISABLED", "Disabled"),
        Text("FILE_FORMAT", 32, "File Format"), Text("LANGUAGE", 20, "Language"),
        Flag("NEW_DOC_ONLY", "New Documents Only"), Number("ORDER_NO", "Order"), LastUpdate()}});
  // Here the "X" column comes before the "C" column, and the index follows column order:
  // LAUNCH_METHODS_CK covers (APP_ID, DESCRIPTION). Two applications may therefore share a
  // description.
  t.push_back(
      {"LAUNCH_METHODS",
       "Launch Methods",
       false,
       true,
       // A launch method is known by its application and its description.
       {Parent(), ForeignKeyPart("APP_ID", "APPS", "Application"),
        Key("DESCRIPTION", 64, "Description"), Text("LOCATION", 64, "Location"),
        Text("EXECUTABLE", 254, "Executable"), Flag("DISABLED", "Disabled"), LastUpdate()}});
  t.push_back({"COMPAT_APPS",
               "Compatible Applications",
               false,
               true,
               {Foreign("COMPAT_APP", "APPS", "Compatible Application"),
                Foreign("MAIN_APP", "APPS", "Main Application")}});
  // FORM_DEFINITION is spelled out as a raw ColumnDef because no helper above makes a kLongText
  // column. Its values must follow the member order of ColumnDef.
  t.push_back({"FORMS",
               "Forms",
               false,
               true,
               {Parent(),
                Key("FORM_NAME", 32, "Form Name"),
                Text("FORM_TITLE", 64, "Form Title"),
                Text("FORM_TYPE", 1, "Form Type"),
                {"FORM_DEFINITION", ColumnType::kLongText, 0, "", "", "", "Form Definition", 0},
                Flag("DISABLED", "Disabled"),
                LastUpdate()}});
  t.push_back(
      {"FORM_USER",
       "Form Users",
       false,
       true,
       {Parent(), Number("PERSONORGROUP", "Person or Group"), Foreign("FORM", "FORMS", "Form"),
        Foreign("APP", "APPS", "Application"), Flag("ACL_DEFAULTS", "Security Defaults"),
        Flag("PROFILE_DEFAULTS", "Profile Defaults"), LastUpdate()}});
  t.push_back({"SEARCH_FORM",
               "Search Forms",
               false,
               true,
               {Foreign("FORM_ID", "FORMS", "Form"), Foreign("GROUP_ID", "GROUPS", "Group")}});
  t.push_back({"USER_ENTRY_FORM",
               "User Entry Forms",
               false,
               true,
               {Foreign("APP_ID", "APPS", "Application"), Foreign("FORM_ID", "FORMS", "Form"),
                Foreign("USER_ID", "PEOPLE", "User")}});
  t.push_back({"CLIENT",
               "Clients",
               true,
               true,
               {Parent(), Key("CLIENT_ID", 32, "Client ID"), Text("CLIENT_NAME", 64, "Client Name"),
                Flag("DISABLED", "Disabled"), LastUpdate()}});
  // As the statement builder's documentation shows it: the matter's candidate key is its own
  // MATTER_ID together with its client's key.
  t.push_back({"MATTER",
               "Matters",
               true,
               true,
               {Parent(), Key("MATTER_ID", 32, "Matter ID"), Text("MATTER_NAME", 64, "Matter Name"),
                ForeignKeyPart("CLIENT_ID", "CLIENT", "Client"), Date("OPEN_DATE", "Open Date"),
                LastUpdate()}});
  t.push_back(
      {"DOCUMENTTYPES",
       "Document Types",
       true,
       true,
       {Parent(), Key("TYPE_ID", 10, "Type ID"), Text("DESCRIPTION", 64, "Description"),
        Number("RETENTION_DAYS", "Retention Days"), Flag("DISABLED", "Disabled"), LastUpdate()}});
  t.push_back(
      {"DEPARTMENT",
       "Departments",
       true,
       true,
       {Parent(), Key("DEPT_ID", 10, "Department ID"), Text("DEPT_NAME", 64, "Department Name"),
        Flag("DISABLED", "Disabled"), LastUpdate()}});
  // The ZR_ prefix sends this table's entries to ZR_DOCSTABLE and ZR_DOCSCOLUMN. It is the one
  // registered table here that uses those dictionaries.
  t.push_back({"ZR_OFFICES",
               "Offices",
               true,
               true,
               {Parent(), Key("OFFICE_ID", 10, "Office ID"), Text("OFFICE_NAME", 64, "Office Name"),
                Flag("DISABLED", "Disabled"), LastUpdate()}});
  t.push_back(
      {"PD_LOCATIONS",
       "Physical File Locations",
       false,
       true,
       {Parent(), Key("PD_LOCATION_ID", 20, "Location ID"), Text("DESCRIPTION", 64, "Description"),
        Flag("DISABLED", "Disabled"), Date("PD_OPEN_DATE", "Opened"), LastUpdate()}});
  // LOOKUP_ID is a key in whichever table TBL_LINK points to, so the two must be read together;
  // the number alone does not identify an entry.
  t.push_back({"LOOKUP_SECURITY",
               "Lookup Security",
               false,
               true,
               {Number("LOOKUP_ID", "Lookup Entry"), Number("PEOPLE_LINK", "Person or Group"),
                Foreign("TBL_LINK", "DOCSTABLE", "Lookup Table"), Number("ACCESS_VAL", "Access")}});
  t.push_back(
      {"PROFILE",
       "Document Profiles",
       false,
       true,
       {Parent(), Number("DOCNUMBER", "Document Number"), Text("DOCNAME", 240, "Document Name"),
        Foreign("AUTHOR", "PEOPLE", "Author"), Foreign("TYPIST", "PEOPLE", "Typist"),
        Foreign("DOCUMENTTYPE", "DOCUMENTTYPES", "Document Type"),
        Foreign("MATTER", "MATTER", "Matter"), Number("STATUS", "Status"),
        Date("CREATION_DATE", "Created"), LastUpdate()}});
  t.push_back({"FOLDER",
               "Folders",
               false,
               true,
               {Parent(), Number("DOCNUMBER", "Document Number"), Text("PATH", 254, "Path"),
                LastUpdate()}});
  // Unregistered and without any key role, so it gets no index and may hold several entries for
  // one document.
  t.push_back({"NEEDS_SECURING",
               "Documents to be secured",
               false,
               false,
               {Number("SID", "Document Number"), Number("DOCSTATUS", "Document Status"),
                Number("STATUS", "Status"), Text("LOCKED_BY", 32, "Locked By"),
                Number("RETRY_COUNT", "Retry Count"), Text("TABLE_NAME", 32, "Table Name")}});
  return t;
}

// Rows are listed after the sample rows they refer to, and each reference names a row present in
// the same libraries. Keep both when adding rows: a row for kAll cannot point at the LITIGATION
// group, which SYDNEY lacks. The row differences between libraries are deliberate data, so
// widening a mask changes what a comparison of the libraries finds.
std::vector<SampleRow> MakeRows() {
  using V = std::vector<std::pair<std::string, std::string>>;
  std::vector<SampleRow> r;
  // Stores one entry per call whatever the number of libraries, so the values are identical in
  // each library of the mask. Rows that share a key but differ in content need separate calls, as
  // the two LETTER document types do.
  auto add = [&](const char* table, unsigned libs, V values) {
    r.push_back({table, libs, std::move(values)});
  };
  // Each library holds a row for all three libraries, itself included, which makes three
  // REMOTE_LIBRARIES rows per library.
  for (const char* lib : {"LONDON", "NEWYORK", "SYDNEY"}) {
    // The std::string is needed for "DM_" + name below, as two C strings cannot be joined with +.
    // The result, for example DM_LONDON, must match database_name in SampleLibraries.
    const std::string name = lib;
    add("REMOTE_LIBRARIES", kAll,
        {{"LIBRARY_NAME", name},
         {"OWNER", kSampleOwner},
         {"DATABASE_ENGINE", "10"},
         {"DATABASE_NAME", "DM_" + name},
         {"DISABLED", "N"},
         {"LIBRARY_GROUP", "GLOBAL"}});
  }
  add("DOCSERVERS", kAll,
      {{"LOCATION", "LONDON_DS1"},
       {"DESCRIPTION", "London document server"},
       {"SERVER_NAME", "lon-dms-01"},
       {"DISABLED", "N"}});
  // This row exists in the two targets and not in LONDON, the reverse of the other partial rows
  // that LONDON has and a target lacks.
  add("DOCSERVERS", kNewYork | kSydney,
      {{"LOCATION", "NEWYORK_DS1"},
       {"DESCRIPTION", "New York document server"},
       {"SERVER_NAME", "nyc-dms-01"},
       {"DISABLED", "N"}});
  // One entry goes to three libraries with the same values, so it cannot carry a LIBRARY_NAME that
  // differs from library to library.
  add("DOCSPARMS", kAll,
      {{"PRIMARY_DOCSRVR", "@DOCSERVERS.LOCATION=LONDON_DS1"}, {"DM_VERSION", "16.7"}});
  add("GROUPS", kAll,
      {{"GROUP_ID", "DOCS_SUPERVISORS"},
       {"GROUP_NAME", "Document Supervisors"},
       {"DISABLED", "N"}});
  add("GROUPS", kAll,
      {{"GROUP_ID", "DOCS_USERS"}, {"GROUP_NAME", "Document Users"}, {"DISABLED", "N"}});
  add("GROUPS", kLondon | kNewYork,
      {{"GROUP_ID", "LITIGATION"}, {"GROUP_NAME", "Litigation Team"}, {"DISABLED", "N"}});
  add("GROUPS", kLondon,
      {{"GROUP_ID", "FINANCE"}, {"GROUP_NAME", "Finance & Accounts"}, {"DISABLED", "N"}});
  add("PEOPLE", kAll,
      {{"USER_ID", "ADMIN"},
       {"FULL_NAME", "DM Administrator"},
       {"DISABLED", "N"},
       {"PRIMARY_GROUP", "@GROUPS.GROUP_ID=DOCS_SUPERVISORS"},
       {"PRIMARY_LIB", "LONDON"},
       {"TARGET_DOCSRVR", "@DOCSERVERS.LOCATION=LONDON_DS1"},
       {"EMAIL_ADDRESS", "dm.admin@example.com"},
       {"LAST_LOGIN_DATE", "2026-12-11 17:42:05"},
       {"LAST_LOGIN_TIME", "17:42"}});
  add("PEOPLE", kAll,
      {{"USER_ID", "JSMITH"},
       {"FULL_NAME", "John Smith"},
       {"DISABLED", "N"},
       {"PRIMARY_GROUP", "@GROUPS.GROUP_ID=DOCS_USERS"},
       {"PRIMARY_LIB", "LONDON"},
       {"TARGET_DOCSRVR", "@DOCSERVERS.LOCATION=LONDON_DS1"},
       {"EMAIL_ADDRESS", "john.smith@example.com"},
       {"PHONE", "+44 20 7946 0001"}});
  // The apostrophe in FULL_NAME is stored as it stands. Code that puts such a value into SQL text
  // has to double it or bind it as a parameter, or the literal ends early.
  add("PEOPLE", kLondon | kNewYork,
      {{"USER_ID", "MOREILLY"},
       {"FULL_NAME", "Mary O'Reilly"},
       {"DISABLED", "N"},
       {"PRIMARY_GROUP", "@GROUPS.GROUP_ID=LITIGATION"},
       {"PRIMARY_LIB", "LONDON"},
       {"EMAIL_ADDRESS", "mary.oreilly@example.com"}});
  // Columns not named here, such as TARGET_DOCSRVR, are simply absent from the entry. The schema
  // permits that because columns other than the parent key are nullable.
  add("PEOPLE", kLondon,
      {{"USER_ID", "KLEE"},
       {"FULL_NAME", "Kim Lee"},
       {"DISABLED", "N"},
       {"PRIMARY_GROUP", "@GROUPS.GROUP_ID=FINANCE"},
       {"PRIMARY_LIB", "LONDON"}});
  add("PEOPLEGROUPS", kAll,
      {{"PEOPLE_SYSTEM_ID", "@PEOPLE.USER_ID=ADMIN"},
       {"GROUPS_SYSTEM_ID", "@GROUPS.GROUP_ID=DOCS_SUPERVISORS"}});
  add("PEOPLEGROUPS", kAll,
      {{"PEOPLE_SYSTEM_ID", "@PEOPLE.USER_ID=JSMITH"},
       {"GROUPS_SYSTEM_ID", "@GROUPS.GROUP_ID=DOCS_USERS"}});
  // NEWYORK has both this person and this group but not the membership, so the libraries differ
  // here in the link alone.
  add("PEOPLEGROUPS", kLondon,
      {{"PEOPLE_SYSTEM_ID", "@PEOPLE.USER_ID=JSMITH"},
       {"GROUPS_SYSTEM_ID", "@GROUPS.GROUP_ID=LITIGATION"}});
  add("PEOPLEGROUPS", kLondon | kNewYork,
      {{"PEOPLE_SYSTEM_ID", "@PEOPLE.USER_ID=MOREILLY"},
       {"GROUPS_SYSTEM_ID", "@GROUPS.GROUP_ID=LITIGATION"}});
  add("PEOPLEGROUPS", kLondon,
      {{"PEOPLE_SYSTEM_ID", "@PEOPLE.USER_ID=KLEE"},
       {"GROUPS_SYSTEM_ID", "@GROUPS.GROUP_ID=FINANCE"}});
  // PARENT is 0, a literal rather than a reference, as this organisation has no entry above it.
  add("ORGHIERARCHY", kAll, {{"NAME", "CORP"}, {"NETWORK_TYPE", "8"}, {"PARENT", "0"}});
  add("NETWORK_ALIASES", kAll,
      {{"PERSONORGROUP", "@PEOPLE.USER_ID=JSMITH"},
       {"NETWORK_ID", "CORP\\jsmith"},
       {"NETWORK_TYPE", "8"},
       {"PARENT_ORG", "@ORGHIERARCHY.NAME=CORP"}});
  add("NETWORK_ALIASES", kLondon,
      {{"PERSONORGROUP", "@PEOPLE.USER_ID=MOREILLY"},
       {"NETWORK_ID", "CORP\\moreilly"},
       {"NETWORK_TYPE", "8"},
       {"PARENT_ORG", "@ORGHIERARCHY.NAME=CORP"}});
  add("APPS", kAll,
      {{"APPLICATION", "MS WORD"},
       {"DESCRIPTION", "Microsoft Word"},
       {"DEFAULT_EXTENSION", "DOCX"},
       {"DISABLED", "N"}});
  add("APPS", kAll,
      {{"APPLICATION", "ACROBAT"},
       {"DESCRIPTION", "Adobe Acrobat"},
       {"DEFAULT_EXTENSION", "PDF"},
       {"DISABLED", "N"}});
  add("APPS", kLondon,
      {{"APPLICATION", "MS EXCEL"},
       {"DESCRIPTION", "Microsoft Excel"},
       {"DEFAULT_EXTENSION", "XLSX"},
       {"DISABLED", "N"}});
  add("APP_FILE_EXTNS", kAll,
      {{"APPS_LINK", "@APPS.APPLICATION=MS WORD"},
       {"EXTENSION", "DOCX"},
       {"DESCRIPTION", "Word document"},
       {"DISABLED", "N"},
       {"FILE_FORMAT", "Word 2007"},
       {"LANGUAGE", "ENGLISH"},
       {"NEW_DOC_ONLY", "N"},
       {"ORDER_NO", "1"}});
  add("APP_FILE_EXTNS", kLondon,
      {{"APPS_LINK", "@APPS.APPLICATION=MS WORD"},
       {"EXTENSION", "DOC"},
       {"DESCRIPTION", "Word 97 document"},
       {"DISABLED", "N"},
       {"FILE_FORMAT", "Word 97"},
       {"LANGUAGE", "ENGLISH"},
       {"NEW_DOC_ONLY", "N"},
       {"ORDER_NO", "2"}});
  add("LAUNCH_METHODS", kAll,
      {{"APP_ID", "@APPS.APPLICATION=MS WORD"},
       {"DESCRIPTION", "Word Launch"},
       {"LOCATION", "LOCAL"},
       {"EXECUTABLE", "C:\\Program Files\\Microsoft Office\\WINWORD.EXE"},
       {"DISABLED", "N"}});
  // Limited to LONDON because one of the two applications it links exists there alone.
  add("COMPAT_APPS", kLondon,
      {{"COMPAT_APP", "@APPS.APPLICATION=MS EXCEL"}, {"MAIN_APP", "@APPS.APPLICATION=MS WORD"}});
  add("FORMS", kAll,
      {{"FORM_NAME", "DEF_PROF"},
       {"FORM_TITLE", "Default Profile"},
       {"FORM_TYPE", "P"},
       {"FORM_DEFINITION",
        "<form name='DEF_PROF'><field>DOCNAME</field><field>AUTHOR</field></form>"},
       {"DISABLED", "N"}});
  add("FORMS", kAll,
      {{"FORM_NAME", "DEF_QBE"},
       {"FORM_TITLE", "Default Search"},
       {"FORM_TYPE", "S"},
       {"FORM_DEFINITION", "<form name='DEF_QBE'><field>DOCNAME</field></form>"},
       {"DISABLED", "N"}});
  add("FORMS", kAll,
      {{"FORM_NAME", "LIT_PROF"},
       {"FORM_TITLE", "Litigation Profile"},
       {"FORM_TYPE", "P"},
       {"FORM_DEFINITION", "<form name='LIT_PROF'><field>MATTER</field></form>"},
       {"DISABLED", "N"}});
  // PERSONORGROUP resolves to a GROUPS key here, whereas the NETWORK_ALIASES rows fill the column
  // of the same name from PEOPLE.
  add("FORM_USER", kAll,
      {{"PERSONORGROUP", "@GROUPS.GROUP_ID=DOCS_USERS"},
       {"FORM", "@FORMS.FORM_NAME=DEF_PROF"},
       {"APP", "@APPS.APPLICATION=MS WORD"},
       {"ACL_DEFAULTS", "Y"},
       {"PROFILE_DEFAULTS", "N"}});
  add("FORM_USER", kLondon,
      {{"PERSONORGROUP", "@GROUPS.GROUP_ID=LITIGATION"},
       {"FORM", "@FORMS.FORM_NAME=LIT_PROF"},
       {"APP", "@APPS.APPLICATION=MS WORD"},
       {"ACL_DEFAULTS", "N"},
       {"PROFILE_DEFAULTS", "Y"}});
  add("SEARCH_FORM", kAll,
      {{"FORM_ID", "@FORMS.FORM_NAME=DEF_QBE"}, {"GROUP_ID", "@GROUPS.GROUP_ID=DOCS_USERS"}});
  add("USER_ENTRY_FORM", kLondon,
      {{"APP_ID", "@APPS.APPLICATION=MS WORD"},
       {"FORM_ID", "@FORMS.FORM_NAME=DEF_PROF"},
       {"USER_ID", "@PEOPLE.USER_ID=JSMITH"}});
  add("CLIENT", kAll, {{"CLIENT_ID", "C001"}, {"CLIENT_NAME", "Acme Holdings"}, {"DISABLED", "N"}});
  add("CLIENT", kLondon | kNewYork,
      {{"CLIENT_ID", "C002"}, {"CLIENT_NAME", "O'Brien & Sons"}, {"DISABLED", "N"}});
  add("CLIENT", kLondon, {{"CLIENT_ID", "C003"}, {"CLIENT_NAME", "Zurich Re"}, {"DISABLED", "N"}});
  add("MATTER", kAll,
      {{"MATTER_ID", "M001"},
       {"MATTER_NAME", "General advice"},
       {"CLIENT_ID", "@CLIENT.CLIENT_ID=C001"},
       {"OPEN_DATE", "2024-01-15 00:00:00"}});
  add("MATTER", kLondon | kNewYork,
      {{"MATTER_ID", "M002"},
       {"MATTER_NAME", "Acquisition of Beta Ltd"},
       {"CLIENT_ID", "@CLIENT.CLIENT_ID=C001"},
       {"OPEN_DATE", "2025-03-02 09:30:00"}});
  // M001 appears twice in LONDON, under clients C001 and C002. MATTER_CK covers (MATTER_ID,
  // CLIENT_ID), so both are accepted, but a reference by MATTER_ID=M001 would match two rows
  // there.
  add("MATTER", kLondon,
      {{"MATTER_ID", "M001"},
       {"MATTER_NAME", "Employment dispute"},
       {"CLIENT_ID", "@CLIENT.CLIENT_ID=C002"},
       {"OPEN_DATE", "2026-06-30 00:00:00"}});
  add("DOCUMENTTYPES", kAll,
      {{"TYPE_ID", "MEMO"},
       {"DESCRIPTION", "Memorandum"},
       {"RETENTION_DAYS", "365"},
       {"DISABLED", "N"}});
  add("DOCUMENTTYPES", kLondon,
      {{"TYPE_ID", "LETTER"},
       {"DESCRIPTION", "Letter"},
       {"RETENTION_DAYS", "730"},
       {"DISABLED", "N"}});
  // The same TYPE_ID as the LONDON row above with other contents: 365 days against 730, and
  // another description. SYDNEY has no LETTER at all, so one key covers both a changed and a
  // missing row.
  add("DOCUMENTTYPES", kNewYork,
      {{"TYPE_ID", "LETTER"},
       {"DESCRIPTION", "Letter (old)"},
       {"RETENTION_DAYS", "365"},
       {"DISABLED", "N"}});
  add("DOCUMENTTYPES", kLondon,
      {{"TYPE_ID", "CONTRACT"},
       {"DESCRIPTION", "Contract"},
       {"RETENTION_DAYS", "3650"},
       {"DISABLED", "N"}});
  add("DEPARTMENT", kAll, {{"DEPT_ID", "LEGAL"}, {"DEPT_NAME", "Legal"}, {"DISABLED", "N"}});
  add("DEPARTMENT", kLondon, {{"DEPT_ID", "FIN"}, {"DEPT_NAME", "Finance"}, {"DISABLED", "N"}});
  add("ZR_OFFICES", kAll, {{"OFFICE_ID", "LON"}, {"OFFICE_NAME", "London"}, {"DISABLED", "N"}});
  add("ZR_OFFICES", kLondon,
      {{"OFFICE_ID", "NYC"}, {"OFFICE_NAME", "New York"}, {"DISABLED", "N"}});
  add("PD_LOCATIONS", kLondon,
      {{"PD_LOCATION_ID", "BOX-0001"},
       {"DESCRIPTION", "Archive box 1"},
       {"DISABLED", "N"},
       {"PD_OPEN_DATE", "2023-05-04 13:45:12"}});
  // PD_OPEN_DATE is left out here, while the row above gives it with a time of day, so the table
  // has both a filled and an empty date.
  add("PD_LOCATIONS", kAll,
      {{"PD_LOCATION_ID", "SHELF-A"}, {"DESCRIPTION", "Shelf A, basement"}, {"DISABLED", "N"}});
  // TBL_LINK refers to a DOCSTABLE row that this list does not supply, so the data dictionary
  // entry for CLIENT has to exist before the reference can be resolved.
  add("LOOKUP_SECURITY", kLondon,
      {{"LOOKUP_ID", "@CLIENT.CLIENT_ID=C003"},
       {"PEOPLE_LINK", "@GROUPS.GROUP_ID=FINANCE"},
       {"TBL_LINK", "@DOCSTABLE.TABLE_NAME=CLIENT"},
       {"ACCESS_VAL", "1"}});
  // Refers to the matter as M002, which occurs once in LONDON; M001 would be ambiguous.
  add("PROFILE", kLondon,
      {{"DOCNUMBER", "101"},
       {"DOCNAME", "Engagement letter"},
       {"AUTHOR", "@PEOPLE.USER_ID=JSMITH"},
       {"TYPIST", "@PEOPLE.USER_ID=MOREILLY"},
       {"DOCUMENTTYPE", "@DOCUMENTTYPES.TYPE_ID=LETTER"},
       {"MATTER", "@MATTER.MATTER_ID=M002"},
       {"STATUS", "0"},
       {"CREATION_DATE", "2025-03-03 10:00:00"}});
  // Tied to the profile above by the document number 101 itself and not by a parent key reference,
  // so the two literals must stay equal.
  add("FOLDER", kLondon, {{"DOCNUMBER", "101"}, {"PATH", "\\\\lon-dms-01\\docs\\101.docx"}});
  return r;
}

}  // namespace

// Returns the first match as a pointer into this table's own `columns`, valid while the table
// lives and its columns are not changed. Callers must allow for null, which link tables such as
// PEOPLEGROUPS give.
const ColumnDef* TableDef::ParentKey() const {
  for (const auto& c : columns) {
    if (c.cmskey == "P") return &c;
  }
  return nullptr;
}

std::string TableDef::ColumnDictionary() const {
  return StartsWith(name, "ZR_") ? "ZR_DOCSCOLUMN" : "DOCSCOLUMN";
}

std::string TableDef::TableDictionary() const {
  return StartsWith(name, "ZR_") ? "ZR_DOCSTABLE" : "DOCSTABLE";
}

// The function-local static is built once, on the first call, even with several threads. The list
// is constant and lives until the program ends, so pointers to its tables stay valid during normal
// running.
const std::vector<TableDef>& LibraryTables() {
  static const std::vector<TableDef> tables = MakeTables();
  return tables;
}

const std::vector<SampleRow>& SampleRows() {
  static const std::vector<SampleRow> rows = MakeRows();
  return rows;
}

// The third value repeats the DATABASE_NAME in the REMOTE_LIBRARIES rows and must stay in step
// with it. The first keys lie far apart: counting up by one, LONDON would need 19000 keys to reach
// NEWYORK's start of 20000.
const std::vector<SampleLibrary>& SampleLibraries() {
  static const std::vector<SampleLibrary> libraries = {
      {"LONDON", "london.sqlite", "DM_LONDON", 1000},
      {"NEWYORK", "newyork.sqlite", "DM_NEWYORK", 20000},
      {"SYDNEY", "sydney.sqlite", "DM_SYDNEY", 40000},
  };
  return libraries;
}

// Searches the list in order and returns a pointer into it, which the caller must not delete, or
// null when no table matches.
const TableDef* FindTable(const std::string& name) {
  for (const auto& t : LibraryTables()) {
    if (EqualsNoCase(t.name, name)) return &t;
  }
  return nullptr;
}

// The CREATE TABLE statement comes first and must be run first, since the index statements name
// the table. MATTER gives three statements: the table, MATTER_PK on (SYSTEM_ID) and MATTER_CK on
// (MATTER_ID, CLIENT_ID). Names go in unquoted, so they must be plain SQL identifiers.
std::vector<std::string> CreateStatements(const TableDef& table) {
  std::string sql = "CREATE TABLE " + table.name + " (";
  bool first = true;
  for (const auto& c : table.columns) {
    if (!first) sql += ", ";
    first = false;
    sql += c.name + " ";
    switch (c.type) {
      case ColumnType::kText:
        // SQLite does not enforce the width, so longer text is stored whole. The collation carries
        // over to the indexes: 'legal' and 'LEGAL' collide in DEPARTMENT_CK. NOCASE folds the
        // ASCII letters and leaves accented ones distinct.
        sql += "VARCHAR(" + std::to_string(c.length) + ") COLLATE NOCASE";
        break;
      case ColumnType::kInteger:
        // With INT and a separate index, the parent key is not an alias of SQLite's rowid, so the
        // database does not number new rows; each insert has to supply the key.
        sql += "INT";
        break;
      case ColumnType::kDate:
        sql += "DATETIME";
        break;
      case ColumnType::kLongText:
        sql += "TEXT COLLATE NOCASE";
        break;
    }
    // Candidate key columns stay nullable too. SQLite treats NULLs in a unique index as distinct,
    // so two rows with a NULL in the key do not collide.
    sql += c.cmskey == "P" ? " NOT NULL" : " NULL";
  }
  sql += ")";
  std::vector<std::string> statements{sql};
  if (const ColumnDef* parent = table.ParentKey()) {
    statements.push_back("CREATE UNIQUE INDEX " + table.name + "_PK ON " + table.name + " (" +
                         parent->name + ")");
  }
  // The candidate key is unique where the table has one of its own ('C' columns, with their
  // 'X' parts), as the DM system's own indexes keep it.
  std::string key;
  // Tracks whether a "C" column was seen, because `key` may also be filled by "X" columns alone,
  // and those do not identify a row by themselves.
  bool has_c = false;
  for (const auto& c : table.columns) {
    if (c.cmskey == "C" || c.cmskey == "X") {
      key += (key.empty() ? "" : ", ") + c.name;
      has_c = has_c || c.cmskey == "C";
    }
  }
  if (has_c) {
    statements.push_back("CREATE UNIQUE INDEX " + table.name + "_CK ON " + table.name + " (" + key +
                         ")");
  }
  return statements;
}

}  // namespace kest::sample
