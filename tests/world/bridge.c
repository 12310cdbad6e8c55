/* Winelib bridge: a Windows-visible NAME.exe that runs the matching Linux tool.
 *
 * Wine can't give a Windows parent a real process for a Linux binary, so the
 * tests reach Git, Python and bsdtar through this bridge.  It translates the
 * Windows command line, current folder and environment for the Linux child,
 * copies the child's output to its own Windows standard handles and exits
 * with the child's exit code.  The Linux subtree never outlives the bridge:
 * the child gets its own process group and a parent-death signal, and a
 * guardian process kills that group as soon as the bridge is gone, however
 * it went (normal exit, TerminateProcess, job termination, SIGKILL).
 *
 * Built once with winegcc; the same .exe.so is installed under each name. */

#define _GNU_SOURCE
#include <windows.h>
#include <shellapi.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

struct Tool {
    const char* name; /* bridge file name without ".exe", lower case */
    const char* target;
};

static const struct Tool Tools[] = {
    {"git", "/usr/bin/git"},     {"python", "/usr/bin/python3"}, {"python3", "/usr/bin/python3"},
    {"tar", "/usr/bin/bsdtar"},  {"cmake", "/usr/bin/cmake"},    {"ninja", "/usr/bin/ninja"},
    {"clang++", "/usr/bin/g++"}, {"clang", "/usr/bin/gcc"},
};

/* WCHAR is 16-bit here while the C library's wide functions take 32-bit
 * wchar_t, so the few needed string helpers are our own. */
static size_t WStrLen(const WCHAR* s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

static const WCHAR* WStrChr(const WCHAR* s, WCHAR c) {
    for (; *s; ++s)
        if (*s == c) return s;
    return NULL;
}

static int WStrEq(const WCHAR* a, const WCHAR* b) {
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

static void Die(const char* message) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written;
    if (err && err != INVALID_HANDLE_VALUE) {
        WriteFile(err, "bridge: ", 8, &written, NULL);
        WriteFile(err, message, (DWORD)strlen(message), &written, NULL);
        WriteFile(err, "\n", 1, &written, NULL);
    }
    ExitProcess(127);
}

static char* Utf8(const WCHAR* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    char* out = malloc(size > 0 ? size : 1);
    if (!out) Die("out of memory");
    if (size <= 0)
        out[0] = 0;
    else
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out, size, NULL, NULL);
    return out;
}

static char* Concat(const char* a, const char* b) {
    size_t la = strlen(a), lb = strlen(b);
    char* out = malloc(la + lb + 1);
    if (!out) Die("out of memory");
    memcpy(out, a, la);
    memcpy(out + la, b, lb + 1);
    return out;
}

static int IsDriveAbsolute(const WCHAR* s) {
    return ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')) && s[1] == ':' &&
           (s[2] == '\\' || s[2] == '/');
}

/* Wine answers with paths through dosdevices/ for some folders and drive_c/
 * for others; resolve links so that the same folder always reads the same.
 * The missing tail of a path that doesn't exist yet is kept as written. */
static char* Canonical(char* path) {
    char* resolved = realpath(path, NULL);
    if (resolved) {
        free(path);
        return resolved;
    }
    char* slash = strrchr(path, '/');
    if (!slash || slash == path) return path;
    *slash = 0;
    char* parent = Canonical(Concat(path, ""));
    *slash = '/';
    char* joined = Concat(parent, slash);
    free(parent);
    free(path);
    return joined;
}

/* Unix path for an absolute Windows path.  Wine only maps paths whose parent
 * exists, so for deeper missing paths map the drive root and append the rest. */
static char* UnixPath(const WCHAR* path) {
    char* mapped = wine_get_unix_file_name(path);
    if (mapped) {
        char* copy = Concat(mapped, "");
        HeapFree(GetProcessHeap(), 0, mapped);
        return Canonical(copy);
    }
    WCHAR root[4] = {path[0], ':', '\\', 0};
    char* base = wine_get_unix_file_name(root);
    if (!base) return NULL;
    char* rest = Utf8(path + 3);
    for (char* c = rest; *c; ++c)
        if (*c == '\\') *c = '/';
    size_t lb = strlen(base);
    char* joined = Concat(base, (lb && base[lb - 1] == '/') ? "" : "/");
    char* full = Concat(joined, rest);
    HeapFree(GetProcessHeap(), 0, base);
    free(joined);
    free(rest);
    return Canonical(full);
}

/* A relative Windows path such as tools\build.py: backslashes and nothing
 * that suggests code or prose (Python's -c text has backslash escapes too). */
