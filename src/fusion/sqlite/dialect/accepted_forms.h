#pragma once
// The forms of statement the library runs. A statement is read for its constructs (its form,
// clauses, operators, functions, types and names) before anything runs; the library runs it only
// when it runs every one of them as a SQL Server library does, and otherwise refuses it, naming
// the first construct it does not run. So an administrator's statement gives the server's answer
// or a refusal that says why, never another answer: SQLite's own forms (INSERT OR REPLACE,
// LIMIT, PRAGMA, ...) are refused as well as the server's that the library does not run
// (TRUNCATE TABLE, MERGE, OUTPUT, ...).

#include <string>
#include <string_view>

#include "fusion/sqlite/dialect/sql_tokenizer.h"

namespace kest::fusion::sqlite {

// Why the statement is not run: a refusal (RefusalText), or the server's own error where the
// server fails the statement itself (an undeclared variable, a name of another database); ""
// when every construct is run. `owner`: the library's schema owner. `trigger`: a statement of a
// running trigger, whose @variables are bound.
std::string Refusal(const Tokens& t, const std::string& owner, bool trigger);

// A refusal's text: "<construct> is not among the forms this library runs[: <advice>]."
std::string RefusalText(std::string_view construct, std::string_view advice = {});
// Whether a message is a refusal's, of a statement or of a trigger's text.
bool IsRefusal(std::string_view message);

}  // namespace kest::fusion::sqlite
