/*
 * Turns the catalogue entries of one table into the text of one SQL template. AssembleStatement
 * creates an Assembler for one table, mode and engine, passes it the entries in the order given,
 * and has Finish put the collected clauses together. The mode decides which lists an entry feeds,
 * and the order of entries decides column order and how chained keys nest. Values stay open as
 * #COLUMN# placeholders and #REF:...# lookups, and table names keep a literal [OWNER].
 */
#include "rowcopy/statement_assembly.h"

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"

namespace kest {

namespace {

// Carries its own apostrophes because DateValue pastes it in as an SQL literal. Its layout has to
// match the TO_CHAR mask in Select, whose text it reads back.
constexpr const char* kOracleDateMask = "'RRRR-MM-DD HH24:MI:SS'";

void JoinTo(std::string& list, const std::string& item, const char* separator = ", ") {
  if (!list.empty()) list += separator;
  list += item;
}

// Removes at most one character and tells whether it did, so that the caller puts back exactly the
// closing marks it took off.
bool CutFinal(std::string& text, char c) {
  if (text.empty() || text.back() != c) return false;
  text.pop_back();
  return true;
}

// A column alias, in double quotes (the SQL layer's Quoted doubles apostrophes instead).
std::string QuotedAlias(const std::string& name) {
  return "\"" + name + "\"";
}

// Serves a single statement: the lists and chain_ are never reset. The table, mode and log are
// held by reference and must outlive the object.
class Assembler {
 public:
  Assembler(const std::string& table, const std::string& mode, std::int32_t engine,
            const LogSink& log)
      : table_(table),
        mode_(mode),
        oracle_(IsOracle(engine)),
        sybase_(IsSybase(engine)),
        log_(log),
        select_from_("[OWNER]." + table),
        keys_from_("[OWNER]." + table) {}

  // The comparison is exact, case included. A mode added here also needs its branch in Take and in
  // Finish, or the result is an empty string.
  bool Serves() const {
    for (const char* m : {"SELECT", "SELALLKEYS", "SELKEYSORDERED", "SELALLKEYSANDNAMES",
                          "SELSIDFROMKEY", "UPDATEFROMKEY", "DELETEFROMKEY", "UPDATE", "INSERT"}) {
      if (mode_ == m) return true;
    }
    return false;
  }

  void Take(const CatalogueEntry& e) {
    if (mode_ == "SELECT") {
      Select(e);
    } else if (mode_ == "SELALLKEYSANDNAMES") {
      // The parent column is set aside for the front of the select list, so it must not reach Keys
      // as well.
      if (NamesAndParent(e)) Keys(e);
    } else if (mode_ == "SELALLKEYS" || mode_ == "SELKEYSORDERED") {
      Keys(e);
    } else if (mode_ == "SELSIDFROMKEY" || mode_ == "UPDATEFROMKEY" || mode_ == "DELETEFROMKEY") {
      // A key entry that is neither "C" nor "X" stops here: it enters neither the condition nor
      // the SET list.
      if (KeyCondition(e) && mode_ != "DELETEFROMKEY") Update(e);
    } else if (mode_ == "UPDATE") {
      Update(e);
    } else if (mode_ == "INSERT") {
      Insert(e);
    }
  }

