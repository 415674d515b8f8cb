#pragma once
// The DM connection's life: start, check and the orderly end of the program.

#include <string>

namespace kest {

class Program;

bool StartFusion(Program& p);
// Never returns false in effect: when the objects cannot be restored the program ends
// (p.core.Ended is set and false is returned so callers unwind).
bool CheckFusion(Program& p, const std::string& caller);
void EndProgram(Program& p);

}  // namespace kest
