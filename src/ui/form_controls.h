#pragma once
// Control models: what the logic reads and writes of a window's controls, in plain C++.
// A view subscribes to a control and mirrors it; setting a value from code runs no handler.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kest::ui {

// RGB as the window system packs it: red in the low byte.
constexpr std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
         (static_cast<std::uint32_t>(b) << 16);
}

class Control {
 public:
  Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control() = default;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { Set(enabled_, v); }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { Set(visible_, v); }
  const std::string& ToolTipText() const { return tool_tip_; }
  void SetToolTipText(std::string v) { Set(tool_tip_, std::move(v)); }

  // Geometry in twips, as the window was designed; views convert for the screen.
  struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
  };
  const Rect& Geometry() const { return geometry_; }
  void SetGeometry(int left, int top, int width, int height) {
    geometry_ = {left, top, width, height};
    Notify();
  }

  // Asks the view to give the control (a window: raise and activate it) the input focus.
  void SetFocus() {
    focus_requests_++;
    Notify();
  }
  int FocusRequests() const { return focus_requests_; }

  // One observer per control: its view.
  void OnChanged(std::function<void()> observer) { observer_ = std::move(observer); }

 protected:
  template <typename T>
  void Set(T& field, T value) {
    if (field == value) return;
    field = std::move(value);
    Notify();
  }
  void Notify() {
    if (observer_) observer_();
  }

 private:
  bool enabled_ = true;
  bool visible_ = true;
  std::string tool_tip_;
  Rect geometry_;
  int focus_requests_ = 0;
  std::function<void()> observer_;
};

class Label : public Control {
 public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string v) { Set(caption_, std::move(v)); }
  std::uint32_t ForeColor() const { return fore_color_; }
  void SetForeColor(std::uint32_t v) { Set(fore_color_, v); }
  std::uint32_t BackColor() const { return back_color_; }
  void SetBackColor(std::uint32_t v) { Set(back_color_, v); }

 private:
  std::string caption_;
  std::uint32_t fore_color_ = Rgb(0, 0, 0);
  std::uint32_t back_color_ = Rgb(240, 240, 240);
};

// Command buttons and frames carry a caption too.
class CommandButton : public Label {};
class Frame : public Label {};

class CheckBox : public Label {
 public:
  // 0 unticked, 1 ticked (2 greyed).
  int Value() const { return value_; }
  void SetValue(int v) { Set(value_, v); }
  bool Ticked() const { return value_ == 1; }

 private:
  int value_ = 0;
};

class TextBox : public Control {
 public:
  const std::string& Text() const { return text_; }
  void SetText(std::string v) {
    if (max_length_ > 0 && v.size() > static_cast<std::size_t>(max_length_)) v.resize(max_length_);
    Set(text_, std::move(v));
  }
  int MaxLength() const { return max_length_; }
  void SetMaxLength(int v) { Set(max_length_, v); }

 private:
  std::string text_;
  int max_length_ = 0;  // 0: no limit
};

class MenuItem : public Control {
 public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string v) { Set(caption_, std::move(v)); }
  bool Checked() const { return checked_; }
  void SetChecked(bool v) { Set(checked_, v); }
  const std::string& Shortcut() const { return shortcut_; }
  void SetShortcut(std::string v) { Set(shortcut_, std::move(v)); }

 private:
  std::string caption_;
  bool checked_ = false;
  std::string shortcut_;
};

// An indexed array of menu entries (index 0 to Count() - 1) that code can grow and shrink.
class MenuArray : public Control {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  MenuItem& Item(int index) { return *items_.at(static_cast<std::size_t>(index)); }
  const MenuItem& Item(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
  MenuItem& Add(std::string caption) {
    items_.push_back(std::make_unique<MenuItem>());
    items_.back()->SetCaption(std::move(caption));
    Notify();
    return *items_.back();
  }
  void Clear() {
    items_.clear();
    Notify();
  }
  // Removes the entries from `index` on (the designed entries before it stay).
  void RemoveFrom(int index) {
    if (index < 0 || index >= Count()) return;
    items_.erase(items_.begin() + index, items_.end());
    Notify();
  }

 private:
  std::vector<std::unique_ptr<MenuItem>> items_;
};

// An indexed array of check boxes (index 0 to Count() - 1) that code fills and empties; every
// box it adds takes the look of the array's design box (size and colours).
class CheckBoxArray : public Control {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  CheckBox& Item(int index) { return *items_.at(static_cast<std::size_t>(index)); }
  const CheckBox& Item(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
  CheckBox& Design() { return design_; }
  CheckBox& Add() {
    auto box = std::make_unique<CheckBox>();
    const Rect& g = design_.Geometry();
    box->SetGeometry(g.left, g.top, g.width, g.height);
    box->SetForeColor(design_.ForeColor());
    box->SetBackColor(design_.BackColor());
    items_.push_back(std::move(box));
    Notify();
    return *items_.back();
  }
  void Clear() {
    items_.clear();
    Notify();
  }

 private:
  CheckBox design_;
  std::vector<std::unique_ptr<CheckBox>> items_;
};

// A status bar of text panels, each with its tooltip. Panels count from 1.
class StatusBar : public Control {
 public:
  struct Panel {
    std::string text;
    std::string tool_tip;
  };
  int Count() const { return static_cast<int>(panels_.size()); }
  const Panel& At(int index) const { return panels_.at(static_cast<std::size_t>(index - 1)); }
  void AddPanel(std::string tool_tip) {
    panels_.push_back({"", std::move(tool_tip)});
    Notify();
  }
  void SetText(int index, std::string text) {
    Set(panels_.at(static_cast<std::size_t>(index - 1)).text, std::move(text));
  }

