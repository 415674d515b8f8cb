/*
 * Shows library names in a modal list and returns the one picked. Choose builds a new dialog for
 * each call, fills it, runs it and reads the selection only after acceptance. The list's selection
 * is the state both the answer and the OK button depend on.
 */
#include "fusion/sqlite/qt/library_chooser_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kest::fusion::sqlite {

LibraryChooserDialog::LibraryChooserDialog(QWidget* parent)
    : QDialog(parent),
      list_(new QListWidget(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  setWindowTitle(tr("Select Library"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(tr("&Libraries:"), this);
  label->setBuddy(list_);
  layout->addWidget(label);
  layout->addWidget(list_);
  layout->addWidget(buttons_);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(!list_->selectedItems().isEmpty());
  });
  // The selection signal has not fired yet, so OK must start disabled; preselecting a library in
  // SetLibraries enables it through that signal.
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(false);
  resize(320, 260);
}

void LibraryChooserDialog::SetLibraries(const std::vector<std::string>& library_names,
                                        const std::string& current_library) {
  list_->clear();
  for (const auto& name : library_names) {
    auto* item = new QListWidgetItem(QString::fromStdString(name), list_);
    // Case is ignored, so "LEGAL" selects an entry "Legal". Without a match nothing is selected
    // here; if several names match, the last one wins.
    if (QString::fromStdString(name).compare(QString::fromStdString(current_library),
                                             Qt::CaseInsensitive) == 0) {
      list_->setCurrentItem(item);
    }
  }
}

std::optional<std::string> LibraryChooserDialog::Selected() const {
  const auto items = list_->selectedItems();
  if (items.isEmpty()) return std::nullopt;
  return items.first()->text().toStdString();
}

std::optional<std::string> QtLibraryChooser::Choose(const std::vector<std::string>& library_names,
                                                    const std::string& current_library) {
  LibraryChooserDialog dialog(parent_);
  dialog.SetLibraries(library_names, current_library);
  // Cancelling gives nothing, even though the current library may still be selected in the list.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Selected();
}

}  // namespace kest::fusion::sqlite
