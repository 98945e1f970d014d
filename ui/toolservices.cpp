/*
 * Defines the callback table through which interface code reaches the dispatcher.
 */
#include "ui/toolservices.h"

UpwardInterface<ToolServices> gToolServices("ToolServices");
