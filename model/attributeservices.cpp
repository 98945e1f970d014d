/*
 * Defines the one global through which model code reaches these services.
 */
#include "model/attributeservices.h"

UpwardInterface<ObjectAttributeServices> gObjectAttributeServices("ObjectAttributeServices");
