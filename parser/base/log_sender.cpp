// Console-command logging: through syslog(3), or, when the client asks for
// it, straight to the system log socket without ever blocking.  The record
// the non-blocking sender writes is the one syslog(3) writes for the same
// ident, option and facility, so a logger stores the same line either way.
// Sessions on several threads log at once, so the sender's state is
// guarded by one lock (taken only when a line is logged, as syslog(3)
// takes its own).
// May call: libc only.

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include "base/base_private.h"
#include "cliparse.h"

namespace {

struct NonBlockingLog {
    bool on = false;
    int fd = -1;
    char ident[128] = "";
    bool own_ident = false;  // else the program's short name
    int option = 0;
    int facility = LOG_USER;
    uint64_t drops = 0;
    char path[sizeof(sockaddr_un::sun_path)] = "/dev/log";
};

NonBlockingLog sender;
// The C library's initializer spells its null pointers as 0.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wzero-as-null-pointer-constant"
pthread_mutex_t sender_lock = PTHREAD_MUTEX_INITIALIZER;
#pragma GCC diagnostic pop

// Holds the sender's lock for one scope.
class SenderLock {
public:
    SenderLock() { pthread_mutex_lock(&sender_lock); }
    ~SenderLock() { pthread_mutex_unlock(&sender_lock); }
    SenderLock(const SenderLock &) = delete;
    SenderLock &operator=(const SenderLock &) = delete;
};

void disconnect() {
    if (sender.fd >= 0)
        close(sender.fd);
    sender.fd = -1;
}

bool connect_to_logger() {
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, sender.path, sizeof addr.sun_path);
    if (connect(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr) !=
        0) {
        close(fd);
        return false;
    }
    sender.fd = fd;
    return true;
}

// The header syslog(3) writes: "<priority>Mmm dd hh:mm:ss ident[pid]: ",
// the time stamp in the C locale and local time.
int format_header(char *out, size_t size) {
    static const char months[][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t now = time(nullptr);
    struct tm tm;
    if (localtime_r(&now, &tm) == nullptr)
        memset(&tm, 0, sizeof tm);
    const char *ident =
        sender.own_ident ? sender.ident : program_invocation_short_name;
    char pid[16] = "";
    if ((sender.option & LOG_PID) != 0)
        snprintf(pid, sizeof pid, "[%d]", static_cast<int>(getpid()));
    return snprintf(out, size, "<%d>%s %2d %02d:%02d:%02d %s%s: ",
                    sender.facility | LOG_INFO, months[tm.tm_mon % 12],
                    tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ident, pid);
}

// One datagram, never waiting: a full queue drops the record; a logger
// that went away is reconnected once for it.
bool send_record(struct msghdr *message) {
    for (int attempt = 0; attempt < 2; attempt++) {
        if (sender.fd < 0 && !connect_to_logger())
            return false;
        if (base_restarting([&] {
                return sendmsg(sender.fd, message, MSG_DONTWAIT | MSG_NOSIGNAL);
            }) >= 0)
            return true;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)
            return false;
        disconnect();
    }
    return false;
}

void send_console_line(const char *line) {
    char header[sizeof sender.ident + 64];
    int length = format_header(header, sizeof header);
    if (length < 0) {
        sender.drops++;
        return;
    }
    static const char kLead[] = "ConsoleCmd: ";
    static const char kTail[] = " \n";
    struct iovec parts[4] = {
        {header, strlen(header)},
        {const_cast<char *>(kLead), sizeof kLead - 1},
        {const_cast<char *>(line), strlen(line)},
        {const_cast<char *>(kTail), sizeof kTail - 1},
    };
    struct msghdr message;
    memset(&message, 0, sizeof message);
    message.msg_iov = parts;
    message.msg_iovlen = 4;
    if (!send_record(&message))
        sender.drops++;
}

}  // namespace

void base_log_console_line(const char *line) {
    {
        SenderLock lock;
        if (sender.on) {
            send_console_line(line);
            return;
        }
    }
    // The line is the argument, never the format.
    syslog(LOG_INFO, "ConsoleCmd: %s \n", line);
}

void base_log_set_socket_path(const char *path) {
    SenderLock lock;
    disconnect();
    snprintf(sender.path, sizeof sender.path, "%s",
             path != nullptr ? path : "/dev/log");
}

int parser_log_nonblocking(int on, const char *ident, int option,
                           int facility) {
    SenderLock lock;
    disconnect();
    sender.on = on != 0;
    sender.own_ident = ident != nullptr;
    snprintf(sender.ident, sizeof sender.ident, "%s",
             ident != nullptr ? ident : "");
    sender.option = option;
    // As openlog(3): 0 or a value outside the facility bits keeps LOG_USER.
    sender.facility =
        facility != 0 && (facility & ~LOG_FACMASK) == 0 ? facility : LOG_USER;
    return 0;
}

uint64_t parser_log_drops(void) {
    SenderLock lock;
    return sender.drops;
}
