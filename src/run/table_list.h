#pragma once
// The table list's query: the tables of the current library that carry a queue trigger; the
// single column of the main window's lists.

#include <cstdint>
#include <string>

namespace kest {
namespace ui {
class ListView;
}

// The width of the single column of a list of the main window: nearly the whole list.
int ListColumnWidth(const ui::ListView& list);
// The list's single column, with this header in place of any it had.
void ResetListColumn(ui::ListView& list, const char* header);

// The trigger query for the library's engine; `with_zr_dictionary` adds the validation tables
// of ZR_DOCSTABLE (not asked on Oracle).
std::string TableTriggerQuery(std::int32_t engine, bool with_zr_dictionary);

}  // namespace kest
