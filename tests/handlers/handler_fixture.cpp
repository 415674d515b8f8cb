/*
 * Sets up one program per test on fake ports and offers two separate views of it: the rows in the
 * libraries, read directly through dm, and the traces the program leaves, which are its recorded
 * statements and its log. The constructor hooks the recorder, starts the program, connects it to
 * LONDON and then empties the record. The log helpers all build on LogLines, which reads the file
 * again at each call. ExpectFailure combines both sources around one failing call.
 */
#include "handler_fixture.h"

#include <algorithm>
#include <iterator>

#include "core/date_text.h"
#include "core/dm_connection.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/text.h"
#include "support/log_lines.h"

namespace kest::testing {

HandlerTest::HandlerTest() : dm(true), p(*rig.program) {
  p.ports.fusion_factory = &dm.factory();
  p.core.MessageTitle = "KestSync for OpenText eDOCS";
  p.KestSync.CheckLogMethod.SetValue(1);
  dm.faults().after_statement = [this](std::int64_t, const std::string& library,
                                       const std::string& sql, bool) {
    // The library is stored in upper case, and StatementsOn raises its argument likewise, so the
    // spelling of a name does not matter.
    statements.push_back({UCase(library), sql});
    if (on_statement) on_statement(statements.back());
  };
  EXPECT_TRUE(StartFusion(p));
  EXPECT_TRUE(ConnectLibrary(p, "LONDON"));
  // Drops what starting and connecting sent, so that tests count from zero.
  statements.clear();
}

std::vector<std::string> HandlerTest::Table(const std::string& library, const std::string& sql) {
  std::vector<std::string> out;
  for (const auto& row : dm.Rows(library, sql)) {
    std::string line;
    // The bar goes before each value but the first: A, an empty value and B give "A||B".
    for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + row[i];
    out.push_back(line);
  }
  return out;
}

std::string HandlerTest::Value(const std::string& library, const std::string& sql) {
  return dm.Value(library, sql);
}

void HandlerTest::Exec(const std::string& library, const std::string& sql) {
  // A failed ASSERT leaves this helper only, and the calling test goes on.
  ASSERT_GE(dm.Exec(library, sql), 0) << sql << ": " << dm.last_error();
}

std::string HandlerTest::Id(const std::string& library, const std::string& table,
                            const std::string& column, const std::string& value) {
  return dm.Value(library, "SELECT SYSTEM_ID FROM DOCSADM." + table + " WHERE " + column + " = '" +
                               ReplaceAll(value, "'", "''") + "'");
}

std::vector<std::string> HandlerTest::StatementsOn(const std::string& library,
                                                   const std::string& verb) const {
  std::vector<std::string> out;
  for (const auto& s : statements) {
    if (s.library == UCase(library) && StartsWithNoCase(Trim(s.sql), verb)) out.push_back(s.sql);
  }
  return out;
}

std::vector<std::string> HandlerTest::LogLines() const {
  return ReadUnstampedLog(DailyLogFile(p.core.LogFileName, DateDigits(rig.clock.now)));
}

bool HandlerTest::Logged(const std::string& line) const {
  return CountLogged(line) > 0;
}

int HandlerTest::CountLogged(const std::string& line) const {
  const auto lines = LogLines();
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

std::vector<std::string> HandlerTest::LogFrom(const std::string& from) const {
  const auto lines = LogLines();
  auto it = std::find(lines.rbegin(), lines.rend(), from);
  if (it == lines.rend()) return {};
  // The base of a reverse iterator points one past its element, so std::prev steps back onto the
  // match. With lines A, B, A, C and from A the result is A, C.
  return {std::prev(it.base()), lines.end()};
}

void HandlerTest::ExpectFailure(const FailureCase& c, const std::function<bool()>& call) {
  ASSERT_TRUE(ConnectLibrary(p, "SYDNEY"));
  p.KestSync.LabelStatus.SetCaption("Before");
  // The same message may stand in the log from an earlier case, so the growth is checked and not
  // mere presence.
  const int logged_before = CountLogged(c.logged);
  ForgetStatements();
  dm.faults().fail_matching = c.failing;
  EXPECT_FALSE(call()) << c.when;
  dm.faults().fail_matching.clear();
  EXPECT_EQ(CountLogged(c.logged), logged_before + 1) << c.when << ": " << c.logged;
  EXPECT_EQ(CurrentLibraryName(p), "SYDNEY") << c.when;
  EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Before") << c.when;
}

}  // namespace kest::testing
