/* The shared library's own translation unit: everything it exports comes from the
   subsystem libraries linked in whole. */
#include "quorvantis.h"
