// The DLL entry routine: it succeeds for every notification and does nothing
// else. Process-wide state comes from static initialisation and first use.
extern "C" int __stdcall DllMain(void* hInstance, unsigned long reason, void* reserved) {
    return 1;
}
