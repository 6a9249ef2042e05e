// Bytes straight from a file descriptor, with read(2): a failed read (a
// folder, an I/O error) comes back as its errno.
#pragma once

#include "byte_source.h"

namespace kelvara::cli {

class FdSource : public ByteSource {
  public:
    explicit FdSource(int fd) : fd_(fd) {}
    ReadResult Read(char* buffer, std::size_t size) override;

  private:
    int fd_;
};

}  // namespace kelvara::cli
