// Returns 1 on each call and touches no state.
int tmp_w() { return 1; }
