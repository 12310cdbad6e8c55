// The limit for the already-built short cut: a console program that prints one line.
#include <cstdio>

int wmain() {
    std::puts("progress 1 Already built");
    return 0;
}
