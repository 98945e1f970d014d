int HighHelper() { return 1; }
int HighService() { return 2; }
