// Returns 1 on each call, with no input and no state.
int tmp_s() {
    return 1;
}
