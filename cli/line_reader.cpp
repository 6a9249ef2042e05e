/*
 * Reads lines from a ByteSource through one buffer of four times the longest line, moving unread
 * bytes to the front before each refill. Next looks for an LF among the buffered bytes and calls
 * Fill only when none is there. Fill records the input's end or a read's errno, which Next acts on
 * once no whole line is left. A line that is too long is discarded chunk by chunk while its end is
 * sought.
 */
#include "line_reader.h"

#include <cstring>

namespace kelvara::cli {

LineReader::LineReader(ByteSource& source, std::size_t maxLine)
    : source_(source),
      maxLine_(maxLine),
      size_(4 * maxLine),
      data_(std::make_unique_for_overwrite<char[]>(size_)) {}

bool LineReader::Next(std::string_view& line, bool& tooLong) {
    tooLong = false;
    bool skipping = false;
    while (true) {
        const char* first = data_.get() + begin_;
        const void* found = std::memchr(first, '\n', end_ - begin_);
        if (found != nullptr) {
            const auto* newline = static_cast<const char*>(found);
            const std::size_t length = static_cast<std::size_t>(newline - first);
            begin_ += length + 1;
            // Up to maxLine_ + 1 bytes are allowed here to leave room for a CR, which is removed
            // below. A line that long without a CR is caught by the second check.
            if (skipping || length > maxLine_ + 1) {
                tooLong = true;
                line = {};
                return true;
            }
            line = std::string_view(first, length);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            if (line.size() > maxLine_) {
                tooLong = true;
                line = {};
            }
            return true;
        }
        // The error is checked before atEnd_, so an unfinished line before a failed read is
        // dropped and Next returns false.
        if (error_ != 0) {
            begin_ = end_;  // an unfinished line before a failed read
            return false;
        }
        if (atEnd_) {
            // An over-long line that the input's end closes still comes back once as too long.
            if (begin_ == end_) {
                if (skipping) {
                    tooLong = true;
                    line = {};
                    return true;
                }
                return false;
            }
            line = std::string_view(first, end_ - begin_);
            begin_ = end_;
            if (skipping || line.size() > maxLine_) {
                tooLong = true;
                line = {};
            }
            return true;
        }
        // More than a line and its CR with no LF means the line is too long. Its bytes are thrown
        // away, so the buffer never has to grow. Otherwise the unread tail moves to the front to
        // make room.
        if (end_ - begin_ > maxLine_ + 1) {
            skipping = true;  // drop what we have, keep looking for the line's end
            begin_ = end_ = 0;
        } else if (begin_ > 0) {
            std::memmove(data_.get(), first, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        Fill();
    }
}

void LineReader::Fill() {
    // Reads into the free space after end_, which Next has just made as large as it can.
    const ReadResult result = source_.Read(data_.get() + end_, size_ - end_);
    if (result.error != 0) {
        error_ = result.error;
        atEnd_ = true;
    } else if (result.count == 0) {
        atEnd_ = true;
    } else {
        end_ += result.count;
    }
}

}  // namespace kelvara::cli