  // Gives nullopt when the entries left a list empty that the statement cannot do without. SELECT
  // and UPDATE texts end without a WHERE clause, so as they stand they apply to the whole table.
  std::optional<std::string> Finish() const {
    const std::string main_table = "[OWNER]." + table_;
    if (mode_ == "SELECT") {
      if (first_list_.empty() && second_list_.empty()) return std::nullopt;
      const char* comma = !first_list_.empty() && !second_list_.empty() ? "," : "";
      return "SELECT " + first_list_ + comma + second_list_ + " FROM " + select_from_;
    }
    if (mode_ == "SELALLKEYS" || mode_ == "SELALLKEYSANDNAMES") {
      if (key_list_.empty()) return std::nullopt;
      std::string list = key_list_;
      if (mode_ == "SELALLKEYSANDNAMES") {
        if (!parent_item_.empty()) list = parent_item_ + ", " + list;
        if (!name_list_.empty()) list += ", " + name_list_;
      }
      return "SELECT " + list + " FROM " + keys_from_;
    }
    if (mode_ == "SELKEYSORDERED") {
      if (key_list_.empty()) return std::nullopt;
      return "SELECT " + main_table + ".SYSTEM_ID, " + key_list_ + " FROM " + keys_from_ +
             " ORDER BY " + order_list_;
    }
    if (mode_ == "SELSIDFROMKEY") {
      if (key_condition_.empty()) return std::nullopt;
      return "SELECT SYSTEM_ID FROM " + main_table + " WHERE " + key_condition_;
    }
    if (mode_ == "INSERT") {
      // Key columns alone do not make an INSERT: at least one entry other than "X" must have given
      // a column and a value. The key lists go last on both sides, so that columns and values keep
      // the same order.
      if (column_list_.empty() || value_list_.empty()) return std::nullopt;
      std::string columns = column_list_;
      std::string values = value_list_;
      if (!key_column_list_.empty()) columns += ", " + key_column_list_;
      if (!key_value_list_.empty()) values += ", " + key_value_list_;
      return "INSERT INTO " + main_table + " (" + columns + ") " + "VALUES" + "(" + values + ")";
    }
    if (mode_ == "UPDATE" || mode_ == "UPDATEFROMKEY") {
      // Key assignments alone are not enough here either; without a plain assignment the result is
      // nullopt.
      if (set_list_.empty()) return std::nullopt;
      if (mode_ == "UPDATEFROMKEY" && key_condition_.empty()) return std::nullopt;
      std::string text = "UPDATE " + main_table + " SET " + set_list_;
      if (!key_set_list_.empty()) text += ", " + key_set_list_;
      if (mode_ == "UPDATEFROMKEY") text += " WHERE " + key_condition_;
      return text;
    }
    if (mode_ == "DELETEFROMKEY") {
      if (key_condition_.empty()) return std::nullopt;
      return "DELETE FROM " + main_table + " WHERE " + key_condition_;
    }
    return std::string();
  }

 private:
  // --- derived per entry ----------------------------------------------------------------------
  bool Own(const CatalogueEntry& e) const { return e.tbname == "[OWNER]." + table_; }
  static std::string QuoteMark(const CatalogueEntry& e) { return Val(e.cmstype) == 4 ? "" : "'"; }
  static bool IsDate(const CatalogueEntry& e) {
    const double t = Val(e.cmstype);
    return t == 1 || t == 2 || t == 8;
  }
  // AUTHOR becomes '#AUTHOR#', or #AUTHOR# without apostrophes when cmstype is 4.
  static std::string Placeholder(const CatalogueEntry& e) {
    return QuoteMark(e) + "#" + e.colname + "#" + QuoteMark(e);
  }
  // For colname TYPIST, fcolname SYSTEM_ID, ftbname [OWNER].PEOPLE and candidate_key USER_ID this
  // gives #REF:SELECT SYSTEM_ID FROM [OWNER].PEOPLE WHERE USER_ID = '#TYPIST#'#. The chaining in
  // Update and Insert relies on the final # being the last character.
  static std::string Lookup(const CatalogueEntry& e) {
    return "#REF:SELECT " + e.fcolname + " FROM " + e.ftbname + " WHERE " + e.candidate_key +
           " = '#" + e.colname + "#'#";
  }
  // The engines differ on unreadable text: TRY_CAST yields NULL, while TO_DATE raises an error.
  std::string DateValue(const std::string& value) const {
    return oracle_ ? "TO_DATE(" + value + ", " + kOracleDateMask + ")"
                   : "TRY_CAST(" + value + " AS DATETIME)";
  }
  // Has to run after the entry's own text is added, because chain_ tells how a later key attaches
  // to this one.
  void SetChain(const CatalogueEntry& e) { chain_ = Trim(e.join_char) == "="; }
  void LogWithSeparator(const std::string& text) {
    log_(text);
    log_(LogSeparator);
  }

