/* Preloaded into every viewer the end-to-end tests start: counts swapped frames
 * and writes the count to the file named by TELLUVANE_SWAP_COUNT_FILE after every
 * swap. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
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
        char text[32];
        const int n = snprintf(text, sizeof text, "%ld\n", frames);
        if (pwrite(fd, text, (size_t)n, 0) < 0) {
            fd = -1;
        }
    }
}