 private:
  std::vector<Panel> panels_;
};

// A list view in report style. Items count from 1, as the window system's do. By default each
// item carries a check box and one item at a time can be selected.
class ListView : public Control {
 public:
  struct Item {
    std::string text;
    std::vector<std::string> sub_items = {};
    bool checked = false;
    bool selected = false;
  };

  // A column header; width in twips.
  struct Column {
    std::string text;
    int width = 0;
  };

  // Sort orders.
  static constexpr int kAscending = 0;
  static constexpr int kDescending = 1;

  int Count() const { return static_cast<int>(items_.size()); }
  const Item& At(int index) const { return items_.at(static_cast<std::size_t>(index - 1)); }
  const std::vector<Column>& ColumnHeaders() const { return columns_; }
  void AddColumnHeader(std::string text, int width) {
    columns_.push_back({std::move(text), width});
    Notify();
  }
  void ClearColumnHeaders() {
    columns_.clear();
    Notify();
  }
  // Changes go through these so the view hears of them. While the list is sorted an added item
  // takes its place in the order.
  void Add(Item item) {
    items_.push_back(std::move(item));
    if (sorted_) Sort();
    Notify();
  }
  void Clear() {
    items_.clear();
    Notify();
  }
  // Replaces every item at once: the view hears of it once, however many items there are.
  void SetItems(std::vector<Item> items);
  void SetChecked(int index, bool v) {
    Set(items_.at(static_cast<std::size_t>(index - 1)).checked, v);
  }
  void SetSelected(int index, bool v) {
    Set(items_.at(static_cast<std::size_t>(index - 1)).selected, v);
  }
  // Selects or de-selects every item; the view hears of it once.
  void SetAllSelected(bool v);
  // The selection as the view shows it, one flag per item in order (missing flags count as
  // not selected); the view hears of it once, and not at all when nothing changed.
  void SetSelection(const std::vector<bool>& selected);
  void SetText(int index, std::string v) {
    Set(items_.at(static_cast<std::size_t>(index - 1)).text, std::move(v));
  }
  void SetSubItems(int index, std::vector<std::string> v) {
    Set(items_.at(static_cast<std::size_t>(index - 1)).sub_items, std::move(v));
  }
  // 1-based index of the item with this text (compared without regard to case), 0 if none.
  int Find(const std::string& text) const;
  std::vector<Item>& MutableItems() { return items_; }
  void ItemsChanged() { Notify(); }
  int SelectedCount() const;

  bool CheckBoxes() const { return check_boxes_; }
  void SetCheckBoxes(bool v) { Set(check_boxes_, v); }
  bool MultiSelect() const { return multi_select_; }
  void SetMultiSelect(bool v) { Set(multi_select_, v); }

  // Sorting compares the texts of the sort key's column (0 the item's own text, n its n-th
  // sub-item) without regard to case, as text: "10" comes before "9". Items that compare equal
  // keep their order.
  bool Sorted() const { return sorted_; }
  void SetSorted(bool v);
  int SortKey() const { return sort_key_; }
  // False, and nothing changes, for a key that names no column of the list.
  bool SetSortKey(int key);
  int SortOrder() const { return sort_order_; }
  void SetSortOrder(int order);

  // The item at (x, y), in twips within the list (1-based; 0 where there is none). The view
  // answers; without one there is never an item.
  int HitTest(float x, float y) const { return hit_test_ ? hit_test_(x, y) : 0; }
  void OnHitTest(std::function<int(float, float)> hit_test) { hit_test_ = std::move(hit_test); }

 private:
  void Sort();