  // --- SELECT ---------------------------------------------------------------------------------
  void Select(const CatalogueEntry& e) {
    if (e.cmskey == "X" || e.cmskey == "F") return;
    const std::string upper = UCase(e.colname);
    const bool first = Contains(upper, "NAME") || Contains(upper, "DESC") || e.cmskey == "C";
    std::string item;
    if (!first && oracle_ && IsDate(e)) {
      // Delivered as text in the form the INSERT and UPDATE templates' TO_DATE expects.
      const std::string source = e.join_alias.empty() ? e.tbname : e.join_alias;
      // A joined column is delivered under candidate_key, the name of the column in join_source
      // that the ON condition below compares.
      const std::string name = e.join_alias.empty() ? e.colname : e.candidate_key;
      item =
          "TO_CHAR(" + source + "." + e.colname + ", 'YYYY-MM-DD HH24:MI:SS') " + QuotedAlias(name);
    } else if (!e.join_alias.empty()) {
      item = e.join_alias + "." + e.colname + " " + QuotedAlias(e.candidate_key);
    } else if (e.colname == "FORM_DEFINITION" && !oracle_) {
      // Read in full and under its own name: a bare VARCHAR keeps 30 characters and an
      // unnamed expression could not be found by name in the row.
      item = "CAST(" + e.tbname + ".FORM_DEFINITION AS " +
             (sybase_ ? "VARCHAR(16384)" : "VARCHAR(MAX)") + ") " + QuotedAlias("FORM_DEFINITION");
    } else {
      item = e.tbname + "." + e.colname;
    }
    JoinTo(first ? first_list_ : second_list_, item);

    // A table and alias are joined once, by a text search in the FROM clause built so far. That
    // clause starts with the main table, so its own unaliased columns add no join.
    const std::string join = e.join_alias.empty() ? e.tbname : e.tbname + " " + e.join_alias;
    if (Contains(select_from_, join)) return;
    std::string condition =
        e.join_alias + "." + e.parent_key + " = " + e.join_source + "." + e.candidate_key;
    // A join to PROFILE through a column ending in DOCNUMBER matches on DOCNUMBER, whatever
    // parent_key says. The blank after .PROFILE keeps longer table names out.
    if (EndsWith(e.candidate_key, "DOCNUMBER") && Contains(join, ".PROFILE ")) {
      condition = e.join_alias + ".DOCNUMBER = " + e.join_source + "." + e.candidate_key;
    }
    select_from_ += " LEFT OUTER JOIN " + join + " ON " + condition;
  }

  // --- SELALLKEYS, SELKEYSORDERED, SELALLKEYSANDNAMES -------------------------------------------
  // False when the entry takes no further step.
  bool NamesAndParent(const CatalogueEntry& e) {
    // Entries of other tables can still be keys, so they pass on to Keys.
    if (!Own(e)) return true;
    if (e.cmskey == "P") {
      parent_item_ = e.tbname + "." + e.colname;
      return false;
    }
    if ((e.cmskey == "N" || e.cmskey.empty()) &&
        (Contains(e.colname, "NAME") || Contains(e.colname, "DESC"))) {
      JoinTo(name_list_, e.tbname + "." + e.colname);
    }
    return true;
  }

