// The conversions check's own case: a plain conversion its list names, and one it does not.
int Bounded(double v) { return static_cast<int>(v * 0.5); }
int Unlisted(double v) { return static_cast<int>(v); }
