#pragma once
// The modal library chooser the DM client shows; the embedded installation asks through
// this port (a Qt dialog in the program, a scripted answer in tests).

#include <optional>
#include <string>
#include <vector>

namespace kest::fusion {

class LibraryChooser {
 public:
  virtual ~LibraryChooser() = default;
  // The chosen name, or nothing when the operator cancels.
  virtual std::optional<std::string> Choose(const std::vector<std::string>& library_names,
                                            const std::string& current_library) = 0;
};

}  // namespace kest::fusion