  void Keys(const CatalogueEntry& e) {
    if (e.is_key != "Y") return;
    ++key_count_;
    const bool aliased = !e.join_alias.empty();
    const std::string item =
        aliased
            ? "UPPER(" + e.join_alias + "." + e.candidate_key + ") " + QuotedAlias(e.candidate_key)
            : "UPPER(" + e.tbname + "." + e.colname + ") " + QuotedAlias(e.colname);
    // The first two keys keep their order and later ones go in front: three keys give K3, K1, K2.
    if (key_count_ > 2) {
      key_list_ = item + ", " + key_list_;
    } else {
      JoinTo(key_list_, item);
    }

    const std::string ftbname = Trim(e.ftbname);
    std::string join = ftbname;
    if (!ftbname.empty() && aliased) join += " " + e.join_alias;
    if (!join.empty() && !Contains(keys_from_, join)) {
      keys_from_ += " LEFT OUTER JOIN " + join;
      if (e.cmskey == "X") {
        keys_from_ += " ON " + (aliased ? e.join_alias : ftbname) + "." + e.fcolname + " = " +
                      e.tbname + "." + e.colname;
      }
    }

    // Leading and trailing blanks take no part in the sort, though the select list still delivers
    // them.
    const std::string order = aliased ? "RTRIM(LTRIM(" + e.join_alias + "." + e.candidate_key + "))"
                                      : "RTRIM(LTRIM(" + e.tbname + "." + e.colname + "))";
    // From the second key on, each goes in front, so three keys sort by K3, K2, K1, which is not
    // the order of the select list.
    if (key_count_ >= 2) {
      order_list_ = order + ", " + order_list_;
    } else {
      JoinTo(order_list_, order);
    }
  }

  // --- KeyCondition ---------------------------------------------------------------------------
  // False when the entry takes no further step.
  bool KeyCondition(const CatalogueEntry& e) {
    // A column that is no key adds no condition but must still reach Update, hence true.
    if (e.is_key != "Y") return true;
    if (e.cmskey != "C" && e.cmskey != "X") return false;
    const std::string term = e.candidate_key.empty()
                                 ? e.colname + " = " + Placeholder(e)
                                 : e.colname + " = (SELECT " + e.fcolname + " FROM " + e.ftbname +
                                       " WHERE " + e.candidate_key + " = '#" + e.colname + "#')";
    if (e.cmskey == "C") {
      // "C" terms go in front of what is there, "X" terms behind it, so the last "C" entry leads
      // the condition.
      key_condition_ = key_condition_.empty() ? term : term + " AND " + key_condition_;
    } else {
      // A chained key nests its sub-select into the previous one.
      const bool kept = chain_ && CutFinal(key_condition_, ')');
      // With chain_ set, A = (SELECT S FROM T WHERE K = '#A#') followed by B = '#B#' becomes A =
      // (SELECT S FROM T WHERE K = '#A#' AND B = '#B#'). The parenthesis is added again only if
      // one was cut.
      JoinTo(key_condition_, term + (kept ? ")" : ""), " AND ");
    }
    SetChain(e);
    return true;
  }

  // --- UPDATE ---------------------------------------------------------------------------------
  void Update(const CatalogueEntry& e) {
    const bool own = Own(e);
    // The row keeps its SYSTEM_ID in an update; Insert does write that column.
    if (own && e.colname == "SYSTEM_ID") return;
    if (!own && e.is_key != "Y") return;
    if (e.cmskey != "X") {
      // A candidate_key without a table to look it up in gives no usable value, so the column is
      // left out.
      if (!e.candidate_key.empty() && e.ftbname.empty()) return;
      std::string value;
      if (e.cmskey == "F") {
        value = Lookup(e);
        LogWithSeparator("Build SQL Statement Section 3. (" + value + ")");
      } else {
        value = IsDate(e) ? DateValue(Placeholder(e)) : Placeholder(e);
      }
      JoinTo(set_list_, e.colname + " = " + value);
      return;
    }
    std::string kept;
    // With chain_ set, the new item goes inside the previous lookup: its closing #) is cut and put
    // back after the item. A = (#REF:... '#A#'#) followed by B becomes A = (#REF:... '#A#' AND B =
    // (#REF:... '#B#'#)#). The parenthesis must be cut first, since it stands last.
    if (chain_ && !key_set_list_.empty()) {
      const bool paren = CutFinal(key_set_list_, ')');
      const bool hash = CutFinal(key_set_list_, '#');
      kept = std::string(hash ? "#" : "") + (paren ? ")" : "");
      key_set_list_ += " AND ";
    } else if (!key_set_list_.empty()) {
      key_set_list_ += ", ";
    }
    const std::string item = e.colname + " = (" + Lookup(e) + ")" + kept;
    key_set_list_ += item;
    LogWithSeparator("Build SQL Statement Section 2. " + item);
    SetChain(e);
  }

