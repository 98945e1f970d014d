// The colours CopyBits expects around it, in their least form until the views
// land: black on white.
#pragma once

void SetBlackOnWhite();
