// What a GUI-subsystem program pays under Wine when it imports nothing but kernel32 (no C runtime,
// no shell32 and the user32 it brings): it splits its own command line by the rules
// CommandLineToArgvW follows and prints one line. Set beside the CommandLineToArgvW floor, it shows
// what loading shell32 costs a program that only needs its arguments.
#include <windows.h>

namespace {

// The words of the command line into `words`, each ended by a NUL; how many there are. The first
// word, the program, ends at the next blank unless quoted; the others follow the backslash and
// quote rules: 2n backslashes and a quote give n backslashes and open or close quoting, 2n + 1
// give n and a literal quote, and two quotes inside quoting give one.
int SplitCommandLine(const wchar_t* line, wchar_t* words) {
    int count = 0;
    const wchar_t* at = line;
    if (*at == L'"') {
        for (++at; *at && *at != L'"'; ++at)
            *words++ = *at;
        if (*at) ++at;
    } else {
        for (; *at && *at != L' ' && *at != L'\t'; ++at)
            *words++ = *at;
    }
    *words++ = L'\0';
    ++count;
    for (;;) {
        while (*at == L' ' || *at == L'\t')
            ++at;
        if (!*at) return count;
        bool quoted = false;
        while (*at && (quoted || (*at != L' ' && *at != L'\t'))) {
            int backslashes = 0;
            while (*at == L'\\') {
                ++backslashes;
                ++at;
            }
            if (*at == L'"') {
                for (int i = 0; i < backslashes / 2; ++i)
                    *words++ = L'\\';
                if (backslashes % 2) {
                    *words++ = L'"';
                } else if (quoted && at[1] == L'"') {
                    *words++ = L'"';
                    ++at;
                } else {
                    quoted = !quoted;
                }
                ++at;
            } else {
                for (int i = 0; i < backslashes; ++i)
                    *words++ = L'\\';
                if (*at && (quoted || (*at != L' ' && *at != L'\t'))) *words++ = *at++;
            }
        }
        *words++ = L'\0';
        ++count;
    }
}

} // namespace

// The entry point itself: there is no C runtime to start.
extern "C" void Start() {
    const wchar_t* line = GetCommandLineW();
    SIZE_T length = 0;
    while (line[length])
        ++length;
    auto* words = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, (length + 2) * 2 * sizeof(wchar_t)));
    int count = words ? SplitCommandLine(line, words) : 0;
    static const char text[] = "progress 1 Already built\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, sizeof text - 1, &written, nullptr);
    ExitProcess(count > 0 ? 0 : 1);
}
