// Where --batch reads its bytes from. A read either gives bytes, says the
// input has ended, or fails with the system's error number; it never throws.
#pragma once

#include <cstddef>

namespace kelvara::cli {

struct ReadResult {
    std::size_t count = 0;  // bytes read; 0 with error 0 is the end of the input
    int error = 0;          // errno of a failed read, else 0
};

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Reads at most `size` bytes into `buffer`.
    virtual ReadResult Read(char* buffer, std::size_t size) = 0;
};

}  // namespace kelvara::cli
