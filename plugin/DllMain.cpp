// Load and unload of QimTra.dll. The runtime constructs the library's static
// objects, the process-wide lock (a critical section) among them, when the
// process attaches, just before this function runs, and destroys them after it
// returns from the detach: the lock lives exactly as long as the library.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    // Nothing else happens at load; the handles stay empty until PElectro.
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(instance);
    return TRUE;
}
