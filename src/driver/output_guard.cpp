/*
 * Tells whether two paths of a run lead to one file, without opening or creating any.
 * FirstSameFile builds an Identity for each path from stat and ResolvedPath, then compares them
 * pairwise. ShownPath takes no part in the comparison.
 */
#include "driver/output_guard.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace {

struct Identity {
    bool exists = false;
    bool device = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path;

    bool SameAs(const Identity& o) const
    {
        // Two outputs sent to /dev/null pass here, though their device and inode numbers are
        // equal.
        if (device || o.device) return false;
        // A path that does not resolve yet may do so once the output directory is made.
        return exists && o.exists ? dev == o.dev && ino == o.ino : path == o.path;
    }
};

Identity IdentityOf(const std::string& path)
{
    Identity id;
    struct stat sb {};
    // stat follows symbolic links, so a link and its target get equal numbers; on failure `exists`
    // stays false and SameAs compares paths.
    if (::stat(path.c_str(), &sb) == 0) {
        id.exists = true;
        id.device = S_ISCHR(sb.st_mode);
        id.dev = sb.st_dev;
        id.ino = sb.st_ino;
    }
    id.path = ResolvedPath(path);
    return id;
}

}  // namespace

std::string ResolvedPath(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    // After an error the given path is only normalised as text, so it may stay relative.
    return (ec ? std::filesystem::path(path) : p).lexically_normal().string();
}

std::string ShownPath(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    // Symbolic links stay as typed, unlike in ResolvedPath.
    return (ec ? std::filesystem::path(path) : p).lexically_normal().string();
}

std::optional<std::pair<RunFile, RunFile>> FirstSameFile(const std::vector<RunFile>& inputs,
                                                         const std::vector<RunFile>& outputs)
{
    std::vector<Identity> in, out;
    for (const RunFile& f : inputs) in.push_back(IdentityOf(f.path));
    for (const RunFile& f : outputs) out.push_back(IdentityOf(f.path));
    for (size_t o = 0; o < outputs.size(); ++o) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            if (out[o].SameAs(in[i])) return std::make_pair(outputs[o], inputs[i]);
        }
    }
    for (size_t a = 0; a < outputs.size(); ++a) {
        // Starting at a + 1 keeps an output from matching itself; three outputs are compared as
        // 0-1, 0-2, 1-2.
        for (size_t b = a + 1; b < outputs.size(); ++b) {
            if (out[a].SameAs(out[b])) return std::make_pair(outputs[b], outputs[a]);
        }
    }
    return std::nullopt;
}
