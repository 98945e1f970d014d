int HighHelper() { return 1; }
int HighService() { return 2; }

// Calls down, as it may: with LowValue's call up, the two files make a circle.
int LowValue();
int HighValue() { return LowValue(); }
