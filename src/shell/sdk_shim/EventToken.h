// The WebView2 SDK header asks for the Windows SDK's name of this header; MinGW spells it in
// lower case.
#include <eventtoken.h>
