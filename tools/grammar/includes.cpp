// The include statement: each file read once and known by its identity
// (sources.h), cycles, a file's statements again when it is included
// again, the depth of includes; and read_grammar, which starts the main
// file's reader.
#include "reader.h"

namespace cligrammar {

// The file is read once: an include that meets it again, by any path,
// adds its statements again as the first read left them (so what it
// defines is defined twice); one that meets it while it is being read is
// a cycle.
void Reader::include(const std::string &path, const Loc &at) {
    std::string dir;
    if (at.file != nullptr && at.file->find('/') != std::string::npos)
        dir = at.file->substr(0, at.file->rfind('/') + 1);
    bool absolute = !path.empty() && path[0] == '/';
    std::string full = absolute ? path : dir + path;
    std::string named = (absolute ? "" : dir) + diag_->shown(at, path);
    if (includes_->depth >= kMaxIncludeDepth) {
        diag_->error(at, "includes nested more than " +
                             std::to_string(kMaxIncludeDepth) + " deep");
        return;
    }
    Source source;
    std::string why;
    if (!includes_->sources->read(full, true, &source, &why)) {
        diag_->error(at, "cannot read '" + named + "'" +
                             (why.empty() ? "" : ": " + why));
        return;
    }
    auto known = includes_->units.find(source.id);
    if (known != includes_->units.end()) {
        if (known->second.open)
            diag_->error(at,
                         "'" + diag_->shown(at, path) +
                             "' includes itself: " + cycle(source.id, full));
        else
            include_again(known->second);
        return;
    }
    Includes::Unit &unit = includes_->units[source.id];
    unit.modes[0] = out_->modes.size();
    unit.subtrees[0] = out_->subtrees.size();
    unit.bindings[0] = out_->bindings.size();
    includes_->depth++;
    const std::string *name = diag_->intern(full);
    includes_->open.emplace_back(source.id, name);
    Reader inner(source.text, name, diag_, out_, includes_);
    inner.file();
    includes_->open.pop_back();
    includes_->depth--;
    unit.modes[1] = out_->modes.size();
    unit.subtrees[1] = out_->subtrees.size();
    unit.bindings[1] = out_->bindings.size();
    unit.open = false;
}

// The files of a cycle, from the one included again down to the file that
// includes it, and the name it is included by now: "a.cli -> b.cli ->
// a.cli".  (At most the depth of includes long.)
std::string Reader::cycle(const FileId &again, const std::string &named) const {
    std::string path;
    bool in = false;
    for (const auto &file : includes_->open) {
        in = in || (!(file.first < again) && !(again < file.first));
        if (in)
            path += *file.second + " -> ";
    }
    return path + named;
}

// A file's statements again.  Each one is now defined twice, which the
// builder reports at its place and passes over, so a mode or a subtree
// comes again by its name and place alone; past a bound (more than the
// findings shown) no more come, so that a diamond of includes costs one
// read of each file.
void Reader::include_again(const Includes::Unit &unit) {
    const size_t kMaxRepeated = 64;
    auto again = [&](std::vector<Body> *bodies, const size_t range[2]) {
        for (size_t i = range[0];
             i < range[1] && includes_->repeated < kMaxRepeated; i++) {
            Body stub;
            stub.name = (*bodies)[i].name;
            stub.loc = (*bodies)[i].loc;
            bodies->push_back(std::move(stub));
            includes_->repeated++;
        }
    };
    again(&out_->modes, unit.modes);
    again(&out_->subtrees, unit.subtrees);
    for (size_t i = unit.bindings[0];
         i < unit.bindings[1] && includes_->repeated < kMaxRepeated; i++) {
        Binding copy = out_->bindings[i];
        out_->bindings.push_back(std::move(copy));
        includes_->repeated++;
    }
}

bool read_grammar(const std::string &path, const std::string *text,
                  Sources *sources, Diagnostics *diag, File *out) {
    const std::string *name = diag->intern(path);
    out->name = name;
    diag->set_main(name);
    Includes includes;
    includes.sources = sources;
    Source own;
    std::string why;
    if (text == nullptr) {
        if (!sources->read(path, false, &own, &why)) {
            diag->error(Loc{name, 0, 0}, "cannot read '" + path + "'" +
                                             (why.empty() ? "" : ": " + why));
            return false;
        }
        text = &own.text;
        includes.units[own.id];
        includes.open.emplace_back(own.id, name);
    } else if (sources->identify(path, &own.id)) {
        includes.units[own.id];
        includes.open.emplace_back(own.id, name);
    }
    int before = diag->errors();
    Reader reader(*text, name, diag, out, &includes);
    reader.file();
    return diag->errors() == before;
}

}  // namespace cligrammar
