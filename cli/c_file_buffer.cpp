/*
 * Feeds CFileBuffer's stream from its C file: underflow refills a 64 KiB buffer with fread and
 * makes it the get area. It reports the end of the file when the file failed to open or fread
 * returns nothing.
 */
#include "c_file_buffer.h"

namespace kelvara::cli {

namespace {
constexpr std::size_t kChunk = 64 * 1024;
}

CFileBuffer::CFileBuffer(const std::string& path)
    : file_(std::fopen(path.c_str(), "rb")), buffer_(kChunk) {}

CFileBuffer::~CFileBuffer() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

CFileBuffer::int_type CFileBuffer::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    if (file_ == nullptr) {
        return traits_type::eof();
    }
    const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (got == 0) {
        return traits_type::eof();
    }
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(*gptr());
}

}  // namespace kelvara::cli
