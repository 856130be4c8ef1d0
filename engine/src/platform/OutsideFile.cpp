/*
 * Reads a regular file whole, up to a size limit, and puts the reason for a refusal into words.
 * Inspect judges the path without opening it; Read calls it first, then opens the file and checks
 * again on the open descriptor, because the path may lead elsewhere by then. Refusals come back as
 * Contents built by Refused, with the problem as text.
 */
#include "engine/platform/OutsideFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace engine {

namespace {
namespace fs = std::filesystem;

OutsideFile::Contents Refused(std::string problem) {
    return {OutsideFile::Kind::Refused, {}, std::move(problem)};
}

std::string NotRegular(fs::file_type type) {
    switch (type) {
    case fs::file_type::directory:
        return "a folder, not a file";
    case fs::file_type::fifo:
        return "a named pipe, not a regular file";
    case fs::file_type::character:
    case fs::file_type::block:
        return "a device, not a regular file";
    case fs::file_type::socket:
        return "a socket, not a regular file";
    default:
        return "not a regular file";
    }
}

// Maps fstat's mode bits to the type std::filesystem uses, so NotRegular can word both checks.
fs::file_type TypeOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return fs::file_type::regular;
    }
    if (S_ISDIR(mode)) {
        return fs::file_type::directory;
    }
    if (S_ISFIFO(mode)) {
        return fs::file_type::fifo;
    }
    if (S_ISCHR(mode)) {
        return fs::file_type::character;
    }
    if (S_ISBLK(mode)) {
        return fs::file_type::block;
    }
    if (S_ISSOCK(mode)) {
        return fs::file_type::socket;
    }
    return fs::file_type::unknown;
}

std::string CannotRead(int error) {
    return std::string("cannot be read (") + std::strerror(error) + ")";
}

// Owns an open descriptor and closes it on each way out of Read. Copying is deleted, as two owners
// would close the same number twice; the -1 of a failed open is held but not closed.
class Descriptor final {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};
} // namespace

OutsideFile::Contents OutsideFile::Inspect(const fs::path& file) {
    std::error_code ec;
    const fs::file_status itself = fs::symlink_status(file, ec);
    // Tested before ec, since a missing path may set ec too. A missing file is not a refusal, so
    // it returns default Contents.
    if (itself.type() == fs::file_type::not_found) {
        return {};
    }
    if (ec) {
        return Refused(CannotRead(ec.value()));
    }
    const fs::file_status target = fs::status(file, ec);
    // Has to come before the general ec check, which would report the loop as a plain read error.
    if (ec && ec.value() == ELOOP) {
        return Refused("a link that loops");
    }
    if (target.type() == fs::file_type::not_found) {
        return Refused("a link to a missing file");
    }
    if (ec) {
        return Refused(CannotRead(ec.value()));
    }
    if (target.type() != fs::file_type::regular) {
        return Refused(NotRegular(target.type()));
    }
    return {Kind::Regular, {}, {}};
}

OutsideFile::Contents OutsideFile::Read(const fs::path& file, size_t maxBytes) {
    Contents looked = Inspect(file);
    if (looked.kind != Kind::Regular) {
        return looked;
    }
    // Non-blocking, so that a pipe put in its place since the look cannot hold the open.
    const Descriptor opened(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (opened.fd < 0) {
        return Refused(errno == ELOOP ? "a link that loops" : CannotRead(errno));
    }
    struct stat info {};
    // Asks the descriptor and not the path, so the type and size belong to the very file that is
    // read below.
    if (::fstat(opened.fd, &info) != 0) {
        return Refused(CannotRead(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return Refused(NotRegular(TypeOf(info.st_mode)));
    }
    const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        return Refused(tooLarge);
    }
    // The size is read again as the file is: it may grow while it is read.
    std::string text;
    char chunk[16384];
    while (true) {
        const ssize_t got = ::read(opened.fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Refused(CannotRead(errno));
        }
        if (got == 0) {
            break;
        }
        // Catches growth past the size seen above. With maxBytes 20000, a first chunk of 16384
        // fits, and a second of 4000 makes 20384 and is refused; exactly 20000 would pass.
        if (text.size() + static_cast<size_t>(got) > maxBytes) {
            return Refused(tooLarge);
        }
        text.append(chunk, static_cast<size_t>(got));
    }
    return {Kind::Regular, std::move(text), {}};
}

} // namespace engine
