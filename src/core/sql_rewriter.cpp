#include "core/sql_rewriter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>
#include <vector>

#include "base/text.h"
#include "core/library_connection.h"

namespace kest {

namespace {

std::size_t Find(std::string_view text, std::string_view needle, std::size_t from, bool any_case) {
  return any_case ? FindNoCase(text, needle, from) : text.find(needle, from);
}

// Replaces every occurrence, searching again after each replacement from the earliest place
// where the replacement could have completed a new occurrence: the same as searching again from
// the start, since nothing before that place matched.
std::string ReplaceRepeatedly(std::string text, std::string_view search,
                              std::string_view replacement, bool any_case = false) {
  const bool self_similar = Find(replacement, search, 0, any_case) != std::string_view::npos;
  std::size_t pos = 0;
  // A replacement that keeps rebuilding its search text must not loop for ever.
  for (std::size_t guard = 4 * text.size() + 16; guard > 0; --guard) {
    const auto found = Find(text, search, pos, any_case);
    if (found == std::string::npos) break;
    text.replace(found, search.size(), replacement);
    if (self_similar) {
      pos = found + replacement.size();
    } else {
      pos = found >= search.size() - 1 ? found - (search.size() - 1) : 0;
    }
  }
  return text;
}

constexpr std::string_view kPlaceholder = "[OWNER]";

// Whether putting `by` in place of "[OWNER]" can never make another "[OWNER]" with the text
// around it: it holds no bracket, so such a one would have to hold all of it, and it is no part
// of "OWNER".
bool MakesNoPlaceholder(std::string_view by) {
  return !by.empty() && by.find_first_of("[]") == std::string_view::npos &&
         FindNoCase(kPlaceholder, by) == std::string_view::npos;
}

// Where the next "[OWNER]" in any case starts, from `from` on.
std::size_t FindPlaceholder(std::string_view text, std::size_t from) {
  for (std::size_t at = text.find('[', from); at != std::string_view::npos;
       at = text.find('[', at + 1)) {
    if (text.size() - at < kPlaceholder.size()) break;
    // The letters in either case (bit 5 is a letter's case), the brackets as they are.
    bool same = text[at + kPlaceholder.size() - 1] == ']';
    for (std::size_t k = 1; same && k + 1 < kPlaceholder.size(); ++k) {
      same = (static_cast<unsigned char>(text[at + k]) & 0xDF) == kPlaceholder[k];
    }
    if (same) return at;
  }
  return std::string_view::npos;
}

// "[OWNER]" in any case becomes the owner of the table named after it. `one_pass` when no
// replacement can make another placeholder (MakesNoPlaceholder of the owner and of "dbo").
std::string ReplaceOwner(std::string_view sql, const std::string& owner, bool one_pass) {
  // Then one pass puts each in place, read straight from the statement.
  if (one_pass) {
    std::size_t found = FindPlaceholder(sql, 0);
    if (found == std::string::npos) return std::string(sql);
    std::string out;
    out.reserve(sql.size() + 8 * owner.size());
    std::size_t from = 0;
    for (; found != std::string::npos; found = FindPlaceholder(sql, from)) {
      out.append(sql.substr(from, found - from));
      const std::string_view after = sql.substr(found + kPlaceholder.size());
      out += after.starts_with('.') ? OwnerOf(after.substr(1), owner) : owner;
      from = found + kPlaceholder.size();
    }
    out.append(sql.substr(from));
    return out;
  }
  std::string text(sql);
  std::size_t pos = 0;
  for (std::size_t guard = 4 * text.size() + 16; guard > 0; --guard) {
    const auto found = FindNoCase(text, kPlaceholder, pos);
    if (found == std::string::npos) break;
    const std::string_view after = std::string_view(text).substr(found + kPlaceholder.size());
    const std::string_view by = after.starts_with('.') ? OwnerOf(after.substr(1), owner) : owner;
    text.replace(found, kPlaceholder.size(), by);
    if (FindNoCase(by, kPlaceholder) != std::string::npos) {
      pos = found + by.size();
    } else {
      pos = found >= kPlaceholder.size() - 1 ? found - (kPlaceholder.size() - 1) : 0;
    }
  }
  return text;
}

// A statement split into code and apostrophe-quoted literals (raw, with their quotes).
struct Token {
  std::string text;
  bool literal = false;
  std::string Content() const {
    if (text.size() < 2) return "";
    return ReplaceAll(text.substr(1, text.size() - 2), "''", "'");
  }
};

std::vector<Token> Tokenize(const std::string& sql) {
  std::vector<Token> tokens;
  std::string code;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    if (c == '\'') {
      std::size_t j = i + 1;
      while (j < n) {
        if (sql[j] == '\'') {
          if (j + 1 < n && sql[j + 1] == '\'') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      const std::size_t end = j < n ? j + 1 : n;  // an unclosed literal runs to the end
      if (!code.empty()) tokens.push_back({std::move(code), false});
      code.clear();
      tokens.push_back({sql.substr(i, end - i), true});
      i = end;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      // An apostrophe in a comment opens no literal.
      const auto eol = sql.find('\n', i);
      const std::size_t end = eol == std::string::npos ? n : eol;
      code += sql.substr(i, end - i);
      i = end;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const auto close = sql.find("*/", i + 2);
      const std::size_t end = close == std::string::npos ? n : close + 2;
      code += sql.substr(i, end - i);
      i = end;
    } else {
      code += c;
      ++i;
    }
  }
  if (!code.empty()) tokens.push_back({std::move(code), false});
  return tokens;
}

// "2021-05-04" as "2021.05.04"; anything that is not such a date stays as it is.
std::string DottedDate(const std::string& ten) {
  if (ten.size() != 10 || ten[4] != '-' || ten[7] != '-') return ten;
  for (std::size_t k : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!std::isdigit(static_cast<unsigned char>(ten[k]))) return ten;
  }
  return ten.substr(0, 4) + "." + ten.substr(5, 2) + "." + ten.substr(8, 2);
}

constexpr std::string_view kDateMask = "RRRR-MM-DD";

// The alternate Oracle date form: every date mask (a literal beginning "RRRR-MM-DD") gets
// "YYYY.MM.DD", and a date literal 'YYYY-MM-DD HH:MM:SS' written right in front of it (", "
// between, as TO_DATE's first argument) gets its date part in the same form.
void AlternateDateFormat(std::vector<Token>& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    Token& mask = tokens[i];
    if (!mask.literal || !StartsWith(mask.Content(), kDateMask)) continue;
    mask.text = ReplaceRepeatedly(mask.text, kDateMask, "YYYY.MM.DD");
    // 'YYYY-MM-DD HH:MM:SS' is 21 characters with its apostrophes.
    if (i >= 2 && !tokens[i - 1].literal && tokens[i - 1].text == ", " && tokens[i - 2].literal &&
        tokens[i - 2].text.size() == 21) {
      Token& date = tokens[i - 2];
      date.text = "'" + DottedDate(date.text.substr(1, 10)) + date.text.substr(11);
    }
  }
}

// Values copied from a library stand in quoted literals; they are masked while the plain-text
// rules run, so a description holding " <> " or a name holding "SYSDATE" reaches the library as
// it was. The empty and the one-apostrophe literal stay visible: rules are written for them.
constexpr char kMaskOpen = '\x01';
constexpr char kMaskClose = '\x02';

std::string Mask(const std::vector<Token>& tokens) {
  std::string out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (!t.literal || t.text == "''" || t.text == "''''") {
      out += t.text;
    } else {
      out += kMaskOpen + std::to_string(i) + kMaskClose;
    }
  }
  return out;
}

