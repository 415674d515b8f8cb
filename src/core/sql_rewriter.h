#pragma once
// The rewriting of a statement written in SQL Server form into the current library's dialect:
// the owner in place of "[OWNER]", and the forms Oracle and older SQL Server versions lack.
// A pure function of the statement and the values it reads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace kest {

struct SqlDialectContext {
  std::int32_t engine = 0;             // 2 or 5 Oracle; any other value SQL Server
  std::string owner;                   // put in place of "[OWNER]"
  std::string database_version;        // server product version ("13.0.5026.0")
  std::string compatibility_level;     // database compatibility level ("130")
  std::string dm_version;              // the installed DM client's version ("16.7")
  bool alternate_date_format = false;  // Oracle dates as "YYYY.MM.DD"

  bool operator==(const SqlDialectContext&) const = default;

  // The values, member by member, as views: a library's present values are compared with a kept
  // context's without copying them. The bindings below name every member, so a member added
  // here stops the build until it takes part.
  using Values = std::tuple<std::int32_t, std::string_view, std::string_view, std::string_view,
                            std::string_view, bool>;
  Values View() const {
    const auto& [e, o, v, l, d, a] = *this;
    return {e, o, v, l, d, a};
  }
  static SqlDialectContext Of(const Values& values) {
    const auto& [e, o, v, l, d, a] = values;
    return {e, std::string(o), std::string(v), std::string(l), std::string(d), a};
  }
};

// The owner that "[OWNER]" stands for in front of `table`: "dbo" for the ZR_ tables, whatever
// the library's owner, else `owner`.
std::string_view OwnerOf(std::string_view table, std::string_view owner);

// The statement as it is sent. The owner rewriting also acts inside quoted values; every other
// rule leaves quoted values alone, except the empty and one-apostrophe literals and the Oracle
// date literal and mask that the rules are written for.
std::string RewriteSql(std::string_view sql, const SqlDialectContext& ctx);

// RewriteSql for one context, with what the context alone decides worked out once: the
// versions read, the rules the library needs and the texts they look for. A library's
// statements are rewritten by one of these for as long as its context stays the same.
class SqlDialect {
 public:
  explicit SqlDialect(SqlDialectContext ctx);

  const SqlDialectContext& Context() const { return ctx_; }
  // RewriteSql(sql, Context()).
  std::string Rewrite(std::string_view sql) const;

  // A text a rule looks for, and where in it the byte the search goes by stands.
  struct Search {
    std::string_view text;
    std::size_t anchor = 0;
  };
  // The texts looked for by one byte, so that a statement is searched once for each such byte.
  struct AnchorGroup {
    char byte = 0;
    std::size_t least_anchor = 0;  // the smallest `anchor` of its texts
    std::vector<Search> texts;
  };

 private:
  bool RulesMayApply(std::string_view text) const;

  SqlDialectContext ctx_;
  bool oracle_ = false;
  bool old_client_ = false;             // a DM client that knows no ITEM_TYPE column
  bool owner_in_one_pass_ = false;      // the owner can make no other "[OWNER]"
  std::array<bool, 8> rule_applies_{};  // each dialect rule the library's version needs
  std::vector<AnchorGroup>
      groups_;  // the texts of those rules, and of the date and ITEM_TYPE rules
};

// dialect.Rewrite(sql): RewriteSql for the dialect's context.
std::string RewriteSql(std::string_view sql, const SqlDialect& dialect);

}  // namespace kest
