// Making a text's style-runs record, in its least form until the text code lands.
#pragma once

struct TextStyleRuns;

// A zeroed record with both last indices -1 and no arrays; null when memory runs out.
void NewTextStyleRuns(TextStyleRuns** runs);
