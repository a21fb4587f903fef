/* Loaded into a process with LD_PRELOAD, writes, as the process ends, its
 * peak resident memory to standard error as "peak-memory PID KB". The
 * scanner's benchmark loads it into vorn-detect and its workers, to tell the
 * scanner's own peak from its workers'. */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

__attribute__((destructor)) static void ReportPeakMemory(void) {
    FILE* status = fopen("/proc/self/status", "r");
    if (status == NULL) {
        return;
    }
    char line[256];
    long kb = -1;
    while (fgets(line, sizeof line, status) != NULL) {
        if (sscanf(line, "VmHWM: %ld kB", &kb) == 1) {
            break;
        }
    }
    fclose(status);
    if (kb >= 0) {
        fprintf(stderr, "peak-memory %ld %ld\n", (long)getpid(), kb);
    }
}
