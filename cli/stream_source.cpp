/*
 * Reads bytes from a stream buffer and turns a thrown std::ios_base::failure into a zero-byte read
 * with an error number.
 */
#include "stream_source.h"

#include <cerrno>
#include <ios>
#include <system_error>

namespace kelvara::cli {

ReadResult StreamSource::Read(char* buffer, std::size_t size) {
    // Without a buffer the input reads as ended: zero bytes and no error.
    if (buffer_ == nullptr) {
        return {};
    }
#if defined(__cpp_exceptions)
    try {
#endif
        const std::streamsize got = buffer_->sgetn(buffer, static_cast<std::streamsize>(size));
        return {got > 0 ? static_cast<std::size_t>(got) : 0, 0};
#if defined(__cpp_exceptions)
    } catch (const std::ios_base::failure& failure) {
        const std::error_code& code = failure.code();
        const bool fromSystem =
            code.category() == std::generic_category() || code.category() == std::system_category();
        // Only generic or system codes carry error numbers; any other code, or zero, becomes EIO.
        return {0, fromSystem && code.value() != 0 ? code.value() : EIO};
    }
#endif  // a build without exceptions (WebAssembly) reads without this net
}

}  // namespace kelvara::cli
