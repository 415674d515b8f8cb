#pragma once
// Turning a column catalogue into the text of one statement mode.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rowcopy/column_catalogue.h"

namespace kest {

using LogSink = std::function<void(const std::string&)>;

// The template of `mode` (upper-cased) for `table` (without owner) from its catalogue entries,
// taken in the order given. "" for a mode the assembly does not make; nothing when a part the
// mode requires is empty (the build is abandoned). `engine` is the current library's engine.
std::optional<std::string> AssembleStatement(const std::vector<CatalogueEntry>& entries,
                                             const std::string& table, const std::string& mode,
                                             std::int32_t engine, const LogSink& log);

// The DELETE template, which needs no catalogue.
std::string DeleteStatement(const std::string& table);

}  // namespace kest
