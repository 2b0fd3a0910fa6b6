// The files a grammar reads (sources.cpp): the main file and the ones it
// includes, each known by its device and inode whatever path reaches it.
#ifndef CLIPARSE_TOOLS_GRAMMAR_SOURCES_H
#define CLIPARSE_TOOLS_GRAMMAR_SOURCES_H

#include <stddef.h>
#include <stdint.h>

#include <set>
#include <string>
#include <vector>

namespace cligrammar {

// The bounds of what is read (docs/grammar.md, section 7).
const size_t kMaxFileBytes = 8u << 20;    // one file
const size_t kMaxTotalBytes = 16u << 20;  // every file read, the main one too
const int kMaxIncludeDepth = 64;          // files including files

// A file whatever path names it: symbolic links, "./x" and "../d/x" alike.
struct FileId {
    uint64_t device = 0, inode = 0;
    bool operator<(const FileId &o) const {
        return device != o.device ? device < o.device : inode < o.inode;
    }
};

// One file as read.  `again`: the file was read before under this or
// another path, so only its identity is given (no text).
struct Source {
    std::string text;
    FileId id;
    bool again = false;
};

// Where the reader's files come from: the disk for the compiler and the
// loader (FileSources), nowhere for the fuzz target.
class Sources {
public:
    virtual ~Sources() = default;
    // The file at `path`; `included` for a file named by `include`.  False
    // with the reason in `why` (a phrase, or empty) when it is not read.
    virtual bool read(const std::string &path, bool included, Source *out,
                      std::string *why) = 0;
    // The identity of the main file when its text came from memory, so
    // that an include that comes back to it is seen; false when none.
    virtual bool identify(const std::string &path, FileId *out) = 0;
};

// Files from disk.  An included file must be a regular file (it is
// examined before it is opened, and opened without blocking, so that
// FIFOs and devices are refused at once); no file is read past
// kMaxFileBytes or past kMaxTotalBytes in all; each file is read once.
class FileSources : public Sources {
public:
    enum Includes { ANYWHERE, CONFINED, OFF };
    // CONFINED: every included file's real path lies inside `folder`.
    explicit FileSources(Includes includes = ANYWHERE,
                         const std::string &folder = std::string());
    bool read(const std::string &path, bool included, Source *out,
              std::string *why) override;
    bool identify(const std::string &path, FileId *out) override;
    // Every file read, in order, by the path it was first read under.
    [[nodiscard]] const std::vector<std::string> &paths() const {
        return paths_;
    }

private:
    bool allowed(const std::string &path, std::string *opened,
                 std::string *why) const;
    bool read_fd(int fd, const std::string &path, bool regular, Source *out,
                 std::string *why);

    Includes includes_;
    std::string folder_;  // real path; empty when it does not exist
    size_t total_ = 0;
    std::set<FileId> seen_;
    std::vector<std::string> paths_;
};

// Reads nothing (every file is refused): text given in memory only.
class NoSources : public Sources {
public:
    bool read(const std::string &, bool, Source *, std::string *) override {
        return false;
    }
    bool identify(const std::string &, FileId *) override { return false; }
};

}  // namespace cligrammar

#endif
