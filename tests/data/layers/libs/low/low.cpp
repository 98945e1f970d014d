#include "low/service.h"

// Declared here, not included: only the libraries show that it comes from above.
int HighHelper();

int LowValue() { return HighHelper() + HighService(); }
