/*
 * Supplies hand-written SQL templates for CO_MATTERS and CO_FOLDERS, whose references run through
 * several tables, and a separate folder query. FixedTemplate picks the table's function, which
 * picks the text by mode. The SELECT returns natural keys under the names that the other modes use
 * as #NAME# markers, and the writing modes turn those keys back into the target's SYSTEM_IDs with
 * #REF:...# look-ups. A change to a name or alias therefore has to be made in all modes of the
 * table.
 */
#include "rowcopy/fixed_templates.h"

#include <utility>
#include <vector>

namespace kest {

namespace {

// The CO_MATTERS joins, numbered 1 to 12 (index 0 unused).
const char* const kMatterJoins[] = {
    "",
    "LEFT OUTER JOIN [OWNER].CO_FOLDERS AA ON AA.SYSTEM_ID = [OWNER].CO_MATTERS.CO_FOLDER_SID ",
    "LEFT OUTER JOIN [OWNER].AREAOFLAW AI ON AI.SYSTEM_ID = AA.AREAOFLAW_SID ",
    "LEFT OUTER JOIN [OWNER].LOCATION AK ON AK.SYSTEM_ID = AI.LOCATION_SID ",
    "LEFT OUTER JOIN [OWNER].CLUSTER AL ON AL.SYSTEM_ID = AK.CLUSTER_SID ",
    "LEFT OUTER JOIN [OWNER].DOCSERVERS AB ON AB.SYSTEM_ID = [OWNER].CO_MATTERS.TARGET_DOCSRVR ",
    "LEFT OUTER JOIN [OWNER].MM_BUSINESS_LINE AC ON AC.SYSTEM_ID = "
    "[OWNER].CO_MATTERS.MM_BUSINESS_LINE ",
    "LEFT OUTER JOIN [OWNER].MM_CHANNEL AD ON AD.SYSTEM_ID = [OWNER].CO_MATTERS.MM_CHANNEL ",
    "LEFT OUTER JOIN [OWNER].MM_DIVISION AE ON AE.SYSTEM_ID = [OWNER].CO_MATTERS.MM_DIVISION ",
    "LEFT OUTER JOIN [OWNER].MM_MATTER_TYPE AF ON AF.SYSTEM_ID = "
    "[OWNER].CO_MATTERS.MM_MATTER_TYPE ",
    "LEFT OUTER JOIN [OWNER].MM_PRACTICE_AREA AJ ON AJ.SYSTEM_ID = AF.MM_PRACTICE_AREA ",
    "LEFT OUTER JOIN [OWNER].PEOPLE AG ON AG.SYSTEM_ID = [OWNER].CO_MATTERS.MM_PIC ",
    "LEFT OUTER JOIN [OWNER].MM_STATUS AH ON AH.SYSTEM_ID = [OWNER].CO_MATTERS.MM_STATUS ",
};

// The order of the numbers matters, since some joins use the alias of an earlier one: 2 needs AA
// from 1, 3 needs AI from 2, 4 needs AK from 3, and 10 needs AF from 9. A number outside 1 to 12
// would add nothing or read past the array, as there is no check.
std::string Joins(std::initializer_list<int> numbers) {
  std::string out;
  for (int n : numbers) out += kMatterJoins[n];
  return out;
}

// Output items: expression piece (ending in a blank) and output name in double quotes.
std::string OutputItems(const std::vector<std::pair<const char*, const char*>>& items) {
  // The pair "AI.PA_ID " and AREAOFLAW_SID becomes AI.PA_ID "AREAOFLAW_SID". Commas go only
  // between items, so the caller adds whatever separates the list from its neighbours.
  std::string out;
  for (const auto& [expression, name] : items) {
    if (!out.empty()) out += ", ";
    out += std::string(expression) + "\"" + name + "\"";
  }
  return out;
}

// Join 2 reaches AREAOFLAW through the alias AA, which does not exist when CO_FOLDERS is itself
// the main table. This one starts from CO_FOLDERS but keeps the alias AI, so joins 3 and 4 can
// follow unchanged.
const char* const kFolderAreaOfLawJoin =
    "LEFT OUTER JOIN [OWNER].AREAOFLAW AI ON AI.SYSTEM_ID = [OWNER].CO_FOLDERS.AREAOFLAW_SID ";

std::string CoMattersTemplate(const std::string& mode) {
  // A name ending in _SID holds a readable key here, not a number: CO_FOLDER_SID carries
  // AA.CO_FOLDER_ID. Outer joins keep a matter in the result when one of its references is empty.
  // Area of law, location, cluster and practice area are not written to CO_MATTERS; they are
  // fetched because the look-ups need them to pick the right folder and matter type.
  if (mode == "SELECT") {
    return "SELECT [OWNER].CO_MATTERS.CO_MATTER_ID, [OWNER].CO_MATTERS.CO_MATTER_NAME, " +
           OutputItems({{"AA.CO_FOLDER_ID ", "CO_FOLDER_SID"},
                        {"AI.PA_ID ", "AREAOFLAW_SID"},
                        {"AK.LOCATION_ID ", "LOCATION_SID"},
                        {"AL.CLUSTER_ID ", "CLUSTER_SID"},
                        {"AB.LOCATION ", "TARGET_DOCSRVR"},
                        {"AC.BUSINESS_NAME ", "MM_BUSINESS_LINE"},
                        {"AD.CHANNEL_NAME ", "MM_CHANNEL"},
                        {"AE.DIVISION_NAME ", "MM_DIVISION"},
                        {"AF.MT_ST_NAME ", "MM_MATTER_TYPE"},
                        {"AJ.PRACTICE_NAME ", "MM_PRACTICE_AREA"},
                        {"AG.USER_ID ", "MM_PIC"},
                        {"AH.STATUS_NAME ", "MM_STATUS"}}) +
           "," +
           "[OWNER].CO_MATTERS.SYSTEM_ID, [OWNER].CO_MATTERS.DISABLED, "
           "[OWNER].CO_MATTERS.CLOSE_DATE, [OWNER].CO_MATTERS.OPEN_DATE " +
           "FROM [OWNER].CO_MATTERS " + Joins({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  }
  // A matter is identified by its own ID together with the keys of its folder chain and its MM_
  // references. TARGET_DOCSRVR and MM_PIC are joined but not compared, so a difference in either
  // does not stop the row from being found.
  if (mode == "SELSIDFROMKEY") {
    return "SELECT [OWNER].CO_MATTERS.SYSTEM_ID FROM [OWNER].CO_MATTERS " +
           Joins({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) +
           "WHERE CO_MATTERS.CO_MATTER_ID = '#CO_MATTER_ID#' AND "
           "AA.CO_FOLDER_ID = '#CO_FOLDER_SID#' AND "
           "AI.PA_ID = '#AREAOFLAW_SID#' AND "
           "AK.LOCATION_ID = '#LOCATION_SID#' AND "
           "AL.CLUSTER_ID = '#CLUSTER_SID#' AND "
           "AC.BUSINESS_NAME = '#MM_BUSINESS_LINE#' AND "
           "AD.CHANNEL_NAME = '#MM_CHANNEL#' AND "
           "AE.DIVISION_NAME = '#MM_DIVISION#' AND "
           "AF.MT_ST_NAME = '#MM_MATTER_TYPE#' AND "
           "AJ.PRACTICE_NAME = '#MM_PRACTICE_AREA#' AND "
           "AH.STATUS_NAME = '#MM_STATUS#'";
  }
  // The 14 values must stay in the order of the 14 column names. A look-up runs from "#REF:" to a
  // closing "#" and has markers of its own inside, as in '#MM_PIC#'#, where the last # ends the
  // look-up; taking the next # after "#REF:" as its end would cut the query short. The folder
  // look-up selects from CO_FOLDERS AA directly, so it starts with join 2 rather than 1.
  if (mode == "INSERT") {
    return std::string(
               "INSERT INTO [OWNER].CO_MATTERS (CO_MATTER_ID, CO_MATTER_NAME, SYSTEM_ID, DISABLED, "
               "CLOSE_DATE, OPEN_DATE, TARGET_DOCSRVR, MM_PIC, "
               "CO_FOLDER_SID, MM_BUSINESS_LINE, MM_CHANNEL, MM_DIVISION, MM_MATTER_TYPE, "
               "MM_STATUS) "
               "VALUES('#CO_MATTER_ID#', '#CO_MATTER_NAME#', "
               "#SYSTEM_ID#, '#DISABLED#', '#CLOSE_DATE#', '#OPEN_DATE#', "
               "#REF:SELECT SYSTEM_ID FROM [OWNER].DOCSERVERS WHERE LOCATION = "
               "'#TARGET_DOCSRVR#'#, "
               "#REF:SELECT SYSTEM_ID FROM [OWNER].PEOPLE WHERE USER_ID = '#MM_PIC#'#, "
               "#REF:SELECT AA.SYSTEM_ID FROM [OWNER].CO_FOLDERS AA ") +
           Joins({2, 3, 4}) +
           "WHERE AA.CO_FOLDER_ID = '#CO_FOLDER_SID#' AND "
           "AI.PA_ID = '#AREAOFLAW_SID#' AND "
           "AK.LOCATION_ID = '#LOCATION_SID#' AND "
           "AL.CLUSTER_ID = '#CLUSTER_SID#'#, "
           "#REF:SELECT SYSTEM_ID FROM [OWNER].MM_BUSINESS_LINE WHERE BUSINESS_NAME = "
           "'#MM_BUSINESS_LINE#'#, "
           "#REF:SELECT SYSTEM_ID FROM [OWNER].MM_CHANNEL WHERE CHANNEL_NAME = '#MM_CHANNEL#'#, "
           "#REF:SELECT SYSTEM_ID FROM [OWNER].MM_DIVISION WHERE DIVISION_NAME = "
           "'#MM_DIVISION#'#, "
           "#REF:SELECT AF.SYSTEM_ID FROM [OWNER].MM_MATTER_TYPE AF " +
           Joins({10}) +
           "WHERE AF.MT_ST_NAME = '#MM_MATTER_TYPE#' AND "
           "AJ.PRACTICE_NAME = '#MM_PRACTICE_AREA#'#, "
           "#REF:SELECT SYSTEM_ID FROM [OWNER].MM_STATUS WHERE STATUS_NAME = '#MM_STATUS#'#)";
  }
  // SYSTEM_ID is not among the SET items, so the row keeps its number in the target. The WHEREs
  // belong to the look-ups; the statement itself has none and ends without a blank, so the row
  // condition has to be added, with a leading blank, before it is run.
  if (mode == "UPDATE") {
    return std::string(
               "UPDATE [OWNER].CO_MATTERS SET CO_MATTER_ID = '#CO_MATTER_ID#', CO_MATTER_NAME = "
               "'#CO_MATTER_NAME#', DISABLED = '#DISABLED#', CLOSE_DATE = '#CLOSE_DATE#', "
               "OPEN_DATE = '#OPEN_DATE#', "
               "TARGET_DOCSRVR = #REF:SELECT SYSTEM_ID FROM [OWNER].DOCSERVERS WHERE LOCATION = "
               "'#TARGET_DOCSRVR#'#, "
               "MM_PIC = #REF:SELECT SYSTEM_ID FROM [OWNER].PEOPLE WHERE USER_ID = '#MM_PIC#'#, "
               "CO_FOLDER_SID = #REF:SELECT AA.SYSTEM_ID FROM [OWNER].CO_FOLDERS AA ") +
           Joins({2, 3, 4}) +
           "WHERE AA.CO_FOLDER_ID = '#CO_FOLDER_SID#' AND "
           "AI.PA_ID = '#AREAOFLAW_SID#' AND "
           "AK.LOCATION_ID = '#LOCATION_SID#' AND "
           "AL.CLUSTER_ID = '#CLUSTER_SID#'#, "
           "MM_BUSINESS_LINE = #REF:SELECT SYSTEM_ID FROM [OWNER].MM_BUSINESS_LINE WHERE "
           "BUSINESS_NAME = '#MM_BUSINESS_LINE#'#, "
           "MM_CHANNEL = #REF:SELECT SYSTEM_ID FROM [OWNER].MM_CHANNEL WHERE CHANNEL_NAME = "
           "'#MM_CHANNEL#'#, "
           "MM_DIVISION = #REF:SELECT SYSTEM_ID FROM [OWNER].MM_DIVISION WHERE DIVISION_NAME = "
           "'#MM_DIVISION#'#, "
           "MM_MATTER_TYPE = #REF:SELECT AF.SYSTEM_ID FROM [OWNER].MM_MATTER_TYPE AF " +
           Joins({10}) +
           "WHERE AF.MT_ST_NAME = '#MM_MATTER_TYPE#' AND AJ.PRACTICE_NAME = "
           "'#MM_PRACTICE_AREA#'#, "
           "MM_STATUS = #REF:SELECT SYSTEM_ID FROM [OWNER].MM_STATUS WHERE STATUS_NAME = "
           "'#MM_STATUS#'#";
  }
  // An unlisted mode, UPDATEFROMKEY for example, gives an empty text rather than an error.
  return "";
}

// The same four modes for CO_FOLDERS, with the chain starting one step later: folder, area of law,
// location, cluster.
std::string CoFoldersTemplate(const std::string& mode) {
  // SYSTEM_ID is not selected here, unlike for CO_MATTERS, so the INSERT's #SYSTEM_ID# cannot be
  // filled from this result. The DOCSERVERS join is written out because join 5 is tied to
  // CO_MATTERS.
  if (mode == "SELECT") {
    return "SELECT [OWNER].CO_FOLDERS.CO_FOLDER_ID, [OWNER].CO_FOLDERS.CO_FOLDER_NAME, "
           "[OWNER].CO_FOLDERS.DISABLED, " +
           OutputItems({{"AI.PA_ID ", "AREAOFLAW_SID"},
                        {"AK.LOCATION_ID ", "LOCATION_SID"},
                        {"AL.CLUSTER_ID ", "CLUSTER_SID"},
                        {"AB.LOCATION ", "TARGET_DOCSRVR"}}) +
           " " + "FROM [OWNER].CO_FOLDERS " + kFolderAreaOfLawJoin + Joins({3, 4}) +
           "LEFT OUTER JOIN [OWNER].DOCSERVERS AB ON AB.SYSTEM_ID = "
           "[OWNER].CO_FOLDERS.TARGET_DOCSRVR ";
  }
  // A folder ID alone does not identify a folder: area of law, location and cluster are compared
  // with it. The document server is neither joined nor compared.
  if (mode == "SELSIDFROMKEY") {
    return std::string("SELECT [OWNER].CO_FOLDERS.SYSTEM_ID FROM [OWNER].CO_FOLDERS ") +
           kFolderAreaOfLawJoin + Joins({3, 4}) +
           "WHERE [OWNER].CO_FOLDERS.CO_FOLDER_ID = '#CO_FOLDER_ID#' AND "
           "AI.PA_ID = '#AREAOFLAW_SID#' AND "
           "AK.LOCATION_ID = '#LOCATION_SID#' AND "
           "AL.CLUSTER_ID = '#CLUSTER_SID#' ";
  }
  // Location and cluster are not columns of this INSERT; they only narrow the AREAOFLAW look-up,
  // so that a PA_ID used in two locations resolves to the right one.
  if (mode == "INSERT") {
    // The area-of-law column is AREAOFLAW_SID, the name the joins and the UPDATE use: a
    // CO_FOLDERS table without it could not serve this table's SELECT either.
    return std::string(
               "INSERT INTO [OWNER].CO_FOLDERS (CO_FOLDER_ID, CO_FOLDER_NAME, SYSTEM_ID, "
               "DISABLED, TARGET_DOCSRVR, AREAOFLAW_SID) "
               "VALUES('#CO_FOLDER_ID#', '#CO_FOLDER_NAME#', "
               "#SYSTEM_ID#, '#DISABLED#', "
               "#REF:SELECT SYSTEM_ID FROM [OWNER].DOCSERVERS WHERE LOCATION = "
               "'#TARGET_DOCSRVR#'#, "
               "#REF:SELECT AI.SYSTEM_ID FROM [OWNER].AREAOFLAW AI ") +
           Joins({3, 4}) +
           "WHERE AI.PA_ID = '#AREAOFLAW_SID#' AND "
           "AK.LOCATION_ID = '#LOCATION_SID#' AND "
           "AL.CLUSTER_ID = '#CLUSTER_SID#'#" +
           ")";
  }
  // As for CO_MATTERS, SYSTEM_ID is left alone and the row condition is still to be added; this
  // text ends in a blank, so the condition can follow directly.
  if (mode == "UPDATE") {
    return std::string(
               "UPDATE [OWNER].CO_FOLDERS SET CO_FOLDER_ID = '#CO_FOLDER_ID#', CO_FOLDER_NAME = "
               "'#CO_FOLDER_NAME#', DISABLED = '#DISABLED#', "
               "TARGET_DOCSRVR = #REF:SELECT SYSTEM_ID FROM [OWNER].DOCSERVERS WHERE LOCATION = "
               "'#TARGET_DOCSRVR#'#, "
               "AREAOFLAW_SID = #REF:SELECT AI.SYSTEM_ID FROM [OWNER].AREAOFLAW AI ") +
           Joins({3, 4}) +
           "WHERE AI.PA_ID = '#AREAOFLAW_SID#' AND "
           "AK.LOCATION_ID = '#LOCATION_SID#' AND "
           "AL.CLUSTER_ID = '#CLUSTER_SID#'# ";
  }
  return "";
}

}  // namespace

// The comma joins are inner joins: a folder without a matching profile, or whose typist is not in
// PEOPLE, gives no row. USER_ID stands in for the typist's number. Nothing restricts the query to
// one folder, and since the WHERE is already open, a further condition has to begin with " AND".
std::string FolderSelectTemplate() {
  return "SELECT F.SYSTEM_ID, F.DOCNUMBER, F.PATH, P.DOCNAME, T.USER_ID FROM [OWNER].FOLDER F, "
         "[OWNER].PROFILE P, [OWNER].PEOPLE T WHERE P.DOCNUMBER = F.DOCNUMBER AND T.SYSTEM_ID = "
         "P.TYPIST";
}

// The names are compared exactly, in upper case. True speaks for the table only; FixedTemplate can
// still return an empty text for a mode it lacks.
bool HasFixedTemplates(const std::string& table) {
  return table == "CO_MATTERS" || table == "CO_FOLDERS";
}

// An empty result can mean an unknown table or an unknown mode; HasFixedTemplates tells the two
// apart.
std::string FixedTemplate(const std::string& table, const std::string& mode) {
  if (table == "CO_MATTERS") return CoMattersTemplate(mode);
  if (table == "CO_FOLDERS") return CoFoldersTemplate(mode);
  return "";
}

}  // namespace kest