static int IsRelativeWindowsPath(const WCHAR* s) {
    if (!WStrChr(s, '\\') || s[0] == '-' || (s[0] == '\\' && s[1] == '\\')) return 0;
    for (const WCHAR* c = s; *c; ++c)
        if (*c == ' ' || *c == '\t' || *c == '"' || *c == '\'' || *c == '(' || *c == ')' || *c == ';' ||
            *c == '\n' || *c == '\r' || *c == '=' || *c == '%' || *c == '{' || *c == '$')
            return 0;
    return 1;
}

static char* TranslateArgument(const WCHAR* arg) {
    if (IsDriveAbsolute(arg)) {
        char* mapped = UnixPath(arg);
        if (mapped) return mapped;
    }
    char* out = Utf8(arg);
    if (IsRelativeWindowsPath(arg))
        for (char* c = out; *c; ++c)
            if (*c == '\\') *c = '/';
    return out;
}

/* Windows PATH list to a ':' list of Unix folders, for scripts that check which
 * tools a Windows parent would find. */
static char* TranslatePathList(const WCHAR* list) {
    char* out = Concat("", "");
    const WCHAR* p = list;
    while (*p) {
        const WCHAR* end = WStrChr(p, ';');
        size_t len = end ? (size_t)(end - p) : WStrLen(p);
        if (len) {
            WCHAR* piece = malloc((len + 1) * sizeof(WCHAR));
            memcpy(piece, p, len * sizeof(WCHAR));
            piece[len] = 0;
            char* mapped = IsDriveAbsolute(piece) ? UnixPath(piece) : NULL;
            if (mapped) {
                size_t lu = strlen(mapped);
                while (lu > 1 && mapped[lu - 1] == '/')
                    mapped[--lu] = 0;
                char* with = Concat(out, *out ? ":" : "");
                free(out);
                out = Concat(with, mapped);
                free(with);
                free(mapped);
            }
            free(piece);
        }
        if (!end) break;
        p = end + 1;
    }
    return out;
}

/* Variables Wine sets for its own processes; a Linux child must not see them. */
static int IsWineInternal(const char* name, size_t len) {
    static const char* names[] = {"WINEDATADIR",  "WINEHOMEDIR",    "WINECONFIGDIR", "WINELOADER",
                                  "WINEUSERNAME", "WINEUSERLOCALE", "WINEBUILDDIR",  NULL};
    for (int i = 0; names[i]; ++i)
        if (strlen(names[i]) == len && !strncmp(names[i], name, len)) return 1;
    return len > 10 && !strncmp(name, "WINEDLLDIR", 10);
}

struct Env {
    char** items;
    size_t count, capacity;
};

static void EnvSet(struct Env* env, const char* name, const char* value) {
    size_t ln = strlen(name);
    char* entry = malloc(ln + strlen(value) + 2);
    sprintf(entry, "%s=%s", name, value);
    for (size_t i = 0; i < env->count; ++i)
        if (!strncmp(env->items[i], name, ln) && env->items[i][ln] == '=') {
            env->items[i] = entry;
            return;
        }
    if (env->count + 2 > env->capacity) {
        env->capacity = env->capacity * 2 + 16;
        env->items = realloc(env->items, env->capacity * sizeof(char*));
    }
    env->items[env->count++] = entry;
    env->items[env->count] = NULL;
}

static int EnvHas(const struct Env* env, const char* name) {
    size_t ln = strlen(name);
    for (size_t i = 0; i < env->count; ++i)
        if (!strncmp(env->items[i], name, ln) && env->items[i][ln] == '=') return 1;
    return 0;
}

/* The Windows environment is authoritative (a Windows parent may have set or
 * removed variables); Wine keeps PATH, HOME and TMPDIR to the Unix side. */
