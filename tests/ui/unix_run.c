/* Winelib bridge for the window tests: runs one Linux program (xdotool, import) with the
 * arguments given, waits for it and exits with its exit code. Wine starts a Linux binary named
 * in CreateProcess without waiting or reporting its code, so the tests come through here. */
#include <windows.h>

#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>

extern char **environ;

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: unixrun PROGRAM [ARGUMENT...]\n");
        return 127;
    }
    pid_t child;
    if (posix_spawnp(&child, argv[1], NULL, NULL, argv + 1, environ) != 0) return 127;
    int status = 0;
    if (waitpid(child, &status, 0) < 0) return 127;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
