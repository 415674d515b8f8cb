/*
 * Changes the list view and combo box models and tells their view. A change to the list is stored
 * first, then sorted in if the list is sorted, and announced last, so the view reads a finished
 * order. The sort and selection setters stay silent when nothing changes.
 */
#include "ui/form_controls.h"

#include <algorithm>
#include <utility>

#include "base/text.h"

namespace kest::ui {

int ListView::Find(const std::string& text) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (EqualsNoCase(items_[i].text, text)) return static_cast<int>(i + 1);
  }
  return 0;
}

void ListView::SetItems(std::vector<Item> items) {
  items_ = std::move(items);
  if (sorted_) Sort();
  Notify();
}

void ListView::SetAllSelected(bool v) {
  SetSelection(std::vector<bool>(items_.size(), v));
}

void ListView::SetSelection(const std::vector<bool>& selected) {
  bool changed = false;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    // Flags match items by position, so they must follow the current order, which a sort can
    // change.
    const bool v = i < selected.size() && selected[i];
    changed = changed || items_[i].selected != v;
    items_[i].selected = v;
  }
  if (changed) Notify();
}

int ListView::SelectedCount() const {
  return static_cast<int>(
      std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.selected; }));
}

void ListView::SetSorted(bool v) {
  if (sorted_ == v) return;
  sorted_ = v;
  if (sorted_) Sort();
  Notify();
}

bool ListView::SetSortKey(int key) {
  // A list without headers still accepts key 0, the item's own text.
  const int columns = std::max<int>(1, static_cast<int>(columns_.size()));
  if (key < 0 || key >= columns) return false;
  if (sort_key_ == key) return true;
  sort_key_ = key;
  if (sorted_) Sort();
  Notify();
  return true;
}

void ListView::SetSortOrder(int order) {
  order = order == kDescending ? kDescending : kAscending;
  if (sort_order_ == order) return;
  sort_order_ = order;
  if (sorted_) Sort();
  Notify();
}

void ListView::Sort() {
  const auto key_of = [this](const Item& item) -> std::string {
    if (sort_key_ == 0) return UCase(item.text);
    const auto sub = static_cast<std::size_t>(sort_key_ - 1);
    // Key 2 reads sub_items[1]; a missing sub-item counts as empty text and comes first in
    // ascending order.
    return sub < item.sub_items.size() ? UCase(item.sub_items[sub]) : std::string();
  };
  std::stable_sort(items_.begin(), items_.end(), [&](const Item& a, const Item& b) {
    // Swapping the operands, not negating the result, keeps equal items in order when descending
    // too.
    return sort_order_ == kDescending ? key_of(b) < key_of(a) : key_of(a) < key_of(b);
  });
}

void ComboBox::SetListIndex(int index) {
  if (index < -1 || index >= Count()) return;
  if (index == list_index_) return;
  list_index_ = index;
  Notify();
  // Runs last, so the handler already reads the new index.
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
