// Lines of --batch input, read through a fixed buffer, so that memory stays
// the same whatever the input's length.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "byte_source.h"

namespace kelvara::cli {

class LineReader {
  public:
    // `maxLine`: the longest line taken; a longer one comes back as too long.
    LineReader(ByteSource& source, std::size_t maxLine);

    // The next line without its LF or CR LF; false at the end of the input or
    // at a failed read. A line longer than the longest taken is skipped to its
    // end and comes back empty with `tooLong` set. The line stays valid until
    // the next call.
    bool Next(std::string_view& line, bool& tooLong);

    // The errno of the read that failed, or 0 when the input simply ended.
    // What came before the failure on the same line is dropped: it is not
    // known to be the whole line.
    int error() const { return error_; }

  private:
    void Fill();

    ByteSource& source_;
    std::size_t maxLine_;
    std::size_t size_;
    std::unique_ptr<char[]> data_;  // not cleared: only what was read is looked at
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
    int error_ = 0;
};

}  // namespace kelvara::cli
