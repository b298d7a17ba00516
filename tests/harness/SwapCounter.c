/* Preloaded into every viewer the end-to-end tests start: counts swapped frames and,
 * after every swap, writes the count, the bytes the C heap holds in use (the
 * allocator's own figure, which a small leak moves at once, while resident memory
 * may not: freed start-up memory takes it in for a long time) and the swap interval
 * the viewer asked for (-1 if none) to the file named by TELLUVANE_SWAP_COUNT_FILE.
 * The driver is handed an interval of 0 whatever the viewer asks, so that the tests
 * draw as fast as it can, unless TELLUVANE_SWAP_INTERVAL_AS_ASKED is 1: then it gets
 * the viewer's own, for a test of what vsync does. A viewer that crashes leaves its stack on standard error,
 * so a crash seen once in a test run can still be told apart: ours or the driver's. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct GLFWwindow GLFWwindow;

static int intervalAsked = -1;

void glfwSwapInterval(int interval) {
    static void (*real)(int) = NULL;
    if (real == NULL) {
        real = (void (*)(int))dlsym(RTLD_NEXT, "glfwSwapInterval");
    }
    intervalAsked = interval;
    const char* asAsked = getenv("TELLUVANE_SWAP_INTERVAL_AS_ASKED");
    real(asAsked != NULL && strcmp(asAsked, "1") == 0 ? interval : 0);
}

void glfwSwapBuffers(GLFWwindow* window) {
    static void (*real)(GLFWwindow*) = NULL;
    static long frames = 0;
    static int fd = -2;
    if (real == NULL) {
        real = (void (*)(GLFWwindow*))dlsym(RTLD_NEXT, "glfwSwapBuffers");
    }
    real(window);
    ++frames;
    if (fd == -2) {
        const char* path = getenv("TELLUVANE_SWAP_COUNT_FILE");
        fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    }
    if (fd >= 0) {
        const struct mallinfo2 heap = mallinfo2();
        char text[64];
        /* Fixed widths: each write covers the whole of the last one. */
        const int n = snprintf(text, sizeof text, "%12ld %20zu %4d\n", frames, heap.uordblks + heap.hblkhd,
                               intervalAsked);
        if (pwrite(fd, text, (size_t)n, 0) < 0) {
            fd = -1;
        }
    }
}

static void reportCrash(int signal) {
    static const char heading[] = "Fatal signal in the viewer; its stack:\n";
    void* frames[64];
    const int count = backtrace(frames, 64);
    if (write(STDERR_FILENO, heading, sizeof heading - 1) >= 0) {
        backtrace_symbols_fd(frames, count, STDERR_FILENO);
    }
    /* The handler was installed with SA_RESETHAND: the signal now ends the process
     * with its usual status. */
    raise(signal);
}

/* Only where nothing else handles them: a sanitizer's own report comes first. */
__attribute__((constructor)) static void installCrashReport(void) {
    const int signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
    for (size_t i = 0; i < sizeof signals / sizeof signals[0]; ++i) {
        struct sigaction current;
        if (sigaction(signals[i], NULL, &current) != 0 || current.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction report;
        memset(&report, 0, sizeof report);
        report.sa_handler = reportCrash;
        report.sa_flags = (int)SA_RESETHAND | SA_NODEFER;
        sigemptyset(&report.sa_mask);
        sigaction(signals[i], &report, NULL);
    }
}
