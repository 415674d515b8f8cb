#pragma once
// The command line and its switches. Switches are found by substring tests on the trimmed,
// upper-cased command line; library and table names given to a switch must stand alone.

#include <string>
#include <string_view>
#include <vector>

namespace kest {

class Program;

// The arguments joined by blanks, trimmed and upper-cased.
std::string FormCommandLine(const std::vector<std::string>& arguments);

// Whether the switch's text occurs anywhere in the command line.
bool HasSwitch(std::string_view command_line, std::string_view switch_text);

// Whether `text` begins with `name` (compared upper-cased) followed by the end of the text, a
// blank or the next "/": "LIB10" names LIB10 but not LIB1.
bool BeginsWithName(std::string_view text, std::string_view name);

// The text after the first occurrence of the switch, trimmed; "" when it is absent.
std::string SwitchValue(std::string_view command_line, std::string_view switch_text);

// The name a switch's value begins with: up to the first blank or "/" ("FOO" of "FOO /G /X").
std::string SwitchName(std::string_view value);

// The value of every occurrence of the switch, in their order, each the rest of the command line
// after it, trimmed.
std::vector<std::string> SwitchValues(std::string_view command_line, std::string_view switch_text);

// Whether some occurrence of the switch is followed by `name` standing alone; blanks between
// the switch and the name are skipped ("/T= NEWYORK").
bool SomeSwitchNames(std::string_view command_line, std::string_view switch_text,
                     std::string_view name);

// Whether "/A=" + table or "/A-" + table stands in the command line, the name directly after
// the switch.
bool TableSwitchNames(std::string_view command_line, std::string_view table_name);

// The option and lock switches of start-up ("/RPG" ... "/RMM", "/W" / "/NW", "/KX" / "/K").
void ApplyOptionSwitches(Program& p);
// The loop and logging switches ("/L" / "/NL", "/V" / "/NV"), applied once the window shows.
void ApplyLoopSwitches(Program& p);

}  // namespace kest
