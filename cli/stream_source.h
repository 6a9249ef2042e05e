// Bytes from a C++ stream's buffer. The standard library's file buffers throw
// std::ios_base::failure when the system's read fails; that becomes a failed
// read with the error number it carries (EIO when it carries none).
#pragma once

#include <istream>

#include "byte_source.h"

namespace kelvara::cli {

class StreamSource : public ByteSource {
  public:
    explicit StreamSource(std::istream& in) : buffer_(in.rdbuf()) {}
    ReadResult Read(char* buffer, std::size_t size) override;

  private:
    std::streambuf* buffer_;  // nullptr: an empty input
};

}  // namespace kelvara::cli
