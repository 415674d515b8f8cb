#include "ui/form_controls.h"

#include "core/text.h"

namespace kest::ui {

int ListView::Find(const std::string& text) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (EqualsNoCase(items_[i].text, text)) return static_cast<int>(i + 1);
  }
  return 0;
}

void ComboBox::SetListIndex(int index) {
  if (index < -1 || index >= Count()) return;
  if (index == list_index_) return;
  list_index_ = index;
  Notify();
  if (on_click_) on_click_();
}

void ComboBox::SetText(const std::string& text) {
  for (int i = 0; i < Count(); ++i) {
    if (entries_[static_cast<std::size_t>(i)] == text) {
      SetListIndex(i);
      return;
    }
  }
}

}  // namespace kest::ui
