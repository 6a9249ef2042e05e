/*
 * Reads bytes from a file descriptor, retrying a read that a signal interrupted and returning any
 * other failure as its errno.
 */
#include "fd_source.h"

#include <unistd.h>

#include <cerrno>

namespace kelvara::cli {

ReadResult FdSource::Read(char* buffer, std::size_t size) {
    while (true) {
        const ssize_t got = ::read(fd_, buffer, size);
        if (got >= 0) {
            return {static_cast<std::size_t>(got), 0};
        }
        if (errno != EINTR) {
            return {0, errno};
        }
    }
}

}  // namespace kelvara::cli
