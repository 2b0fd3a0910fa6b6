// The files a grammar reads from disk.  An included file is looked at
// before it is opened and must be a regular file, inside the folder that
// includes are confined to when they are; it is opened without blocking
// (a FIFO put in its place between the look and the open is refused too).
// The main file may be any file that reads to an end (a pipe, say).  Every
// file is read in a bounded loop, within kMaxFileBytes and within
// kMaxTotalBytes for all of them, and once: a file met again by any path
// gives only its identity.
#include "sources.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace cligrammar {

namespace {

FileId id_of(const struct stat &st) {
    return FileId{static_cast<uint64_t>(st.st_dev),
                  static_cast<uint64_t>(st.st_ino)};
}

// The path with every symbolic link, "." and ".." resolved; empty (errno
// set) when it names nothing.
std::string real_path(const std::string &path) {
    std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr),
                                                free);
    return real != nullptr ? std::string(real.get()) : std::string();
}

bool inside(const std::string &real, const std::string &folder) {
    if (folder.empty() || real.compare(0, folder.size(), folder) != 0)
        return false;
    return folder == "/" ||
           (real.size() > folder.size() && real[folder.size()] == '/');
}

std::string too_large(size_t size) {
    return size > kMaxFileBytes
               ? "it is larger than " + std::to_string(kMaxFileBytes) + " bytes"
               : "the files read would pass " + std::to_string(kMaxTotalBytes) +
                     " bytes in all";
}

}  // namespace

FileSources::FileSources(Includes includes, const std::string &folder)
    : includes_(includes),
      folder_(includes == CONFINED ? real_path(folder) : std::string()) {}

// Whether an included file may be read, and the path to open it by (its
// real path when includes are confined, so that what was checked is what
// is opened).
bool FileSources::allowed(const std::string &path, std::string *opened,
                          std::string *why) const {
    if (includes_ == OFF) {
        *why = "include is turned off";
        return false;
    }
    *opened = includes_ == CONFINED ? real_path(path) : path;
    if (opened->empty()) {
        *why = strerror(errno);
        return false;
    }
    if (includes_ == CONFINED && !inside(*opened, folder_)) {
        *why = "it is outside the folder that includes are confined to";
        return false;
    }
    return true;
}

bool FileSources::read(const std::string &path, bool included, Source *out,
                       std::string *why) {
    std::string opened = path;
    if (included) {
        struct stat st;
        if (!allowed(path, &opened, why))
            return false;
        if (stat(opened.c_str(), &st) != 0) {
            *why = strerror(errno);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            *why = "it is not a regular file";
            return false;
        }
    }
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
    if (included)
        flags |= O_NONBLOCK | (includes_ == CONFINED ? O_NOFOLLOW : 0);
    int fd = open(opened.c_str(), flags);
    if (fd < 0) {
        *why = strerror(errno);
        return false;
    }
    bool ok = read_fd(fd, path, included, out, why);
    close(fd);
    return ok;
}

bool FileSources::read_fd(int fd, const std::string &path, bool regular,
                          Source *out, std::string *why) {
    struct stat st;
    if (fstat(fd, &st) != 0 || (regular && !S_ISREG(st.st_mode))) {
        *why = regular ? "it is not a regular file" : strerror(errno);
        return false;
    }
    out->id = id_of(st);
    out->again = seen_.count(out->id) != 0;
    if (out->again)
        return true;
    size_t room = kMaxTotalBytes - total_ < kMaxFileBytes
                      ? kMaxTotalBytes - total_
                      : kMaxFileBytes;
    if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > room) {
        *why = too_large(static_cast<size_t>(st.st_size));
        return false;
    }
    out->text.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *why = strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        if (static_cast<size_t>(n) > room - out->text.size()) {
            *why = too_large(out->text.size() + static_cast<size_t>(n));
            return false;
        }
        out->text.append(buf, static_cast<size_t>(n));
    }
    total_ += out->text.size();
    seen_.insert(out->id);
    paths_.push_back(path);
    return true;
}

bool FileSources::identify(const std::string &path, FileId *out) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    *out = id_of(st);
    seen_.insert(*out);
    return true;
}

}  // namespace cligrammar
