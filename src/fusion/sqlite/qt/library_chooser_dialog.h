#pragma once
// The DM client's modal library chooser, as a Qt dialog.

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "fusion/library_chooser.h"

class QDialogButtonBox;
class QListWidget;

namespace kest::fusion::sqlite {

class LibraryChooserDialog : public QDialog {
  Q_OBJECT

 public:
  explicit LibraryChooserDialog(QWidget* parent = nullptr);

  // Lists the libraries with the current one selected.
  void SetLibraries(const std::vector<std::string>& library_names,
                    const std::string& current_library);
  // The selected library's name, or nothing.
  std::optional<std::string> Selected() const;

  QListWidget* list() const { return list_; }
  QDialogButtonBox* buttons() const { return buttons_; }

 private:
  QListWidget* list_;
  QDialogButtonBox* buttons_;
};

// Asks through LibraryChooserDialog, modal over `parent`.
class QtLibraryChooser : public LibraryChooser {
 public:
  explicit QtLibraryChooser(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }
  std::optional<std::string> Choose(const std::vector<std::string>& library_names,
                                    const std::string& current_library) override;

 private:
  QWidget* parent_;
};

}  // namespace kest::fusion::sqlite