std::string Unmask(const std::string& masked, const std::vector<Token>& tokens) {
  std::string out;
  std::size_t i = 0;
  while (i < masked.size()) {
    if (masked[i] == kMaskOpen) {
      const auto close = masked.find(kMaskClose, i);
      out += tokens[std::stoul(masked.substr(i + 1, close - i - 1))].text;
      i = close + 1;
    } else {
      out += masked[i++];
    }
  }
  return out;
}

constexpr std::string_view kItemTypeColumn = ".ITEM_TYPE";

// Old DM clients know no ITEM_TYPE column: a reference to it in the select list becomes 'X'.
std::string ReplaceItemType(std::string text) {
  auto from = text.find(" FROM ");
  if (from == std::string::npos) return text;
  for (auto point = text.find(kItemTypeColumn); point != std::string::npos && point < from;
       point = text.find(kItemTypeColumn)) {
    std::size_t alias = point >= 2 && (text[point - 2] == ' ' || text[point - 2] == ',') ? 1 : 2;
    if (alias > point) alias = point;
    const std::size_t start = point - alias;
    const std::size_t length = alias + kItemTypeColumn.size();
    text.replace(start, length, "'X'");
    // Keep the select list's end where it is, so nothing after FROM is taken for it.
    from = from - length + 3;
  }
  return text;
}

