#pragma once
// Taking the product out of one library: its pending queue rows, its queue triggers and the
// queue table with its data-dictionary rows. The exclusion table stays, with its rows.

#include <string>

namespace kest {

class Program;

// True when the removal ran to its end (single statements may have failed); false when the
// library could not be made current, does not hold the product, or the operator kept its
// pending rows. The library current on entry is current again afterwards.
bool RemoveFromLibrary(Program& p, const std::string& library_name);

}  // namespace kest
