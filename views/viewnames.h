// Named views for the view-parameter dialogs:
// the named view being edited and the rule that keeps named views' names unique.
#pragma once

#include <cstdint>

#include "model/namedviewitems.h"

struct ViewListHeader;

// The item of a views list whose parameters the view-parameter dialogs edit; none for
// the current window's own view.
extern std::uint8_t* gEditedNamedView;

// Cuts the name (48 bytes) to 47 characters; when another view of the list than except
// has that name, tells the user (alert 2000) and answers 0; else 1.
std::int16_t CheckViewNameUnique(const ViewListHeader* list, char* name, std::int16_t except);
