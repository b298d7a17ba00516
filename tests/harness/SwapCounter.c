/* Preloaded into every viewer the end-to-end tests start: counts swapped frames and,
 * after every swap, writes the count and the bytes the C heap holds in use (the
 * allocator's own figure, which a small leak moves at once, while resident memory
 * may not: freed start-up memory takes it in for a long time) to the file named by
 * TELLUVANE_SWAP_COUNT_FILE. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

typedef struct GLFWwindow GLFWwindow;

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
        const int n = snprintf(text, sizeof text, "%12ld %20zu\n", frames, heap.uordblks + heap.hblkhd);
        if (pwrite(fd, text, (size_t)n, 0) < 0) {
            fd = -1;
        }
    }
}
