// Loaded into a process by LD_PRELOAD: the first time the process makes one of its save's
// temporary files durable, the file named by TALLYROW_SWAP_IN is renamed over it, as another
// program sharing the folder could do between the write and the rename.

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int fsync(int descriptor)
{
    static bool swapped = false;
    const char *swap_in = std::getenv("TALLYROW_SWAP_IN");
    char link[64];
    char path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (swap_in && !swapped && length > 4) {
        path[length] = '\0';
        if (std::strstr(path, "/~syncthing~") && std::strcmp(path + length - 4, ".tmp") == 0) {
            swapped = true;
            std::rename(swap_in, path);
        }
    }
    using Fsync = int (*)(int);
    static const auto next = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return next(descriptor);
}
