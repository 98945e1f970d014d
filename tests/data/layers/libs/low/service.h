#pragma once
// Declared low, built high: the libraries break the layers as much as an include would.
int HighService();
