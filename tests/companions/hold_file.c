/* hold_file PATH: opens PATH for writing without sharing it, creates
 * "PATH.held" to say so, and keeps the file open until "PATH.held" is
 * removed. A second process holding a file, for the scanner's sharing test
 * (only Windows has share modes). */
#include <stdio.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        fputs("usage: hold_file PATH\n", stderr);
        return 2;
    }
    HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "hold_file: cannot open (error %lu)\n", GetLastError());
        return 1;
    }
    wchar_t marker[4200];
    _snwprintf(marker, sizeof marker / sizeof marker[0], L"%ls.held", argv[1]);
    marker[sizeof marker / sizeof marker[0] - 1] = 0;
    HANDLE made = CreateFileW(marker, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (made == INVALID_HANDLE_VALUE) {
        return 1;
    }
    CloseHandle(made);
    while (GetFileAttributesW(marker) != INVALID_FILE_ATTRIBUTES) {
        Sleep(50);
    }
    CloseHandle(file);
    return 0;
}