// Whether the upper-cased statement begins by inserting into or updating the owner's PEOPLE
// table (or a table whose name goes on from there), as the owner is written.
bool ChangesPeople(std::string_view text, const std::string& owner) {
  constexpr std::string_view kPeople = ".PEOPLE";
  // The statement's letters upper-cased, the owner's as they stand.
  auto same = [](std::string_view statement, std::string_view as_written) {
    for (std::size_t k = 0; k < as_written.size(); ++k) {
      const char c = statement[k];
      if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != as_written[k]) {
        return false;
      }
    }
    return true;
  };
  // Most statements begin with neither verb's letter.
  const char initial = text.empty() ? '\0' : static_cast<char>(text[0] | 0x20);
  if (initial != 'i' && initial != 'u') return false;
  for (const std::string_view verb : {"INSERT INTO ", "UPDATE "}) {
    if (!StartsWithNoCase(text, verb)) continue;
    const std::string_view rest = text.substr(verb.size());
    return rest.size() >= owner.size() + kPeople.size() && same(rest, owner) &&
           same(rest.substr(owner.size()), kPeople);
  }
  return false;
}

// How often a byte stands in the statements the system sends, roughly: upper-case words, names
// joined by underscores, blanks, quotes, operators and numbers.
constexpr int Commonness(char c) {
  constexpr std::string_view kCommon = " ETAOINSRDLCUMP_=',.0123456789";
  constexpr std::string_view kFrequent = "()*<>BFGH";
  if (kCommon.find(c) != std::string_view::npos) return 2;
  if (kFrequent.find(c) != std::string_view::npos) return 1;
  return 0;
}

// A text looked for by the byte of it that statements hold least often (HoldsAny), worked out
// with the program.
struct SearchText {
  std::string_view text;
  std::size_t anchor = 0;  // where that byte stands in the text

  template <std::size_t N>
  constexpr SearchText(const char (&literal)[N]) : SearchText(std::string_view(literal, N - 1)) {}
  constexpr explicit SearchText(std::string_view t) : text(t) {
    for (std::size_t k = 1; k < text.size(); ++k) {
      if (Commonness(text[k]) < Commonness(text[anchor])) anchor = k;
    }
  }
};

// A rule that replaces text: every `search` becomes `replacement`. The rules of a table apply in
// its order, each only where its `applies`, when it has one, says so.
struct TextRule {
  SearchText search;
  std::string_view replacement;
  bool any_case = false;
  bool (*applies)(const SqlDialectContext&) = nullptr;
};

// TRY_CAST came with SQL Server 2012 (version 11), for databases at its level (110) or above.
bool LacksTryCast(const SqlDialectContext& ctx) {
  return !(Val(ctx.database_version) >= 11 && Val(ctx.compatibility_level) >= 110);
}

constexpr TextRule kOracleRules[] = {
    {" <> ", " != "},
    {" '''' ", " '' "},
    {" != '' ", " != ' ' "},
    {"GETUTCDATE()", "SYSDATE"},
    {"TO_DATE('',", "TO_DATE(NULL,"},
};
constexpr TextRule kSqlServerRules[] = {
    {"CAST('' AS ", "CAST(NULL AS "},
    {"TRY_CAST", "CAST", false, LacksTryCast},
    {"SYSDATE", "GETUTCDATE()"},
};
// For a statement that inserts into or updates PEOPLE (ChangesPeople), in either dialect.
constexpr TextRule kPeopleNotDisabled = {"DISABLED = ''", "DISABLED = NULL", true};

static_assert(std::size(kOracleRules) <= 8 && std::size(kSqlServerRules) <= 8,
              "SqlDialect::rule_applies_ holds a dialect's rules");

std::span<const TextRule> DialectRules(bool oracle) {
  if (oracle) return kOracleRules;
  return kSqlServerRules;
}

bool Holds(std::string_view text, const TextRule& rule) {
  return Find(text, rule.search.text, 0, rule.any_case) != std::string_view::npos;
}

std::string Apply(std::string text, const TextRule& rule) {
  return ReplaceRepeatedly(std::move(text), rule.search.text, rule.replacement, rule.any_case);
}

constexpr SearchText kDateMaskText{kDateMask};
constexpr SearchText kItemTypeText{kItemTypeColumn};

// The dialect rules look for their texts as they are written: their search goes by one byte.
constexpr bool AllMatchCase(std::span<const TextRule> rules) {
  for (const TextRule& rule : rules) {
    if (rule.any_case) return false;
  }
  return true;
}
static_assert(AllMatchCase(kOracleRules) && AllMatchCase(kSqlServerRules),
              "SqlDialect::RulesMayApply looks for a dialect rule's text as it is written");

