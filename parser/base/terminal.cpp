// The terminal, in one place: its control characters, window size, save,
// raw mode and restore (on the current session's terminal, else descriptor
// 0), and the signal handlers of editor_catch_signals, which give the
// terminal back as it was saved when the process ends or stops and put raw
// mode back when it continues.
// Everything a handler reaches here is async-signal-safe: tcgetattr,
// tcsetattr, tcgetpgrp, getpgrp, sigaction, sigprocmask, raise and write
// (tcsetattr and write through base/platform.cpp, which makes them again
// when interrupted), and plain words of type sig_atomic_t.
// May call: libc and the POSIX terminal interface only.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>

#include "base/base_private.h"
#include "cliparse.h"

namespace {

const editor_config_t *volatile caught_editor = nullptr;
// The editor whose saved_tty a save filled: before any save, a handler
// has nothing to give back (an unfilled copy would hang the line up).
const editor_config_t *volatile saved_editor = nullptr;
volatile sig_atomic_t raw_wanted = 0;  // between raw mode and restore
struct termios raw_attrs;              // what raw mode applied
volatile sig_atomic_t resumed = 0;     // continued since last taken
volatile sig_atomic_t handlers_on = 0;
// A continue writes a byte here, so that a wait for a key that began just
// after the read loop looked at `resumed` still wakes.
int wake_pipe[2] = {-1, -1};

const int kEndingSignals[] = {SIGHUP, SIGPIPE, SIGTERM, SIGQUIT, SIGINT};

// SA_RESTART: a write interrupted by a stop or a continue goes on, where
// without it standard output's buffer (and the client's own output) would
// be lost.  The wait for a key is a poll, which a handler interrupts all
// the same, so a continue still wakes it.
bool set_action(int number, void (*handler)(int)) {
    struct sigaction action;
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(number, &action, nullptr) == 0;
}

void unblock(int number) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Back in raw mode when a read had it and the terminal is ours again (a
// process continued in the background would be stopped by the change).
void resume_terminal() {
    if (raw_wanted != 0 && tcgetpgrp(0) == getpgrp())
        base_set_tty(0, &raw_attrs);
    resumed = 1;
    if (wake_pipe[1] >= 0) {
        char byte = 1;
        base_write_all(wake_pipe[1], &byte, 1);  // a full pipe: awake anyway
    }
}

// Characters the stream holds already: a wait on its descriptor would miss
// them.  Where the stream's buffer cannot be seen, assume there are some:
// the read then waits in getc, which SA_RESTART resumes after a continue,
// and the row comes back before the next key rather than at once.
bool holds_input(FILE *stream) {
#ifdef __GLIBC__
    return stream->_IO_read_ptr < stream->_IO_read_end;
#else
    (void)stream;
    return true;
#endif
}

void drain_wake_pipe() {
    char bytes[16];
    while (read(wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

void restore_saved() {
    const editor_config_t *editor = caught_editor;
    if (editor != nullptr && editor == saved_editor)
        editor_restore_tty_from_signal(editor);
}

// The terminal as saved, then the signal's own default action.
void end_by_signal(int number) {
    restore_saved();
    set_action(number, SIG_DFL);
    unblock(number);
    raise(number);
}

void stop_by_signal(int number) {
    int saved_errno = errno;
    restore_saved();
    set_action(number, SIG_DFL);
    unblock(number);
    raise(number);  // stops here until continued
    set_action(number, stop_by_signal);
    resume_terminal();
    errno = saved_errno;
}

void on_continue(int /*number*/) {
    int saved_errno = errno;
    resume_terminal();
    errno = saved_errno;
}

// A signal the process ignores (nohup, a parent's choice) stays ignored.
bool install(int number, void (*handler)(int)) {
    struct sigaction old;
    if (sigaction(number, nullptr, &old) != 0)
        return false;
    if (old.sa_handler == SIG_IGN && number != SIGCONT)
        return true;
    return set_action(number, handler);
}

}  // namespace

// The copy is written before the flag is raised and the flag lowered
// first, so a handler never applies a half-written copy.
void base_tty_note_raw(const struct termios *applied) {
    raw_wanted = 0;
    if (applied == nullptr)
        return;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    raw_attrs = *applied;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    raw_wanted = 1;
}

bool base_tty_take_resumed() {
    if (resumed == 0)
        return false;
    resumed = 0;
    return true;
}

bool base_tty_read_interrupted(FILE *stream) {
    return handlers_on != 0 && errno == EINTR && ferror(stream) != 0;
}

bool base_tty_continued_before_input(FILE *stream) {
    if (handlers_on == 0 || wake_pipe[0] < 0 || holds_input(stream))
        return false;
    int saved_errno = errno;
    struct pollfd fds[2] = {{fileno(stream), POLLIN, 0},
                            {wake_pipe[0], POLLIN, 0}};
    int n = poll(fds, 2, -1);
    bool woken = n < 0 ? errno == EINTR : (fds[1].revents & POLLIN) != 0;
    if (woken)
        drain_wake_pipe();
    errno = saved_errno;
    return woken;
}

int editor_restore_tty_from_signal(const editor_config_t *editor) {
    int saved_errno = errno;
    struct termios now;
    int rc = 0;
    if (tcgetattr(0, &now) == 0)  // descriptor 0 is a terminal
        rc = base_set_tty(0, &editor->saved_tty);
    errno = saved_errno;
    return rc;
}

int editor_catch_signals(editor_config_t *editor) {
    caught_editor = editor;
    int rc = 0;
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
        rc = -1;
    }
    for (int number : kEndingSignals)
        if (!install(number, end_by_signal))
            rc = -1;
    if (!install(SIGTSTP, stop_by_signal) || !install(SIGCONT, on_continue))
        rc = -1;
    handlers_on = 1;
    return rc;
}

/* ------------------------------------------------------------------------
 * Control characters, window size, save, raw mode and restore.  Without a
 * terminal: fixed defaults, and nothing is changed.
 * ------------------------------------------------------------------------ */

namespace {

// The descriptor on which this thread's raw mode is in force (from
// editor_set_tty_raw to editor_restore_tty_state), or -1 (never a
// terminal's: base_tty_fd is never negative).
__thread int raw_fd __attribute__((tls_model("initial-exec"))) = -1;

}  // namespace

int base_tty_control_char(int index, int fallback) {
    struct termios attrs;
    if (!isatty(0) || tcgetattr(0, &attrs) != 0)
        return fallback;
    return static_cast<int8_t>(attrs.c_cc[index]);
}

int tty_get_backspace_key(int /*fd*/) {
    return base_tty_control_char(VERASE, 127);
}

int tty_get_word_erase_key(int /*fd*/) {
    return base_tty_control_char(VWERASE, 23);
}

int tty_get_kill_key(int /*fd*/) { return base_tty_control_char(VKILL, 23); }

int base_tty_winsize(int fd, int *rows, int *columns) {
    if (!isatty(fd)) {
        *columns = 80;
        *rows = 0;
        return 0;
    }
    struct winsize ws;
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || (ws.ws_row == 0 && ws.ws_col == 0))
        return 1;
    *rows = ws.ws_row;
    *columns = ws.ws_col;
    return 0;
}

int tty_get_winsize(int /*fd*/, int *rows, int *columns) {
    return base_tty_winsize(0, rows, columns);
}

int tty_set_winsize(int /*fd*/, int rows, int columns) {
    struct winsize ws;
    if (ioctl(0, TIOCGWINSZ, &ws) != 0)
        return -1;
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    return ioctl(0, TIOCSWINSZ, &ws);
}

// Inside a session with a terminal of its own, that terminal's size.
int editor_set_screen(editor_config_t *editor) {
    int rows = 0;
    int columns = 0;
    int rc = base_tty_winsize(base_tty_fd(), &rows, &columns);
    if (rc != 0) {
        editor->screen_width = 80;
        editor->screen_height = 24;
    } else {
        editor->screen_width = columns != 0 ? columns : 80;
        editor->screen_height = rows != 0 ? rows : 24;
    }
    editor->scroll_step = editor->screen_width / 4;
    return rc;
}

int editor_save_tty_state(editor_config_t *editor) {
    int fd = base_tty_fd();
    if (!isatty(fd))
        return 0;
    int rc = tcgetattr(fd, &editor->saved_tty);
    if (rc == 0)
        saved_editor = editor;
    return rc;
}

int base_tty_raw(bool no_signals) {
    int fd = base_tty_fd();
    if (!isatty(fd))
        return 0;
    struct termios attrs;
    int rc = tcgetattr(fd, &attrs);
    if (rc != 0)
        return rc;
    attrs.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR | ICRNL);
    attrs.c_lflag &=
        ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOKE | ECHONL | ICANON);
    if (no_signals)
        attrs.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    if (fd == 0)
        base_tty_note_raw(&attrs);  // what a continue after a stop puts back
    rc = base_set_tty(fd, &attrs);
    if (rc == 0)
        raw_fd = fd;
    return rc;
}

bool base_tty_raw_in_force() { return raw_fd == base_tty_fd(); }

int editor_restore_tty_state(editor_config_t *editor) {
    int fd = base_tty_fd();
    if (!isatty(fd))
        return 0;
    // The signal handlers restore descriptor 0 only.
    if (fd == 0)
        base_tty_note_raw(nullptr);
    if (fd == raw_fd)
        raw_fd = -1;
    return base_set_tty(fd, &editor->saved_tty);
}

int base_tty_let_suspend_through(int fd) {
    if (!isatty(fd))
        return 0;
    struct termios attrs;
    if (tcgetattr(fd, &attrs) != 0)
        return -1;
    attrs.c_cc[VSUSP] = _POSIX_VDISABLE;
    return base_set_tty(fd, &attrs);
}
