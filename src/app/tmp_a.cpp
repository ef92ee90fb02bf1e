// Returns the constant 1, with no input or side effect.
int tmp_a() { return 1; }
