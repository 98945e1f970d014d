#pragma once
// Built above by design.
int HighService();
