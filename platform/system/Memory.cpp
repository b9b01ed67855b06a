/*
 * Hands freed heap memory back to the host through malloc_trim.
 */
#include "platform/system/Memory.h"

#include <malloc.h>

void ReleaseFreeMemory() { malloc_trim(0); }