static char** BuildEnvironment(void) {
    struct Env env = {0};
    WCHAR* block = GetEnvironmentStringsW();
    for (WCHAR* entry = block; *entry; entry += WStrLen(entry) + 1) {
        if (entry[0] == '=') continue;
        char* text = Utf8(entry);
        char* eq = strchr(text, '=');
        if (!eq) continue;
        size_t ln = (size_t)(eq - text);
        *eq = 0;
        if (IsWineInternal(text, ln) || !strcasecmp(text, "PATH")) continue;
        if (!strcasecmp(text, "TEMP") || !strcasecmp(text, "TMP")) {
            const WCHAR* wvalue = WStrChr(entry, '=') + 1;
            char* mapped = IsDriveAbsolute(wvalue) ? UnixPath(wvalue) : NULL;
            if (mapped) EnvSet(&env, text, mapped);
            continue;
        }
        EnvSet(&env, text, eq + 1);
    }
    FreeEnvironmentStringsW(block);

    const char* keep[] = {"HOME", "TMPDIR", "USER", "LOGNAME", "SHELL", NULL};
    for (int i = 0; keep[i]; ++i) {
        const char* value = getenv(keep[i]);
        if (value && !EnvHas(&env, keep[i])) EnvSet(&env, keep[i], value);
    }

    const char* unixPath = getenv("PATH");
    char* path = Concat("/usr/bin:/bin", unixPath && *unixPath ? ":" : "");
    EnvSet(&env, "PATH", Concat(path, unixPath ? unixPath : ""));

    WCHAR probe[1];
    DWORD size = GetEnvironmentVariableW(L"PATH", probe, 1);
    char* windowsPath = Concat("", "");
    if (size > 1) {
        WCHAR* value = malloc(size * sizeof(WCHAR));
        GetEnvironmentVariableW(L"PATH", value, size);
        windowsPath = TranslatePathList(value);
        free(value);
    }
    EnvSet(&env, "GRAVELORN_WINDOWS_PATH", windowsPath);
    if (!env.items) EnvSet(&env, "PATH", "/usr/bin:/bin");
    return env.items;
}

static const char* TargetForThisBridge(const char** ownName) {
    WCHAR module[MAX_PATH];
    DWORD n = GetModuleFileNameW(NULL, module, MAX_PATH);
    if (!n || n >= MAX_PATH) Die("can't read own file name");
    WCHAR* base = module;
    for (WCHAR* c = module; *c; ++c)
        if (*c == '\\' || *c == '/') base = c + 1;
    char* name = Utf8(base);
    for (char* c = name; *c; ++c)
        if (*c >= 'A' && *c <= 'Z') *c += 'a' - 'A';
    size_t ln = strlen(name);
    if (ln > 4 && !strcmp(name + ln - 4, ".exe")) name[ln - 4] = 0;
    if (ln > 7 && !strcmp(name + ln - 7, ".exe.so")) name[ln - 7] = 0;
    *ownName = name;
    for (size_t i = 0; i < sizeof Tools / sizeof Tools[0]; ++i)
        if (!strcmp(Tools[i].name, name)) return Tools[i].target;
    Die(Concat("no Linux tool is known for ", name));
    return NULL;
}

/* Same kernel object behind both handles?  CompareObjectHandles knows for
 * sure; without it equal handle values are the usual sign. */
static int SameObject(HANDLE a, HANDLE b) {
    if (a == b) return 1;
    typedef BOOL(WINAPI * CompareFn)(HANDLE, HANDLE);
    HMODULE kernelbase = GetModuleHandleW(L"kernelbase.dll");
    CompareFn compare = kernelbase ? (CompareFn)GetProcAddress(kernelbase, "CompareObjectHandles") : NULL;
    return compare && compare(a, b);
}

static int UsableHandle(HANDLE h) {
    return h && h != INVALID_HANDLE_VALUE;
}

static void CloseFrom(int lowest) {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, (unsigned)lowest, ~0U, 0) == 0) return;
#endif
    long max = sysconf(_SC_OPEN_MAX);
    for (int fd = lowest; fd < (max > 0 ? max : 4096); ++fd)
        close(fd);
}

static void ResetSignals(void) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, NULL);
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_DFL);
}

/* Runs in its own session so that killing the bridge's process group spares it;
 * the only thing it holds is the read end of a pipe that the bridge writes the
 * child's group into and that reaches end of data when the bridge is gone. */
