// A read-only stream buffer over a file opened with the C library.
//
// The batch reads its file through this rather than std::ifstream: the
// WebAssembly build's C++ library comes without file streams, while its C
// library opens files like any other.
#pragma once

#include <cstdio>
#include <streambuf>
#include <string>
#include <vector>

namespace kelvara::cli {

class CFileBuffer : public std::streambuf {
  public:
    // Opens `path` for binary reading; IsOpen() says whether that worked, and
    // errno why not.
    explicit CFileBuffer(const std::string& path);
    ~CFileBuffer() override;
    CFileBuffer(const CFileBuffer&) = delete;
    CFileBuffer& operator=(const CFileBuffer&) = delete;

    bool IsOpen() const { return file_ != nullptr; }

  protected:
    int_type underflow() override;

  private:
    std::FILE* file_;
    std::vector<char> buffer_;
};

}  // namespace kelvara::cli
