// Windows: the load notification hands over the module handle, through which the editor finds
// its images among the DLL's resources. The exports are named in brakvane.def, which CMake
// writes from src/Identity.h's kVst2Entries.
#include <windows.h>

#include "MyVstMain.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    hInstance = module;
    return TRUE;
}
