#pragma once
// A program wired to fakes, with its log in a temporary folder, on the sample embedded
// installation: LONDON (the source, with its queue table) current, NEWYORK and SYDNEY targets,
// Verbose Logging on. Rows are set up and checked beside the DM objects; every statement the
// program sends is recorded.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/program.h"
#include "support/fakes.h"
#include "support/temp_installation.h"

namespace kest::testing {

class HandlerTest : public ::testing::Test {
 protected:
  HandlerTest();

  // --- the libraries, beside the DM objects ---------------------------------------------------
  // Each row's values joined by "|"; statements may name the owner DOCSADM.
  std::vector<std::string> Table(const std::string& library, const std::string& sql);
  std::string Value(const std::string& library, const std::string& sql);
  void Exec(const std::string& library, const std::string& sql);
  // The SYSTEM_ID of the row of `table` whose `column` is `value`.
  std::string Id(const std::string& library, const std::string& table, const std::string& column,
                 const std::string& value);

  // --- what the program did -------------------------------------------------------------------
  struct Statement {
    std::string library;
    std::string sql;
  };
  // The statements sent through the DM objects since the fixture started or ForgetStatements.
  std::vector<Statement> statements;
  void ForgetStatements() { statements.clear(); }
  // Runs after each statement the program sends (e.g. to inject the next fault).
  std::function<void(const Statement& statement)> on_statement;
  // The statements on `library` that begin with `verb` ("INSERT", "DELETE", ...).
  std::vector<std::string> StatementsOn(const std::string& library, const std::string& verb) const;
  std::vector<std::string> LogLines() const;
  bool Logged(const std::string& line) const;
  int CountLogged(const std::string& line) const;
  // The log lines from the last that equals `from`; none when no line does.
  std::vector<std::string> LogFrom(const std::string& from) const;

  // --- failures -------------------------------------------------------------------------------
  struct FailureCase {
    std::string when;
    std::string source, target;
    std::string failing;  // the statements that contain this fail ("" none)
    std::string logged;   // logged once more by the failing call
  };
  // Makes SYDNEY current with the caption "Before", forgets the statements so far and runs
  // `call` (which returns whether it succeeded) with `c.failing` failing; then checks what every
  // failure shares: no success, `c.logged` logged once more, SYDNEY current again and the caption
  // back.
  void ExpectFailure(const FailureCase& c, const std::function<bool()>& call);

  TempInstallation dm;
  TestRig rig;
  Program& p;
};

}  // namespace kest::testing
