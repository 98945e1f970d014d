// TextEdit, in the least form the layer's start-up needs until it lands.
#pragma once

void TEInit();