  std::vector<Item> items_;
  std::vector<Column> columns_;
  bool check_boxes_ = true;
  bool multi_select_ = false;
  bool sorted_ = false;
  int sort_key_ = 0;
  int sort_order_ = kAscending;
  std::function<int(float, float)> hit_test_;
};

// A drop-down list; setting Text selects the entry of that name.
class ComboBox : public Control {
 public:
  int Count() const { return static_cast<int>(entries_.size()); }
  const std::string& Entry(int index) const { return entries_.at(static_cast<std::size_t>(index)); }
  void AddItem(std::string entry) {
    entries_.push_back(std::move(entry));
    Notify();
  }
  void Clear() {
    entries_.clear();
    list_index_ = -1;
    Notify();
  }
  // -1 when nothing is selected.
  int ListIndex() const { return list_index_; }
  std::string Text() const { return list_index_ < 0 ? std::string() : entries_[list_index_]; }
  // Selects the entry; when that changes the selection, the click handler runs.
  void SetListIndex(int index);
  // Selects the entry of that name (a name not in the list leaves the selection unchanged).
  void SetText(const std::string& text);
  void OnClick(std::function<void()> handler) { on_click_ = std::move(handler); }

 private:
  std::vector<std::string> entries_;
  int list_index_ = -1;
  std::function<void()> on_click_;
};

// A tree view with check boxes, flat as the system uses it.
class TreeView : public Control {
 public:
  struct Node {
    std::string text;
    bool checked = false;
  };
  int Count() const { return static_cast<int>(nodes_.size()); }
  // Nodes count from 1.
  const Node& At(int index) const { return nodes_.at(static_cast<std::size_t>(index - 1)); }
  void Add(std::string text, bool checked = false) {
    nodes_.push_back({std::move(text), checked});
    Notify();
  }
  void Clear() {
    nodes_.clear();
    Notify();
  }
  void SetChecked(int index, bool v) {
    Set(nodes_.at(static_cast<std::size_t>(index - 1)).checked, v);
  }

 private:
  std::vector<Node> nodes_;
};

class ProgressBar : public Control {
 public:
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Value() const { return value_; }
  void SetMin(int v) { Set(min_, v); }
  void SetMax(int v) { Set(max_, v); }
  void SetValue(int v) { Set(value_, v); }

 private:
  int min_ = 0, max_ = 100, value_ = 0;
};

// A timer's settings; the form model's tick handler is driven by the view or by tests.
class Timer : public Control {
 public:
  int Interval() const { return interval_ms_; }
  void SetInterval(int ms) { Set(interval_ms_, ms); }

 private:
  int interval_ms_ = 1000;
};

// A tab strip: tabs count from 1.
class TabStrip : public Control {
 public:
  int Count() const { return static_cast<int>(captions_.size()); }
  const std::string& Caption(int index) const {
    return captions_.at(static_cast<std::size_t>(index - 1));
  }
  const std::string& TabToolTip(int index) const {
    return tool_tips_.at(static_cast<std::size_t>(index - 1));
  }
  void AddTab(std::string caption, std::string tool_tip = "") {
    captions_.push_back(std::move(caption));
    tool_tips_.push_back(std::move(tool_tip));
    Notify();
  }
  int SelectedIndex() const { return selected_; }
  void SetSelectedIndex(int v) { Set(selected_, v); }

 private:
  std::vector<std::string> captions_;
  std::vector<std::string> tool_tips_;
  int selected_ = 1;
};

// What every window's form model has: caption, visibility, geometry, loaded state.
class Form : public Label {
 public:
  bool Loaded() const { return loaded_; }
  void SetLoaded(bool v) { Set(loaded_, v); }
  // 0 normal, 1 minimised, 2 maximised.
  int WindowState() const { return window_state_; }
  void SetWindowState(int v) { Set(window_state_, v); }
  // Pops a menu up at the pointer. The view shows it; without a view nothing appears.
  void PopupMenu(MenuItem& menu) {
    if (popup_) popup_(menu);
  }
  void OnPopupMenu(std::function<void(MenuItem&)> handler) { popup_ = std::move(handler); }

  // Shows the window modally: returns once the window is hidden again. The view shows it, so
  // that it is modal from its first appearance. Without a view (tests) it returns at once and
  // the window stays shown.
  void ShowModal() {
    if (modal_runner_) {
      modal_runner_();
    } else {
      SetVisible(true);
    }
  }
  void OnShowModal(std::function<void()> runner) { modal_runner_ = std::move(runner); }

 private:
  bool loaded_ = false;
  int window_state_ = 0;
  std::function<void(MenuItem&)> popup_;
  std::function<void()> modal_runner_;
};

}  // namespace kest::ui
