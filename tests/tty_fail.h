// Terminal-call failure injection for the test binary, beside the
// allocation seam: the binary is linked with --wrap for tcgetattr,
// tcsetattr and ioctl, so the library's calls go through the wrappers in
// tty_fail.cpp.  They forward to the C library unless a failure is armed
// for that call, which then answers -1 with errno EIO (the way a terminal
// that hung up answers).  The shipped library is built without any of this.
#ifndef CLIPARSE_TESTS_TTY_FAIL_H
#define CLIPARSE_TESTS_TTY_FAIL_H

namespace tty_fail {

enum Call { kGetAttr = 1, kSetAttr = 2, kIoctl = 4 };

// Fails every call of the kinds in `calls` (a mask of Call) for one scope.
class Plan {
public:
    explicit Plan(unsigned calls);
    ~Plan();
    Plan(const Plan &) = delete;
    Plan &operator=(const Plan &) = delete;
};

}  // namespace tty_fail

#endif  // CLIPARSE_TESTS_TTY_FAIL_H
