#include "queue/table_handlers.h"

namespace kest {

TableHandlers RealTableHandlers() {
  TableHandlers h;
  return h;
}

}  // namespace kest
