// The queue stands below the sample: the check must name this file.
#include "sample/demo.h"
