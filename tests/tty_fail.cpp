// The terminal-call wrappers behind tty_fail.h.
#include "tty_fail.h"

#include <errno.h>
#include <termios.h>

extern "C" {
// The linker's --wrap option binds these names to the C library's functions; C linkage keeps the
// symbols unmangled so they match.
int __real_tcgetattr(int fd, struct termios *attrs);
int __real_tcsetattr(int fd, int when, const struct termios *attrs);
int __real_ioctl(int fd, unsigned long request, void *arg);
}

namespace tty_fail {
namespace {
// Mask of Call bits shared by the three wrappers; zero forwards everything.
unsigned armed;

// With armed at 5 (kGetAttr | kIoctl), kSetAttr gives 5 & 2 == 0 and is forwarded, while kIoctl
// fails.
bool fails(Call call) {
    if ((armed & call) == 0)
        return false;
    errno = EIO;
    return true;
}
}  // namespace

Plan::Plan(unsigned calls) { armed = calls; }
// Clears the whole mask instead of restoring an earlier one, so plans do not nest.
Plan::~Plan() { armed = 0; }

}  // namespace tty_fail

extern "C" {
int __wrap_tcgetattr(int fd, struct termios *attrs) {
    return tty_fail::fails(tty_fail::kGetAttr) ? -1
                                               : __real_tcgetattr(fd, attrs);
}
int __wrap_tcsetattr(int fd, int when, const struct termios *attrs) {
    return tty_fail::fails(tty_fail::kSetAttr)
               ? -1
               : __real_tcsetattr(fd, when, attrs);
}
// The library passes one pointer argument to every ioctl it makes.
int __wrap_ioctl(int fd, unsigned long request, void *arg) {
    return tty_fail::fails(tty_fail::kIoctl) ? -1
                                             : __real_ioctl(fd, request, arg);
}
}