static void Guardian(int watch) {
    ResetSignals();
    setsid();
    int group = 0;
    unsigned char* p = (unsigned char*)&group;
    size_t got = 0;
    for (;;) {
        ssize_t n = read(watch, p + got, got < sizeof group ? sizeof group - got : 1);
        if (n > 0) {
            if (got < sizeof group) got += (size_t)n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    if (got == sizeof group && group > 1) kill(-group, SIGKILL);
    _exit(0);
}

/* Tests that kill the setup while a tool runs hold the tool here, before it starts:
 * GRAVELORN_TEST_HOLD_TOOL names it (the bridge's name, "tar"), GRAVELORN_TEST_HOLD_INSTANT is a
 * Windows path that gets "<name> <pid>" when the hold begins, GRAVELORN_TEST_HOLD_SECONDS its
 * length (30). */
static void HoldIfAsked(const char* name) {
    char wanted[64], instant[MAX_PATH * 4], seconds[16];
    DWORD n = GetEnvironmentVariableA("GRAVELORN_TEST_HOLD_TOOL", wanted, sizeof wanted);
    if (!n || n >= sizeof wanted || strcasecmp(wanted, name) != 0) return;
    n = GetEnvironmentVariableA("GRAVELORN_TEST_HOLD_INSTANT", instant, sizeof instant);
    if (n && n < sizeof instant) {
        HANDLE file = CreateFileA(instant, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            char line[96];
            int length = snprintf(line, sizeof line, "%s %lu\n", name, (unsigned long)GetCurrentProcessId());
            DWORD written = 0;
            WriteFile(file, line, (DWORD)length, &written, NULL);
            CloseHandle(file);
        }
    }
    n = GetEnvironmentVariableA("GRAVELORN_TEST_HOLD_SECONDS", seconds, sizeof seconds);
    Sleep((n && n < sizeof seconds ? (DWORD)atoi(seconds) : 30u) * 1000u);
}

int main(void) {
    const char* name = NULL;
    const char* target = TargetForThisBridge(&name);
    HoldIfAsked(name);

    int argc = 0;
    WCHAR** wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!wargv) Die("can't split the command line");
    char** argv = calloc((size_t)argc + 2, sizeof(char*));
    argv[0] = (char*)target;
    for (int i = 1; i < argc; ++i) {
        int afterCode = i > 1 && (WStrEq(wargv[i - 1], L"-c") || WStrEq(wargv[i - 1], L"-e"));
        argv[i] = afterCode ? Utf8(wargv[i]) : TranslateArgument(wargv[i]);
    }

    WCHAR cwd[MAX_PATH * 4];
    DWORD n = GetCurrentDirectoryW(sizeof cwd / sizeof cwd[0], cwd);
    char* workdir = (n && n < sizeof cwd / sizeof cwd[0]) ? UnixPath(cwd) : NULL;

    char** envp = BuildEnvironment();

    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    int merged = UsableHandle(out) && UsableHandle(err) && SameObject(out, err);

    int outPipe[2], errPipe[2] = {-1, -1}, watch[2];
    if (pipe2(outPipe, O_CLOEXEC) || (!merged && pipe2(errPipe, O_CLOEXEC)) || pipe2(watch, O_CLOEXEC))
        Die("can't create pipes");

    pid_t guardian = fork();
    if (guardian < 0) Die("can't start the guardian");
    if (guardian == 0) {
        int fd = dup(watch[0]);
        if (fd < 0) _exit(1);
        dup2(fd, 3);
        CloseFrom(4);
        Guardian(3);
    }
    close(watch[0]);

    pid_t bridge = getpid();
    pid_t child = fork();
    if (child < 0) Die("can't start the Linux child");
    if (child == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != bridge) _exit(137);
        ResetSignals();
        int devnull = open("/dev/null", O_RDONLY);
        int o = outPipe[1], e = merged ? outPipe[1] : errPipe[1];
        /* Move the pipe ends above 2 first so that dup2 can't clobber them. */
        int o2 = fcntl(o, F_DUPFD, 10), e2 = fcntl(e, F_DUPFD, 10);
        if (devnull < 0 || o2 < 0 || e2 < 0) _exit(126);
        dup2(devnull, 0);
        dup2(o2, 1);
        dup2(e2, 2);
        CloseFrom(3);
        if (workdir && chdir(workdir) != 0) {
            dprintf(2, "bridge: can't enter %s: %s\n", workdir, strerror(errno));
            _exit(126);
        }
        execve(target, argv, envp);
        dprintf(2, "bridge: can't run %s: %s\n", target, strerror(errno));
        _exit(127);
    }
    setpgid(child, child);
    if (write(watch[1], &child, sizeof child) != (ssize_t)sizeof child) {
        /* The guardian is gone: no protection for the subtree, but still run. */
    }
    close(outPipe[1]);
    if (!merged) close(errPipe[1]);

    struct pollfd fds[2];
    HANDLE targets[2] = {out, err};
    int open_count = 0;
    fds[open_count].fd = outPipe[0];
    fds[open_count++].events = POLLIN;
    if (!merged) {
        fds[open_count].fd = errPipe[0];
        fds[open_count++].events = POLLIN;
    }
    int live = open_count;
    char buffer[65536];
    while (live > 0) {
        if (poll(fds, (nfds_t)open_count, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < open_count; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --live;
                continue;
            }
            HANDLE h = targets[i];
            if (!UsableHandle(h)) continue;
            const char* p = buffer;
            DWORD left = (DWORD)got, written = 0;
            while (left > 0 && WriteFile(h, p, left, &written, NULL) && written > 0) {
                p += written;
                left -= written;
            }
        }
    }

    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) Die("lost the Linux child");
    DWORD code = WIFEXITED(status)     ? (DWORD)WEXITSTATUS(status)
                 : WIFSIGNALED(status) ? 128u + (DWORD)WTERMSIG(status)
                                       : 1u;
    ExitProcess(code);
}