// Adds `search` to the group of its byte.
void AddSearch(std::vector<SqlDialect::AnchorGroup>& groups, const SearchText& search) {
  const char byte = search.text[search.anchor];
  auto group = std::find_if(groups.begin(), groups.end(),
                            [&](const SqlDialect::AnchorGroup& g) { return g.byte == byte; });
  if (group == groups.end()) {
    group = groups.insert(groups.end(), {byte, search.anchor, {}});
  }
  group->least_anchor = std::min(group->least_anchor, search.anchor);
  group->texts.push_back({search.text, search.anchor});
}

// Whether `text` holds one of the group's texts. A rule's search text is seldom in a statement,
// but the letters it begins with are in every one: the search goes from one place of the byte
// the group's texts hold least often (memchr) to the next, and compares a whole text only where
// its first and last bytes stand too.
bool HoldsAny(std::string_view text, const SqlDialect::AnchorGroup& group) {
  for (std::size_t at = text.find(group.byte, group.least_anchor); at != std::string_view::npos;
       at = text.find(group.byte, at + 1)) {
    for (const SqlDialect::Search& search : group.texts) {
      const std::string_view wanted = search.text;
      if (at < search.anchor) continue;
      const std::size_t start = at - search.anchor;
      if (text.size() - start < wanted.size()) continue;
      if (text[start] == wanted.front() && text[start + wanted.size() - 1] == wanted.back() &&
          text.compare(start, wanted.size(), wanted) == 0) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::string_view OwnerOf(std::string_view table, std::string_view owner) {
  return table.starts_with("ZR_") ? "dbo" : owner;
}

SqlDialect::SqlDialect(SqlDialectContext ctx)
    : ctx_(std::move(ctx)),
      oracle_(IsOracle(ctx_.engine)),
      old_client_(Val(ctx_.dm_version) < 10),
      owner_in_one_pass_(MakesNoPlaceholder(ctx_.owner) && MakesNoPlaceholder("dbo")) {
  const std::span<const TextRule> rules = DialectRules(oracle_);
  for (std::size_t k = 0; k < rules.size() && k < rule_applies_.size(); ++k) {
    rule_applies_[k] = !rules[k].applies || rules[k].applies(ctx_);
    // A rule the library's version does without changes nothing where its text stands.
    if (rule_applies_[k]) AddSearch(groups_, rules[k].search);
  }
  if (oracle_ && ctx_.alternate_date_format) AddSearch(groups_, kDateMaskText);
  if (old_client_) AddSearch(groups_, kItemTypeText);
}

// Whether a rule after the owner's can change the text. Each acts only where its search text
// stands, and hiding copied values can only take occurrences away, so a statement that holds
// none of them is sent as it stands, without the work of protecting its values.
bool SqlDialect::RulesMayApply(std::string_view text) const {
  for (const AnchorGroup& group : groups_) {
    if (HoldsAny(text, group)) return true;
  }
  return ChangesPeople(text, ctx_.owner) && Holds(text, kPeopleNotDisabled);
}

std::string SqlDialect::Rewrite(std::string_view sql) const {
  // The apostrophe put after an unclosed "= '" completes no "[OWNER]" (which ends in "]"), so it
  // goes in after the owner.
  std::string text = ReplaceOwner(sql, ctx_.owner, owner_in_one_pass_);
  if (sql.ends_with('\'') && (EndsWith(sql, "= '") || EndsWith(sql, "='"))) text += "'";
  if (text.find('{') != std::string::npos) {
    text = ReplaceRepeatedly(std::move(text), "{OWNER}", "[OWNER]", true);
  }

  if (!RulesMayApply(text)) return text;
  std::vector<Token> tokens = Tokenize(text);
  if (oracle_ && ctx_.alternate_date_format) AlternateDateFormat(tokens);
  // A statement that already holds the mask characters is rewritten without protection.
  const bool protect = text.find(kMaskOpen) == std::string::npos;
  std::string work = protect ? Mask(tokens) : [&] {
    std::string all;
    for (const auto& t : tokens) all += t.text;
    return all;
  }();

  const std::span<const TextRule> rules = DialectRules(oracle_);
  for (std::size_t k = 0; k < rules.size(); ++k) {
    if (rule_applies_[k]) work = Apply(std::move(work), rules[k]);
  }
  if (old_client_) work = ReplaceItemType(std::move(work));
  if (ChangesPeople(work, ctx_.owner)) work = Apply(std::move(work), kPeopleNotDisabled);
  return protect ? Unmask(work, tokens) : work;
}

std::string RewriteSql(std::string_view sql, const SqlDialectContext& ctx) {
  return SqlDialect(ctx).Rewrite(sql);
}

std::string RewriteSql(std::string_view sql, const SqlDialect& dialect) {
  return dialect.Rewrite(sql);
}

}  // namespace kest
