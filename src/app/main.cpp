#include <windows.h>
int tmp_probe();
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return tmp_probe() == 2 ? 0 : 1; }