  // --- INSERT ---------------------------------------------------------------------------------
  void Insert(const CatalogueEntry& e) {
    const bool own = Own(e);
    if (!own && e.is_key != "Y") return;
    if (e.cmskey != "X") {
      if (!e.candidate_key.empty() && e.ftbname.empty()) return;
      JoinTo(column_list_, e.colname);
      std::string v = "#" + e.colname + "#";
      if (!e.candidate_key.empty()) {
        v = Lookup(e);
        LogWithSeparator("Build SQL Statement Section 1. " + v);
      }
      const std::string q = QuoteMark(e);
      std::string value = q + v + q;
      // On Oracle a date takes its plain placeholder even when candidate_key is set; on other
      // engines the lookup built above goes inside the cast.
      if (IsDate(e)) value = oracle_ ? DateValue(Placeholder(e)) : DateValue(q + v + q);
      JoinTo(value_list_, value);
      return;
    }
    // An entry of another table names no column. When chained, it becomes a further condition
    // inside the previous value, which keeps columns and values in step.
    if (own) JoinTo(key_column_list_, e.colname);
    std::string kept;
    if (chain_ && !key_value_list_.empty()) {
      const bool paren = CutFinal(key_value_list_, ')');
      const bool hash = CutFinal(key_value_list_, '#');
      kept = std::string(hash ? "#" : "") + (paren ? ")" : "");
      // The same nesting as in Update, but the column name is written only here: an unchained
      // value stands alone, its column being in key_column_list_.
      key_value_list_ += " AND " + e.colname + " = ";
    } else if (!key_value_list_.empty()) {
      key_value_list_ += ", ";
    }
    const std::string item = "(" + Lookup(e) + ")" + kept;
    key_value_list_ += item;
    LogWithSeparator("Build SQL Statement Section 4. " + item);
    SetChain(e);
  }

  const std::string& table_;
  const std::string& mode_;
  const bool oracle_;
  const bool sybase_;
  const LogSink& log_;

  std::string first_list_, second_list_, select_from_;
  std::string key_list_, order_list_, keys_from_;
  std::string parent_item_, name_list_;
  std::string key_condition_;
  std::string set_list_, key_set_list_;
  std::string column_list_, key_column_list_, value_list_, key_value_list_;
  int key_count_ = 0;
  // Whether the next key goes inside the previous one. Plain columns return before SetChain, so
  // the flag carries across them.
  bool chain_ = false;
};

}  // namespace

// An empty string means the mode is not served, nullopt that the entries gave too little for the
// statement; callers have to tell the two apart. The log receives the lookups as they are built,
// not the finished text.
std::optional<std::string> AssembleStatement(const std::vector<CatalogueEntry>& entries,
                                             const std::string& table, const std::string& mode,
                                             std::int32_t engine, const LogSink& log) {
  Assembler assembler(table, mode, engine, log);
  if (!assembler.Serves()) return std::string();
  for (const auto& e : entries) assembler.Take(e);
  return assembler.Finish();
}

// Has no WHERE clause, so run as it stands it empties the table. DELETEFROMKEY is the form limited
// by key.
std::string DeleteStatement(const std::string& table) {
  return "DELETE FROM [OWNER]." + table;
}

}  // namespace kest
